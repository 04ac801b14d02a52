// A labelled overview of every texture, for people to judge: brushes as
// black marks on white and as they are on a checkerboard, papers as 2 x 2
// repeats so that seams show.
#pragma once

#include <QImage>
#include <vector>

#include "brushes.h"
#include "papers.h"

namespace texturegen {

QImage BrushContactSheet(const std::vector<Brush>& brushes);
QImage PaperContactSheet(const std::vector<Paper>& papers);

}  // namespace texturegen
