#include <gtest/gtest.h>

#include "masks/mask_layer_set.h"
#include "media/colorpencil/color_pencil_traits.h"
#include "media/comics/comics_traits.h"
#include "media/common/stroke_margin.h"
#include "media/ink/ink_traits.h"
#include "media/paint/paint_traits.h"
#include "media/pointillism/pointillism_traits.h"
#include "media/stylize/stylize_traits.h"
#include "media/watercolor/watercolor_traits.h"
#include "params/four_char_code.h"
#include "render/stages/stage_family.h"

namespace {

using namespace Code;

// The masked areas as texts: one per given (BEsi, BEbl), the other slots "-1".
ParameterMap Params(int brushSize, int strokeLength, std::vector<std::pair<int, int>> areas) {
  ParameterMap params;
  params.insert(PTbs, brushSize);
  params.insert(PTma, strokeLength);
  MaskLayerSet set;
  for (const auto& a : areas) set.AddLayer({{BEsi, a.first}, {BEbl, a.second}});
  params.insert(PBco, set.ToText());
  const int keys[3] = {PBm1, PBm2, PBm3};
  for (int i = 0; i < 3; ++i)
    params.insert(keys[i], i < int(areas.size()) ? QStringLiteral("0") : QStringLiteral("-1"));
  return params;
}

// A medium's ComputeStrokeMargin.
using MarginOf = float (*)(const ParameterMap&, const Rect&, double, bool);
const MarginOf kPaint = ComputeStrokeMargin<PaintTraits>;
const MarginOf kInk = ComputeStrokeMargin<InkTraits>;
const MarginOf kColorPencil = ComputeStrokeMargin<ColorPencilTraits>;
const MarginOf kComics = ComputeStrokeMargin<ComicsTraits>;
const MarginOf kWatercolor = ComputeStrokeMargin<WatercolorTraits>;
const MarginOf kPointillism = ComputeStrokeMargin<PointillismTraits>;
const MarginOf kStylize = ComputeStrokeMargin<StylizeTraits>;

float Margin(MarginOf medium, const ParameterMap& params, Rect filter = Rect(0, 0, 4000, 3000), double scale = 1.0) {
  return medium(params, filter, scale, true);
}

// The figures are the floats printed to the decimals shown.
std::string Printed(float value, const std::string& figure) {
  return QString::number(double(value), 'f', int(figure.size() - figure.find('.') - 1)).toStdString();
}

TEST(StrokeMarginTest, MediaAtTheirReferenceSettings) {
  const struct { const char* name; MarginOf medium; ParameterMap params; Rect filter; double scale; const char* margin; } cases[] = {
      {"paint, one area", kPaint, Params(25, 50, {{-30, 0}}), {0, 0, 4000, 3000}, 1.0, "92.0390625"},
      {"paint, long broad area", kPaint, Params(25, 50, {{100, 100}}), {0, 0, 4000, 3000}, 1.0, "334.6875"},
      {"paint, broad area", kPaint, Params(25, 50, {{100, 0}}), {0, 0, 4000, 3000}, 1.0, "184.078125"},
      {"paint, thinnest area", kPaint, Params(25, 50, {{-100, 0}}), {0, 0, 4000, 3000}, 1.0, "92.0390625"},
      {"paint, no area", kPaint, Params(25, 50, {}), {0, 0, 4000, 3000}, 1.0, "92.0390625"},
      {"paint, quarter preview", kPaint, Params(25, 50, {{-30, 0}}), {0, 0, 4000, 3000}, 4.0, "23.0097656"},
      {"paint, small picture", kPaint, Params(25, 50, {}), {0, 0, 100, 100}, 1.0, "8.25"},
      // Watercolour: 4 x the length term plus 1.5 sizes plus 1 (size 67.68): 4 x 0.625 x 67.68 + 1.5 x 67.68 + 1.
      {"watercolor", kWatercolor, Params(25, 50, {}), {0, 0, 4000, 3000}, 1.0, "271.725006"},
      {"watercolor, short strokes", kWatercolor, Params(25, 0, {}), {0, 0, 4000, 3000}, 1.0, "170.2031"},
      // An area of twice the size with the longest strokes: 5.5 x 135.36 + 1.
      {"watercolor, long broad area", kWatercolor, Params(25, 50, {{100, 100}}), {0, 0, 4000, 3000}, 1.0, "745.5"},
      // Comics: the line mask's two blurs of 0.05 b and 0.5 b (b = 59.5), its two
      // edge smoothings of 3 px each, plus 4 px.
      {"comics, one area", kComics, Params(25, 50, {{-30, 0}}), {0, 0, 4000, 3000}, 1.0, "221.0"},
      {"comics, broad area", kComics, Params(25, 50, {{100, 0}}), {0, 0, 4000, 3000}, 1.0, "431.0"},
      // A 1 px brush: the colour preparation's blur and three edge smoothings.
      {"comics, tiny brush", kComics, Params(0, 50, {{-100, 0}}), {0, 0, 100, 100}, 1.0, "15.0"},
      // Colour pencil: a fill dab 1.5 x 6 x 17.85 long and 2.5 x 17.85 wide, sqrt(9^2 + 1.25^2) = 9.086,
      // plus 1.
      {"color pencil", kColorPencil, Params(25, 50, {{-100, 0}}), {0, 0, 4000, 3000}, 1.0, "163.2"},
      // Ink: the area's tone dab, 59.5 wide and 1.5 x 2 x 59.5 long: sqrt(178.5^2 + 29.75^2) + 1,
      // and 3 px for the coverage smoothing.
      {"ink", kInk, Params(25, 50, {{100, 100}}), {0, 0, 4000, 3000}, 1.0, "184.96"},
      {"ink, no area", kInk, Params(25, 50, {}), {0, 0, 4000, 3000}, 1.0, "59.58"},
      {"ink, smallest brush", kInk, Params(0, 0, {}), {0, 0, 400, 300}, 1.0, "8.24"},
      {"color pencil 50", kColorPencil, Params(50, 50, {}), {0, 0, 4000, 3000}, 1.0, "244.29"},
      {"color pencil 50, area", kColorPencil, Params(50, 50, {{50, 0}}), {0, 0, 4000, 3000}, 1.0, "377.290"},
      {"comics 50", kComics, Params(50, 50, {}), {0, 0, 4000, 3000}, 1.0, "323.00"},
      {"watercolor 50", kWatercolor, Params(50, 50, {}), {0, 0, 4000, 3000}, 1.0, "459.15002"},
      // Pointillism: 2 x 1.75 x 59.5 plus 1.
      {"pointillism 50", kPointillism, Params(50, 50, {}), {0, 0, 4000, 3000}, 1.0, "209.25"},
      // Stylize: the colour tiles' blur of max(0.5, 0.2 b) (b = 96.69, support
      // 120 px), the segmenter's three 3 x 3 passes of 3 px each, plus 1 px.
      {"stylize 50", kStylize, Params(50, 50, {}), {0, 0, 4000, 3000}, 1.0, "130.0000"},
      {"stylize, small picture", kStylize, Params(50, 50, {}), {0, 0, 360, 240}, 1.0, "15.0"},
      {"comics, reduced preview", kComics, Params(50, 50, {}), {0, 0, 4000, 3000}, 100.0, "15.0"},
      {"comics, reduced preview, area", kComics, Params(50, 50, {{-30, 0}}), {0, 0, 4000, 3000}, 100.0, "15.0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Printed(Margin(c.medium, c.params, c.filter, c.scale), c.margin), c.margin) << c.name;
}

TEST(StrokeMarginTest, WhichAreasCount) {
  // Missing texts count all three areas (with BEsi 0); "-1" texts none.
  ParameterMap missing;
  missing.insert(PTbs, 25);
  missing.insert(PTma, 50);
  ParameterMap wide = Params(25, 50, {{100, 0}, {100, 0}, {100, 0}});
  wide.insert(PBm1, QStringLiteral("-1"));
  wide.insert(PBm2, QStringLiteral("-1"));
  wide.insert(PBm3, QStringLiteral("-1"));
  EXPECT_EQ(Margin(kPaint, wide), 92.0390625f);
  ParameterMap missingBroad = missing;
  MaskLayerSet set;
  set.AddLayer({{BEsi, 100}});
  missingBroad.insert(PBco, set.ToText());
  EXPECT_EQ(Margin(kPaint, missingBroad), 184.078125f);  // area 0 counts through its missing text
  EXPECT_EQ(Margin(kColorPencil, missing), Margin(kColorPencil, Params(25, 50, {{0, 0}})));
  EXPECT_GT(Margin(kColorPencil, missing), Margin(kColorPencil, Params(25, 50, {})));
}

TEST(StrokeMarginTest, CanvasAndDepthChangeNothing) {
  const ParameterMap params = Params(25, 50, {{-30, 0}});
  RenderContext<unsigned char> c8;
  RenderContext<unsigned short> c16;
  c8.filterRect = c16.filterRect = Rect(0, 0, 4000, 3000);
  c8.scale = c16.scale = 1.0;
  EXPECT_EQ(MediumStrokeMargin<PaintTraits>(params, c8, true), 92.0390625f);
  EXPECT_EQ(MediumStrokeMargin<PaintTraits>(params, c8, false), 92.0390625f);
  EXPECT_EQ(MediumStrokeMargin<PaintTraits>(params, c16, false), 92.0390625f);
  EXPECT_EQ(MarginPixels(MediumStrokeMargin<PaintTraits>(params, c16, false)), 93);
}

TEST(StrokeMarginTest, HostileValuesStayInRange) {
  const struct { ParameterMap params; Rect filter; double scale; } cases[] = {
      {Params(1000000000, 50, {{-30, 0}}), {0, 0, 4000, 3000}, 1.0},
      {Params(25, 1000000000, {{1000000, 1000000}}), {0, 0, 4000, 3000}, 1.0},
      {Params(25, -1000000000, {{-1000000, -1000000}}), {0, 0, 4000, 3000}, 1.0},
      {Params(-1000000000, 50, {}), {0, 0, 4000, 3000}, 1.0},
      {Params(25, 50, {}), {0, 0, 0, 3000}, 1.0},
      {Params(25, 50, {}), {0, 0, 4000, 3000}, 0.0},
      {Params(25, 50, {}), {-2000000000, 0, 2000000000, 3000}, 1.0},
  };
  for (MarginOf m : {kPaint, kInk, kColorPencil, kComics, kWatercolor})
    for (const auto& c : cases) {
      const int pixels = MarginPixels(double(Margin(m, c.params, c.filter, c.scale)));
      EXPECT_GE(pixels, 0);
      EXPECT_LE(pixels, kMaximumMarginPixels);
    }
  EXPECT_EQ(Margin(kPaint, Params(25, 50, {}), Rect(), 1.0), 0.0f);
}

}  // namespace
