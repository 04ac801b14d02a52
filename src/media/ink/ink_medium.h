// The ink medium's entry in the pipelines' medium table.
#pragma once

// Registers its row (FiIN) in both depths.
void RegisterInkMedium();
