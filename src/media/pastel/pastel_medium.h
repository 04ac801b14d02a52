// The pastel medium's stages in the pipelines' medium table.
#pragma once

// Replaces the stand-in row of FiPA in both depths.
void RegisterPastelMedium();
