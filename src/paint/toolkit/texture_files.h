// The names of the factory paper files: every paper the CVpt table names.
// The texture generator makes exactly these. The brush files are named by
// the media's own tables.
#pragma once

#include <vector>

// The distinct paper file names ("Canvas.png", ...).
const std::vector<const char*>& FactoryPaperFileNames();
