// The impasto medium's row of the shared render properties.
#include <QThread>
#include <algorithm>

#include "masks/mask_layer_set.h"
#include "media/common/shared_render_properties.h"
#include "media/impasto/impasto_test_support.h"

namespace media_test {

MediumRenderRow ImpastoRenderRow() {
  using namespace Code;
  const ParameterMap area = impasto_test::WithArea();
  MediumRenderRow row;
  row.repeat.cases = {{"one painted area", area}};
  row.repeat.threadCounts = {1, std::max(4, QThread::idealThreadCount())};
  row.repeat.freshDriverPerThreadCount = true;

  row.seams.cases = {{"one painted area", area}};
  row.seams.cuts = {{7, 0}, {0, 256}};
  row.seams.freshDriverPerCut = true;

  // The painted layers of the two depths agree to about 0.4 level with no
  // bias; the rest comes from the shared finishing's 8-bit over and write,
  // as for oil paint: mean 1.77, 99.96 % within 4. The bounds hold that
  // difference where it is, so a new loss shows.
  row.depths = {{{"", area}, 1.9, {{4, 0.999}}}};

  MaskLayerSet extremes;
  extremes.AddLayer({{BEsi, 1000000}, {BEbs, 1000000}, {BEcu, 1000000}, {BEco, 1000000}, {BEsd, 1000000}});
  extremes.AddLayer({{BEsi, -1000000}, {BEbs, -1000000}, {BEcu, -1000000}, {BEco, -1000000}, {BEsd, -1000000}});
  extremes.AddLayer({{BEsi, QStringLiteral("nan")}, {BEbs, 1e300}, {BEcu, QStringLiteral("inf")}, {BEco, 1e300}});
  const struct {
    int key;
    QVariant value;
  } values[] = {
      {PTbs, -1000000000}, {PTbs, 0},           {PTbs, 1000000000},  {PTbs, 1e300},
      {PTsc, -1000000000}, {PTsc, 1000000000},  {PTco, -1000000000}, {PTco, 1000000000},
      {PTth, -1000000000}, {PTth, 1000000000},  {PTet, -1000000000}, {PTet, 1000000000},
      {PTma, -1000000000}, {PTma, 0},           {PTma, 1000000},     {PTma, 1000000000},
      {PTbp, -1000000000}, {PTbp, 1000000000},  {COcv, -1000000000}, {COcv, 1000000000},
      {CVcs, -1000000000}, {CVcs, 0},           {CVcs, 1000000000},  {CVpa, -1000000000},
      {CVpa, 1000000000},  {CVpt, 0},           {CVpt, 123456},      {CVpt, QStringLiteral("CVp1")},
      {CVct, QStringLiteral("RGB: x, y, z")},   {CVct, QString()},
      {PBco, extremes.ToText()},                {PBco, QStringLiteral("3 9 x y z")},
      {PBm1, QStringLiteral("abc")},            {PBm2, QStringLiteral("2000000000 1 2")},
      {PBm3, QStringLiteral("-1")},
  };
  // Painted areas come with strokes in every slot.
  ParameterMap stroked = impasto_test::Defaults();
  for (const int key : {PBm1, PBm2, PBm3}) stroked.insert(key, impasto_test::MaskStroke());
  for (const auto& v : values)
    row.hostile.cases.push_back(
        HostileValue(v.key == PBco ? stroked : impasto_test::Defaults(), v.key, v.value, RendersOrFails()));
  row.hostile.picture = {120, 80};
  row.hostile.freshDriverPerCase = true;
  return row;
}

}  // namespace media_test
