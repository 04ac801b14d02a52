// The pencil-sketch medium's row of the shared render properties.
#include <QThread>
#include <algorithm>
#include <climits>

#include "media/common/shared_render_properties.h"
#include "sketch_test_support.h"

namespace media_test {

// Fills one row of settings for the pencil sketch: repeat, seam, depth and hostile-value cases,
// returned by value for other code to run. Every case starts from the same factory defaults, and
// nothing is rendered here.
MediumRenderRow SketchRenderRow() {
  using namespace Code;
  const ParameterMap defaults = sketch_test::SketchDefaults();
  MediumRenderRow row;
  row.repeat.cases = {{"defaults", defaults}};
  row.repeat.pieces = 6;
  // idealThreadCount() can be 1, so the max keeps this last entry multithreaded; on an eight-core
  // machine it merely repeats the 8.
  row.repeat.threadCounts = {1, 2, 8, std::max(2, QThread::idealThreadCount())};

  // The factory settings, and a painted area whose dabs cross the cuts.
  row.seams.cases = {{"defaults", defaults}, {"one painted area", sketch_test::WithArea(defaults, {{BEsi, 60}})}};
  row.seams.cuts = {{7, 0}, {0, 256}};
  row.seams.freshDriverPerCut = true;

  // The fine canvas grain rounds a little differently in the two depths.
  row.depths = {{{"", defaults}, 1.05, {{4, 0.998}}}};

  // QVariant lets one table hold integers, four-character codes and text.
  const struct {
    int key;
    QVariant value;
  } values[] = {
      {PTbs, -1000},   {PTbs, INT_MAX},  {PTth, INT_MIN},  {PTth, 100000},
      {PTet, -100000}, {PTet, INT_MAX},  {PTma, -500},     {PTma, 1000000},
      {PTsc, INT_MIN}, {PTsc, 1000000},  {PTco, -100000},  {PTco, INT_MAX},
      {PTbp, INT_MIN}, {PTbp, 99},       {PIsd, INT_MIN},  {PIsd, INT_MAX},
      {CVcs, -100},    {CVcs, 100000},   {CVpa, -1000},    {CVpa, 100000},
      {COcb, INT_MIN}, {CObb, INT_MAX},  {PSrc, INT_MAX},  {PSgc, INT_MIN},
      {CVpt, FourCC("zz!!")},            {CVpt, -7},
      {PBm1, QStringLiteral("4 1e30 nan inf 99999999 0.5 0.5")},
      {PBco, QStringLiteral("9 9 9 9 9")},
  };
  // defaults is const, so each entry makes its own case and extremes from earlier entries don't
  // build up.
  for (const auto& v : values) row.hostile.cases.push_back(HostileValue(defaults, v.key, v.value, RendersOrFails()));
  const struct {
    int key;
    double value;
  } areaValues[] = {{BEsi, -1e9}, {BEsi, 1e9},  {BEbs, -1e9}, {BEbs, 1e9},
                    {BEbl, 1e12}, {BEbt, -1e9}, {BEpr, 1e9},  {BEcu, 1e30},
                    {BEcu, -1e30}, {BEco, 1e30}, {BEco, -1e9}, {BEsd, 1e30},
                    {BEsd, -1e30}};
  // Area values are doubles because 1e30 fits no integer type; these cases are appended after the
  // ones above, in the same list.
  for (const auto& v : areaValues) row.hostile.cases.push_back(HostileArea(defaults, v.key, v.value, RendersOrFails()));
  row.hostile.picture = {120, 80};
  return row;
}

}  // namespace media_test
