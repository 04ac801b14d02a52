// The pastel medium's row of the shared render properties.
#include <QThread>
#include <algorithm>
#include <climits>

#include "media/common/shared_render_properties.h"
#include "pastel_test_support.h"

namespace media_test {

MediumRenderRow PastelRenderRow() {
  using namespace Code;
  const ParameterMap defaults = pastel_test::PastelDefaults();
  MediumRenderRow row;
  row.repeat.cases = {{"defaults", defaults}};
  row.repeat.pieces = 6;
  row.repeat.threadCounts = {1, 2, 8, std::max(2, QThread::idealThreadCount())};

  row.seams.cases = {{"defaults", defaults}};
  row.seams.cuts = {{7, 0}, {0, 256}};
  row.seams.freshDriverPerCut = true;

  // The 8-bit steps truncate at whole levels where the 16-bit ones keep the
  // fraction, so the finished 8-bit picture comes out about 2.3 levels darker
  // (mean 2.35, 95.6 % within 4 with the factory settings). The dab
  // composite's floored over is the largest part (about 0.6 of the mean, and
  // most of the samples beyond 4); the blend toward the source, the colour
  // adjustment, the canvas over and the write add 0.3 to 0.4 each. The painted
  // layers alone agree within a level (PastelRendererTest.BothDepthsPaintAlike).
  // The bounds hold that difference where it is, so a new loss shows.
  row.depths = {{{"", defaults}, 2.5, {{4, 0.95}}}};

  const struct {
    int key;
    QVariant value;
  } values[] = {
      {PTbs, -1000},        {PTbs, 0},          {PTbs, 100000},  {PTbs, INT_MAX},
      {PTth, INT_MIN},      {PTth, 100000},     {PTet, -100000}, {PTet, INT_MAX},
      {PTma, -500},         {PTma, 1000000},    {PTbp, INT_MIN}, {PTbp, 99},
      {CVcs, -100},         {CVcs, 100000},     {CVpa, -1000},   {CVpa, 100000},
      {BKvs, INT_MIN},      {BKvs, INT_MAX},    {BKvf, -1000},   {BKvf, 100000},
      {BKva, 100},          {CVpt, FourCC("zz!!")}, {CVpt, -7},
      {CVct, QStringLiteral("RGB: a b c")},
      {CVct, QStringLiteral("CMYK: 1e40 -5")},
      {BKvc, QStringLiteral("garbage")},
      {FourCC("Clr "), QStringLiteral("HSB: -1 1e9")},
      {PBm1, QStringLiteral("4 1e30 nan inf 99999999 0.5 0.5")},
      {PBm2, QStringLiteral("-5 x y")},
      {PBco, QStringLiteral("9 9 9 9 9")},
  };
  for (const auto& v : values) row.hostile.cases.push_back(HostileValue(defaults, v.key, v.value, RendersOrFails()));
  const struct {
    int key;
    double value;
  } areaValues[] = {{BEsi, -1e9}, {BEsi, 1e9}, {BEbs, -1e9}, {BEbs, 1e9},
                    {BEbl, 1e12}, {BEbt, -1e9}, {BEpr, 1e9},  {BEcv, 1e30}};
  for (const auto& v : areaValues) row.hostile.cases.push_back(HostileArea(defaults, v.key, v.value, RendersOrFails()));
  row.hostile.picture = {120, 80};
  return row;
}

}  // namespace media_test
