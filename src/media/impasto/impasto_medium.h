// The impasto medium's stages in the pipelines' medium table.
#pragma once

// Replaces the stand-in row of FiIM in both depths.
void RegisterImpastoMedium();
