// The pointillism medium's stages in the pipelines' medium table.
#pragma once

// Registers its row (FiPO) in both depths.
void RegisterPointillismMedium();
