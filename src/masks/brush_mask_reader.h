// The stroke-text reader behind BrushMask::FromText, BrushMask::ParseStrokes
// and MaskLayerSet::ParseLayerStrokes, over either kind of token source.
//
// A text that ends early reads its missing numbers as 0, but the declared
// counts are outside input: a stroke is read while its four fields are
// present and a point while both coordinates are, plus the one stroke that
// runs out of tokens (the strokes after it would all be zeros alike). So
// nothing grows beyond the tokens given, whatever a text declares.
#pragma once

#include <limits>
#include <memory>
#include <vector>

#include "masks/mask_brush_stroke.h"
#include "masks/mask_text.h"

namespace mask_text {

// A point count truncated toward zero; a negative one reads no points.
inline int PointCount(float value) {
  if (!(value >= 1.0f)) return 0;
  if (value >= float(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  return int(value);
}

}  // namespace mask_text

template <typename Tokens>
void ReadStrokes(Tokens& tokens, std::vector<MaskBrushStrokePtr>& strokes) {
  using mask_text::ReadFloat;
  using mask_text::ReadInt;
  strokes.clear();
  const int count = ReadInt(tokens.Take());
  for (int s = 0; s < count; ++s) {
    const bool lastStroke = tokens.Remaining() < 4;
    const float size = ReadFloat(tokens.Take());
    const float feather = ReadFloat(tokens.Take());
    const float amount = ReadFloat(tokens.Take());
    const int pointCount = mask_text::PointCount(ReadFloat(tokens.Take()));
    auto stroke = std::make_shared<MaskBrushStroke>(size, feather, amount);
    int k = 0;
    for (; k < pointCount && tokens.Remaining() >= 2; ++k) {
      const float x = ReadFloat(tokens.Take());
      const float y = ReadFloat(tokens.Take());
      stroke->points.emplace_back(double(x), double(y));
    }
    // Points still owed take a lone token left over, as the full count would.
    if (k < pointCount) {
      while (tokens.Remaining() > 0) tokens.Take();
    }
    strokes.push_back(std::move(stroke));
    if (lastStroke) break;
  }
}
