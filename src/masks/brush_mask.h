// The strokes of one mask slot, and the stroke text ("-1" for no area).
#pragma once

#include <vector>

#include <QString>
#include <QStringList>

#include "masks/mask_brush_stroke.h"

class BrushMask {
 public:
  std::vector<MaskBrushStrokePtr> strokes;  // in painting order
  bool absent = false;                      // the slot holds no area

  QString ToText() const;

  // Replaces the whole content by a stroke text: "-1" leaves no strokes and
  // sets `absent`, any other text is read (brush_mask_reader.h) and clears it.
  void FromText(const QString& text);

  // Replaces the strokes by those read from the front of `tokens`: a count,
  // then per stroke size, feather, amount, point count and the points, as
  // FromText reads them. Leaves `absent`.
  void ParseStrokes(QStringList& tokens);

  // The first token, removed; an empty string when none is left.
  static QString TakeToken(QStringList& tokens);
};
