// The comics medium's stages in the pipelines' medium table.
#pragma once

// Replaces the stand-in row of FiCO in both depths.
void RegisterComicsMedium();
