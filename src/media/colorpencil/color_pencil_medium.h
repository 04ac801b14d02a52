// The colour pencil medium's stages in the pipelines' medium table.
#pragma once

// Registers its row (FiCP) in both depths.
void RegisterColorPencilMedium();
