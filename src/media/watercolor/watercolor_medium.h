// The watercolour medium's stages in the pipelines' medium table.
#pragma once

// Registers its row (FiWA) in both depths.
void RegisterWatercolorMedium();
