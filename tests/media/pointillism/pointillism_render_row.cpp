// The pointillism medium's row of the shared render properties.
#include <QThread>
#include <algorithm>

#include "media/common/shared_render_properties.h"
#include "pointillism_test_support.h"

namespace media_test {

MediumRenderRow PointillismRenderRow() {
  using namespace Code;
  using pointillism_test::With;
  const ParameterMap defaults = pointillism_test::Defaults();
  MediumRenderRow row;
  row.repeat.cases = {{"defaults", defaults}};
  row.repeat.pieces = 6;
  row.repeat.threadCounts = {1, 2, 8, std::max(2, QThread::idealThreadCount())};

  // The stress set: longest dots, largest brush, and an area over more than
  // half the picture with the largest size and length.
  const ParameterMap stress = WithArea(With(With(defaults, PTma, 100), PTbs, 100), {{BEsi, 100}, {BEbl, 100}},
                                       QStringLiteral("1 400 0.5 1 2 0.1 0.5 0.9 0.5"));
  row.seams.cases = {{"defaults", With(defaults, CVpt, CVp0)}, {"stress set", With(stress, CVpt, CVp0)}};
  // Blocks after the first only prepare the masks; their tiles paint with
  // the dots the first block placed.
  row.seams.cuts = {{7, 0}, {16, 0}, {1, 256}};

  // The 8-bit steps truncate at whole levels where the 16-bit ones keep the
  // fraction, so the finished 8-bit picture comes out about 2 levels off
  // (mean 2.29, 84.5 % within 3 and 96.8 % within 4 with the factory
  // settings). The dot layer loses most of it (the floored dab composites,
  // more of them where the dots overlap, and the paper grain's truncation
  // of every thinned sample); the
  // relief light, the canvas over and the write add the rest. The dots are
  // the same in both depths (PointillismDepthsTest). The bounds hold the
  // difference where it is, so a new loss shows.
  row.depths = {{{"", defaults}, 2.4, {{3, 0.83}, {4, 0.96}}}};

  QString tenAreas = AreasText({{BEsi, 60}}, 3);
  tenAreas.replace(0, 1, QStringLiteral("10"));
  ParameterMap tenAreaParams = With(defaults, PBco, tenAreas);
  for (int key : {PBm1, PBm2, PBm3}) tenAreaParams.insert(key, OneStroke());
  row.hostile.cases = {
      {"ten areas", tenAreaParams, MustRender()},
      {"BEcv -300", WithArea(defaults, {{BEcv, -300}}), MustRender()},
      {"BEcv 300", WithArea(defaults, {{BEcv, 300}}), MustRender()},
      {"BEco -300", WithArea(defaults, {{BEco, -300}}), MustRender()},
      {"BEco 300", WithArea(defaults, {{BEco, 300}}), MustRender()},
      {"BEsi -1000", WithArea(defaults, {{BEsi, -1000}}), MustRender()},
      {"BEsi 1000", WithArea(defaults, {{BEsi, 1000}}), MustRender()},
      {"BEbl 1e30", WithArea(defaults, {{BEbl, 1e30}}), MustRender()},
      {"PTco 1e9", With(defaults, PTco, 1000000000), MustRender()},
      {"PTma -1e9", With(defaults, PTma, -1000000000), MustRender()},
      {"PTet 1e6", With(defaults, PTet, 1000000), MustRender()},
      {"COcv -500", With(defaults, COcv, -500), MustRender()},
      {"CVpa 1e6", With(defaults, CVpa, 1000000), MustRender()},
      {"PTth -1e6", With(defaults, PTth, -1000000), MustRender()},
      {"PTth 1e6", With(defaults, PTth, 1000000), MustRender()},
      {"BEbt 1000, BEpr -1000", WithArea(defaults, {{BEbt, 1000}, {BEpr, -1000}}), MustRender()},
      // Brush sizes far beyond the slider are held to it.
      {"PTbs 1e7", With(defaults, PTbs, 10000000), RendersOrRunsOutOfMemory()},
  };
  row.hostile.picture = {160, 110};
  return row;
}

}  // namespace media_test
