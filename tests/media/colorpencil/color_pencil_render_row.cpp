// The colour pencil medium's row of the shared render properties.
#include <climits>

#include "color_pencil_test_support.h"
#include "media/common/shared_render_properties.h"

namespace media_test {

MediumRenderRow ColorPencilRenderRow() {
  using namespace Code;
  const ParameterMap defaults = color_pencil_test::Defaults();
  MediumRenderRow row;
  row.repeat.cases = {{"defaults", defaults}};
  row.repeat.threadCounts = {1, 2, 8};

  // The stress set: longest strokes, largest brush, and an area over more
  // than half the picture with the largest size, length and coverage.
  const ParameterMap stress =
      WithArea(With(With(defaults, PTma, 100), PTbs, 100), {{BEsi, 100}, {BEbl, 100}, {BEco, 100}},
               QStringLiteral("1 400 0.5 1 2 0.1 0.5 0.9 0.5"));
  row.seams.cases = {{"defaults", With(defaults, CVpt, CVp0)}, {"stress set", With(stress, CVpt, CVp0)}};
  // Blocks after the first only prepare the masks; their tiles paint with
  // the strokes the first block built.
  row.seams.cuts = {{7, 0}, {16, 0}, {1, 256}};

  // The 8-bit steps truncate at whole levels where the 16-bit ones keep the
  // fraction, so the finished 8-bit picture comes out about 3.1 levels darker
  // (mean 3.1, 57 % within 3 and 83 % within 4 with the factory settings).
  // Most of it is the pencil layer: every dab composite floors the coverage
  // it takes off, and with the brushes filling their quads a pixel lies under
  // several nearly opaque dabs; the photo blend adds about 1.1 (its five
  // truncations and the 8-bit middle 127 in place of 127.5); the colour
  // adjustment, the canvas over, the light and the write add 0.7 together.
  // The strokes are the same in both depths (ColorPencilDepthsTest). The
  // bounds hold that difference where it is, so a new loss shows.
  row.depths = {{{"", defaults}, 3.25, {{3, 0.56}, {4, 0.81}}}};

  QString tenAreas = AreasText({{BEsi, 60}}, 3);
  tenAreas.replace(0, 1, QStringLiteral("10"));
  ParameterMap tenAreaParams = With(defaults, PBco, tenAreas);
  for (int key : {PBm1, PBm2, PBm3}) tenAreaParams.insert(key, OneStroke());
  row.hostile.cases = {
      {"ten areas", tenAreaParams, MustRender()},
      {"BEcv -220, COcv 100", With(WithArea(defaults, {{BEcv, -220}}), COcv, 100), MustRender()},
      {"BEcv -500", WithArea(defaults, {{BEcv, -500}}), MustRender()},
      {"BEcv 300", WithArea(defaults, {{BEcv, 300}}), MustRender()},
      {"BEsd 1e30", WithArea(defaults, {{BEsd, 1e30}}), MustRender()},
      {"BEbs -20", WithArea(defaults, {{BEbs, -20}}), MustRender()},
      {"BEbs 9", WithArea(defaults, {{BEbs, 9}}), MustRender()},
      {"PTbp -20", With(defaults, PTbp, -20), MustRender()},
      {"PTbp 9", With(defaults, PTbp, 9), MustRender()},
      {"PTco 1e9", With(defaults, PTco, 1000000000), MustRender()},
      {"PIsd INT_MAX", With(WithArea(defaults, {{BEsd, 300}}), PIsd, INT_MAX), MustRender()},
      {"COcv -500", With(defaults, COcv, -500), MustRender()},
      // Brush sizes far beyond the slider are held to it.
      {"PTbs 1e7", With(defaults, PTbs, 10000000), RendersOrRunsOutOfMemory()},
  };
  row.hostile.picture = {160, 110};
  return row;
}

}  // namespace media_test
