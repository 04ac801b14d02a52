// The impasto medium's stages in the pipelines' medium table.
#pragma once

// Registers its row (FiIM) in both depths.
void RegisterImpastoMedium();
