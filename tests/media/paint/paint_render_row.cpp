// The oil-paint medium's row of the shared render properties.
#include <QThread>
#include <algorithm>

#include "masks/mask_layer_set.h"
#include "media/common/shared_render_properties.h"
#include "media/paint/paint_test_support.h"

namespace media_test {

MediumRenderRow PaintRenderRow() {
  using namespace Code;
  const ParameterMap area = paint_test::WithArea();
  MediumRenderRow row;
  row.repeat.cases = {{"one painted area", area}};
  row.repeat.threadCounts = {1, std::max(4, QThread::idealThreadCount())};
  row.repeat.freshDriverPerThreadCount = true;

  row.seams.cases = {{"one painted area", area}};
  row.seams.cuts = {{7, 0}, {0, 256}};
  row.seams.freshDriverPerCut = true;

  // The 8-bit steps truncate at whole levels where the 16-bit ones keep the
  // fraction: the 8-bit result lies about 1.5 levels below the 16-bit one
  // (mean 1.82, 98.9 % within 4), mostly from the dab composite's floored
  // over and the finishing's over and write. Brushes with round, tapering
  // ends leave more pixels built from several partial overs than square-cut
  // ones did (mean 1.63, 99.6 %). The bounds hold that difference where it
  // is, so a new loss shows.
  row.depths = {{{"", area}, 1.85, {{4, 0.987}}}};

  MaskLayerSet extremes;
  extremes.AddLayer({{BEsi, 1000000}, {BEbs, 1000000}});
  extremes.AddLayer({{BEsi, -1000000}, {BEbs, -1000000}});
  extremes.AddLayer({{BEsi, QStringLiteral("nan")}, {BEbs, 1e300}});
  const struct {
    int key;
    QVariant value;
  } values[] = {
      {PTbs, -1000000000}, {PTbs, 0}, {PTbs, 1000000000}, {PTbs, 1e300},
      {PTth, -1000000000}, {PTth, 0}, {PTth, 1000000000},
      {PTet, -1000000000}, {PTet, 1000000000},
      {PTma, -1000000000}, {PTma, 0}, {PTma, 1000000000},
      {PTbp, -1000000000}, {PTbp, 1000000000},
      {CVcs, -1000000000}, {CVcs, 0}, {CVcs, 1000000000},
      {CVpa, -1000000000}, {CVpa, 1000000000},
      {BKvs, -1000000000}, {BKvs, 1000000000}, {BKva, 100},
      {BKvf, -1000000000}, {BKvf, 1000000000},
      {CVpt, 0}, {CVpt, 123456}, {CVpt, QStringLiteral("CVp1")},
      {CVct, QStringLiteral("RGB: x, y, z")}, {CVct, QStringLiteral("HSB: 1e999, -5")}, {CVct, QString()},
      {Clr_, QStringLiteral("Lab: ")}, {BKvc, QStringLiteral("CMYK: 1,2")},
      {PBco, extremes.ToText()}, {PBco, QStringLiteral("3 9 x y z")},
      {PBm1, QStringLiteral("abc")}, {PBm2, QStringLiteral("2000000000 1 2")}, {PBm3, QStringLiteral("-1")},
  };
  // Painted areas come with strokes in every slot.
  ParameterMap stroked = paint_test::Defaults();
  for (const int key : {PBm1, PBm2, PBm3}) stroked.insert(key, paint_test::MaskStroke());
  for (const auto& v : values)
    row.hostile.cases.push_back(
        HostileValue(v.key == PBco ? stroked : paint_test::Defaults(), v.key, v.value, RendersOrFails()));
  row.hostile.picture = {120, 80};
  row.hostile.freshDriverPerCase = true;
  return row;
}

}  // namespace media_test
