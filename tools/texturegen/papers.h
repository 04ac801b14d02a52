// The thirteen papers: 1024 x 1024 8-bit grey, seamless both ways, with dark
// and bright values in every 128 x 128 window so that tiles normalised
// alone look alike.
#pragma once

#include <QImage>
#include <vector>

namespace texturegen {

constexpr int kPaperSize = 1024;

struct Paper {
  const char* file;
  QImage image;
};

std::vector<Paper> MakePapers();

}  // namespace texturegen
