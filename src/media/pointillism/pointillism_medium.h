// The pointillism medium's stages in the pipelines' medium table.
#pragma once

// Replaces the stand-in row of FiPO in both depths.
void RegisterPointillismMedium();
