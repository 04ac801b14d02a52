// The names of the factory brush and paper files: every brush file a medium
// loads and every paper the CVpt table names. The texture generator makes
// exactly these; the media keep their own per-group tables.
#pragma once

#include <vector>

// Brush file names ("PaintBrush1-00.png", ...), medium by medium.
const std::vector<const char*>& FactoryBrushFileNames();
// The distinct paper file names ("Canvas.png", ...).
const std::vector<const char*>& FactoryPaperFileNames();
