// The 113 brush images, one per file the media's brush tables name (each
// table lives in its medium's folder): 8-bit grey with straight alpha (RGBA
// with R = G = B on disk). Columns run along the stroke from its start, rows
// across it from its left-hand side. Alpha fades to 0 toward every side and
// is 0 on the outer ring, except for the opaque comics tones, whose slot
// images tile.
#pragma once

#include <QImage>
#include <QString>
#include <vector>

namespace texturegen {

struct Brush {
  QString file;
  QString medium;  // for the contact sheet's grouping
  QImage image;
};

std::vector<Brush> MakeBrushes();

}  // namespace texturegen
