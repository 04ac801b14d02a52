// The paint medium's stages in the pipelines' medium table.
#pragma once

// Replaces the stand-in row of FiOP in both depths.
void RegisterPaintMedium();
