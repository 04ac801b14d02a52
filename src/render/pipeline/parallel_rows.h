// Bands of rows for the full render's whole-block copies, run on the global
// pool: the render is the pipeline's one parallel runner, and a single
// thread copying 100 MB blocks would cost more than the stages.
#pragma once

#include <functional>

#include "image/rect.h"

// Calls work once per band of area (disjoint, covering) and waits.
void ForEachRowBand(const Rect& area, const std::function<void(const Rect& band)>& work);
