// The colour pencil medium's stages in the pipelines' medium table.
#pragma once

// Replaces the stand-in row of FiCP in both depths.
void RegisterColorPencilMedium();
