// The stroke-text reader behind BrushMask::ParseStrokes and
// MaskLayerSet::ParseLayerStrokes, over either kind of token source.
#pragma once

#include <memory>
#include <vector>

#include "masks/mask_brush_stroke.h"
#include "masks/mask_text.h"

template <typename Tokens>
void ReadStrokes(Tokens& tokens, std::vector<MaskBrushStrokePtr>& strokes) {
  using mask_text::ReadFloat;
  using mask_text::ReadInt;
  strokes.clear();
  const int count = ReadInt(tokens.Take());
  for (int s = 0; s < count && tokens.Remaining() >= 4; ++s) {
    const float size = ReadFloat(tokens.Take());
    const float feather = ReadFloat(tokens.Take());
    const float amount = ReadFloat(tokens.Take());
    const float pointCount = ReadFloat(tokens.Take());
    auto stroke = std::make_shared<MaskBrushStroke>(size, feather, amount);
    for (int k = 0; double(k) < double(pointCount) && tokens.Remaining() >= 2; ++k) {
      const float x = ReadFloat(tokens.Take());
      const float y = ReadFloat(tokens.Take());
      stroke->points.emplace_back(x, y);
    }
    strokes.push_back(std::move(stroke));
  }
}
