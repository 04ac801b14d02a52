// The ink medium's entry in the pipelines' medium table.
#pragma once

// Replaces the stand-in Ink stages of both depths with the medium's own.
void RegisterInkMedium();
