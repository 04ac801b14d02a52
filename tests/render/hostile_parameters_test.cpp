/*
 * Feeds extreme or malformed parameter values through a complete full-resolution render and checks
 * the result code it ends in. A table of cases supplies the parameter map and the tile sizing
 * value, and one loop builds a fresh 256 by 192 RGB job for each row. Tile sizing is set outside
 * the job, so it is set again before each render and reset at the end.
 */
#include <gtest/gtest.h>

#include "filter/daubery_filter.h"
#include "masks/mask_layer_set.h"
#include "params/four_char_code.h"
#include "render/pipeline/full_resolution_render.h"
#include "render/render_test_support.h"

namespace {

using namespace Code;

const QString kStroke = QStringLiteral("1 30 0.5 1 2 0.1 0.1 0.6 0.5");

QString NineAreas() {
  QStringList parts{QStringLiteral("9"), QStringLiteral("0")};
  // Each pass adds four numbers, so the text has 2 + 9 * 4 = 38 of them.
  for (int i = 0; i < 9; ++i) parts << QStringLiteral("1") << QString::number(BEsi) << QStringLiteral("1") << QStringLiteral("1000000");
  return parts.join(QLatin1Char(' '));
}

// Built through MaskLayerSet so that the text has the form ToText writes and only the two values
// are extreme.
QString AreaWith(int size, int length) {
  MaskLayerSet set;
  set.AddLayer({{BEsi, size}, {BEbl, length}});
  return set.ToText();
}

TEST(HostileParametersTest, RendersEndInACode) {
  struct Case {
    const char* name;
    ParameterMap params;
    QVariant favorSpeed;
    // False does not demand a failure; it only leaves out the check for code 0.
    bool renders;  // sizes are held to their controls' ranges, so no failure either
  };
  auto with = [](std::initializer_list<std::pair<int, QVariant>> values) {
    ParameterMap p;
    // Goes in first, so a case that lists FiMO itself replaces this value.
    p.insert(FiMO, FiOP);
    for (const auto& v : values) p.insert(v.first, v.second);
    return p;
  };
  const Case cases[] = {
      {"no medium", ParameterMap(), {}, false},
      {"medium 0", with({{FiMO, 0}}), {}, false},
      {"medium abc", with({{FiMO, QStringLiteral("abc")}}), {}, false},
      {"huge brush", with({{PTbs, 1000000000}}), {}, false},
      {"negative brush", with({{PTbs, -1000000000}}), {}, false},
      {"huge length", with({{PTma, 1000000000}}), {}, false},
      {"huge length with an area", with({{PTma, 1000000000}, {PBm1, kStroke}}), {}, true},
      {"negative length", with({{PTma, -1000000000}, {PBm1, kStroke}}), {}, false},
      {"nine areas", with({{PBco, NineAreas()}, {PBm1, kStroke}}), {}, false},
      {"two billion strokes", with({{PBm1, QStringLiteral("2000000000")}}), {}, false},
      {"area extremes", with({{PBco, AreaWith(1000000, 1000000)}, {PBm1, kStroke}}), {}, false},
      {"area negative extremes", with({{PBco, AreaWith(-1000000, -1000000)}, {PBm1, kStroke}}), {}, false},
      {"favor speed 100000", with({}), 100000, false},
      {"favor speed -100", with({}), -100, false},
      {"huge brush with an area", with({{PTbs, 1000000000}, {PBm1, kStroke}}), {}, true},
  };
  for (const Case& c : cases) {
    // The ull suffix matters: 8 << 30 is 2 to the power 33, too large for a 32-bit int.
    render_test::SetTileSizing(8ull << 30, c.favorSpeed);
    FinalRenderingJob job;
    job.filter = std::make_shared<Daubery>();
    job.parameters = c.params;
    job.pixelFormat = PixelFormat::RGB();
    job.filterRect = job.maskRect = job.imageRect = Rect(0, 0, 256, 192);
    job.sourceBuffer = render_test::MakeSource(job.filterRect, 1, job.pixelFormat);
    job.destinationBuffer = std::make_shared<KWImageBuffer>(job.filterRect, 1, 3);
    const int code = RenderFullResolution(job).Code();
    // EXPECT keeps the loop going after a bad code, and the streamed name tells which case it was.
    EXPECT_TRUE(code == 0 || code == -1 || code == -108) << c.name << ": " << code;
    if (c.renders) {
      EXPECT_EQ(code, 0) << c.name;
    }
  }
  render_test::SetTileSizing(8ull << 30, QVariant());
}

}  // namespace
