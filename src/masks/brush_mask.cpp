/*
 * Converts brush strokes to one space-separated line of text and back, where "-1" marks an absent
 * mask and "0" a present one without strokes.
 */
#include "masks/brush_mask.h"

#include "masks/brush_mask_reader.h"
#include "masks/mask_text.h"

QString BrushMask::ToText() const {
  using mask_text::FormatFloat;
  if (absent) return QStringLiteral("-1");
  QStringList parts;
  parts << QString::number(strokes.size());
  for (const MaskBrushStrokePtr& s : strokes) {
    // The point count precedes the points, so a stroke with 2 points takes 4 + 4 = 8 tokens.
    parts << FormatFloat(s->size) << FormatFloat(s->feather) << FormatFloat(s->amount)
          << QString::number(s->points.size());
    for (const QPointF& p : s->points) parts << FormatFloat(float(p.x())) << FormatFloat(float(p.y()));
  }
  return parts.join(QLatin1Char(' '));
}

void BrushMask::FromText(const QString& text) {
  if (text == QLatin1String("-1")) {
    strokes.clear();
    absent = true;
    return;
  }
  mask_text::TextTokens tokens(text);
  ReadStrokes(tokens, strokes);
  absent = false;
}

void BrushMask::ParseStrokes(QStringList& tokens) {
  mask_text::ListTokens source(tokens);
  ReadStrokes(source, strokes);
}

QString BrushMask::TakeToken(QStringList& tokens) {
  // takeFirst needs a non-empty list.
  return tokens.isEmpty() ? QString() : tokens.takeFirst();
}
