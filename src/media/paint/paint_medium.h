// The paint medium's stages in the pipelines' medium table.
#pragma once

// Registers its row (FiOP) in both depths.
void RegisterPaintMedium();
