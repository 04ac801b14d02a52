// The comics medium's stages in the pipelines' medium table.
#pragma once

// Registers its row (FiCO) in both depths.
void RegisterComicsMedium();
