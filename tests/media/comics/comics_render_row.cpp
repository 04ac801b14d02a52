// The comics medium's row of the shared render properties, in both modes.
#include <climits>

#include "comics_test_support.h"
#include "media/common/shared_render_properties.h"

namespace media_test {

MediumRenderRow ComicsRenderRow() {
  using namespace Code;
  using comics_test::ComicsDefaults;
  const struct {
    const char* name;
    int code;
  } modes[] = {{"colour", COcm}, {"black and white", CObm}};
  MediumRenderRow row;
  for (const auto& mode : modes) row.repeat.cases.push_back({mode.name, ComicsDefaults(mode.code)});
  row.repeat.picture = {300, 200};
  row.repeat.threadCounts = {1, 2, 8};

  // Tiles of any cut paint the same picture, in both modes, at the defaults
  // and with the largest brush and an area over half the picture at its
  // largest values.
  ParameterMap stress = ComicsDefaults();
  stress.insert(PTma, 100);
  stress.insert(PTbs, 100);
  stress = WithArea(stress, {{BEsi, 100}, {BEbl, 100}, {BEco, 100}}, comics_test::WideStroke());
  for (const auto& mode : modes)
    for (const bool stressed : {false, true}) {
      ParameterMap params = stressed ? stress : ComicsDefaults();
      params.insert(COsm, mode.code);
      params.insert(CVpt, CVp0);
      row.seams.cases.push_back({std::string(mode.name) + (stressed ? ", stressed" : ", defaults"), params});
    }
  row.seams.picture = {360, 240};
  row.seams.cuts = {{7, 0}, {16, 0}};

  // The 8-bit chain truncates where the 16-bit one keeps 15 bits: the
  // segmenter's lightness, the halftone's partial dots and the finishing's
  // canvas, light and colour adjustment; thresholds flip single pixels.
  // Measured 2.21 / 90.6 % within 3 in colour, 0.98 / 97.7 % in black and
  // white.
  row.depths = {{{"colour", ComicsDefaults(COcm)}, 2.4, {{3, 0.89}}},
                {{"black and white", ComicsDefaults(CObm)}, 1.1, {{3, 0.97}}}};

  // Ten declared areas, each with stroke texts.
  QString tenAreas = QStringLiteral("10 0");
  for (int i = 0; i < 10; ++i) tenAreas += QStringLiteral(" 1 ") + QString::number(BEsi) + " 1 50";
  const struct {
    int key;
    QVariant value;
  } values[] = {
      {STcl, 0},         {STcl, 13},       {STcl, 1000000},  {PTbp, -20},
      {PTbp, 9},         {PTbs, 10000000}, {PTbs, INT_MIN},  {PTth, INT_MAX},
      {COss, 1000000},   {COss, -1000},    {STtr, INT_MAX},  {PTet, -100000},
      {PBco, tenAreas},
  };
  for (const auto& mode : modes) {
    ParameterMap stroked = ComicsDefaults(mode.code);
    for (const int key : {PBm1, PBm2, PBm3}) stroked.insert(key, OneStroke());
    for (const auto& v : values) {
      HostileCase c = HostileValue(stroked, v.key, v.value, MustRender());
      c.name = std::string(mode.name) + ", " + c.name;
      row.hostile.cases.push_back(c);
    }
  }
  for (const int style : {-20, 9})
    row.hostile.cases.push_back(
        {"area BEbs " + std::to_string(style), WithArea(ComicsDefaults(), {{BEbs, style}, {BEsi, 50}}), MustRender()});
  row.hostile.picture = {120, 80};
  row.hostile.freshDriverPerCase = true;
  return row;
}

}  // namespace media_test
