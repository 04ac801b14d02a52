// Registers the stylize medium's set-up and tile tasks with the medium table.
#pragma once

void RegisterStylizeMedium();
