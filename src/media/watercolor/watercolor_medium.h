// The watercolour medium's stages in the pipelines' medium table.
#pragma once

// Replaces the stand-in row of FiWA in both depths.
void RegisterWatercolorMedium();
