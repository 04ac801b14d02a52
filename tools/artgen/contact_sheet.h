// The artwork contact sheet: one row per picture, named, at 1x and 2x on a
// light and a dark ground, and the 1x picture enlarged to judge its pixels.
#pragma once

#include <QImage>
#include <QString>
#include <QVector>

namespace artgen {

struct SheetPicture {
  QString name;
  QImage normal;   // 1x
  QImage doubled;  // 2x
};

QImage DrawContactSheet(const QVector<SheetPicture>& pictures);

}  // namespace artgen
