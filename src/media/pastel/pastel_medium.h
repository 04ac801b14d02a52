// The pastel medium's stages in the pipelines' medium table.
#pragma once

// Registers its row (FiPA) in both depths.
void RegisterPastelMedium();
