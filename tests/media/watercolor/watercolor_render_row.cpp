// The watercolour medium's row of the shared render properties.
#include <QThread>
#include <algorithm>

#include "media/common/shared_render_properties.h"

namespace media_test {

MediumRenderRow WatercolorRenderRow() {
  using namespace Code;
  const ParameterMap defaults = RegisteredDefaults(FiWA, 5);
  MediumRenderRow row;
  row.repeat.cases = {{"defaults", defaults}};
  row.repeat.pieces = 6;
  row.repeat.threadCounts = {1, 2, 8, std::max(2, QThread::idealThreadCount())};

  // Longest strokes, largest brush, and an area over more than half the
  // picture with the largest size and length.
  const ParameterMap stress = WithArea(With(With(defaults, PTma, 100), PTbs, 100), {{BEsi, 100}, {BEbl, 100}},
                                       QStringLiteral("1 400 0.5 1 2 0.1 0.5 0.9 0.5"));
  row.seams.cases = {{"defaults", With(defaults, CVpt, CVp0)}, {"stress set", With(stress, CVpt, CVp0)}};
  row.seams.cuts = {{7, 0}, {16, 0}, {1, 256}};

  // Every 8-bit difference is a loss: the finished 8-bit picture comes out
  // about 3.5 levels darker with the factory settings (3.2 with the paper
  // off, 2.8 with the photo blend off as well). The painted layer itself is
  // close: its colours lose 0.36 of a level (the spread colour and every
  // stroke's premultiplied colour are truncated to whole levels), the photo
  // blend 0.37 more, while its alpha comes out 1.4 levels higher (the over
  // floors what each stroke takes off). The finishing lays that denser paint
  // over the paper and truncates again, which gives the rest. The strokes are
  // the same in both depths (WatercolorDepthsTest). The bounds hold that
  // difference where it is, so a new loss shows.
  // Half the samples within 3 levels (0.4995 since the wash keeps its tone).
  row.depths = {{{"", defaults}, 3.6, {{3, 0.48}}}};

  QString tenAreas = AreasText({{BEsi, 60}}, 3);
  tenAreas.replace(0, 1, QStringLiteral("10"));
  ParameterMap tenAreaParams = With(defaults, PBco, tenAreas);
  for (int key : {PBm1, PBm2, PBm3}) tenAreaParams.insert(key, OneStroke());
  row.hostile.cases = {
      {"ten areas", tenAreaParams, MustRender()},
      {"BEcv 300", WithArea(defaults, {{BEcv, 300}}), MustRender()},
      {"BEcv -300", WithArea(defaults, {{BEcv, -300}}), MustRender()},
      {"BEco 300", WithArea(defaults, {{BEco, 300}}), MustRender()},
      {"BEco -300", WithArea(defaults, {{BEco, -300}}), MustRender()},
      {"BEsi 1000", WithArea(defaults, {{BEsi, 1000}}), MustRender()},
      {"BEsi -1000", WithArea(defaults, {{BEsi, -1000}}), MustRender()},
      {"BEbs 9", WithArea(defaults, {{BEbs, 9}}), MustRender()},
      {"BEbs -20", WithArea(defaults, {{BEbs, -20}}), MustRender()},
      {"PTbp 9", With(defaults, PTbp, 9), MustRender()},
      {"PTco 1e9", With(defaults, PTco, 1000000000), MustRender()},
      {"CVpa -500", With(defaults, CVpa, -500), MustRender()},
      {"COcv -500", With(defaults, COcv, -500), MustRender()},
      {"COcv 1e9", With(defaults, COcv, 1000000000), MustRender()},
      {"PTet 1e9, BEpr 1000", With(WithArea(defaults, {{BEpr, 1000}}), PTet, 1000000000), MustRender()},
      {"PTma 1e9, BEbl 1000", With(WithArea(defaults, {{BEbl, 1000}}), PTma, 1000000000), MustRender()},
  };
  row.hostile.picture = {160, 110};
  return row;
}

}  // namespace media_test
