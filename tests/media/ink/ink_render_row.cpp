// The ink medium's row of the shared render properties.
#include <climits>

#include "ink_test_support.h"
#include "media/common/shared_render_properties.h"

namespace media_test {

namespace {

ParameterMap WithoutPaper(ParameterMap params) {
  params.insert(Code::CVpt, Code::CVp0);
  return params;
}

}  // namespace

MediumRenderRow InkRenderRow() {
  using namespace Code;
  const ParameterMap defaults = ink_test::InkDefaults();
  MediumRenderRow row;
  row.repeat.cases = {{"defaults", defaults}};
  row.repeat.threadCounts = {1, 2, 8};

  // The settings that reach farthest: the longest strokes, the largest brush
  // and an area over more than half the picture at its largest.
  ParameterMap stress = ink_test::WithArea(defaults, {{BEsi, 100}, {BEbl, 100}, {BEco, 100}},
                                           QStringLiteral("1 400 0.3 1 2 0.1 0.5 0.9 0.5"));
  stress.insert(PTma, 100);
  stress.insert(PTbs, 100);
  row.seams.cases = {{"defaults", WithoutPaper(defaults)}, {"stress", WithoutPaper(stress)}};
  // Blocks after the first only prepare their masks in the set-up.
  row.seams.cuts = {{7, 0}, {16, 0}, {4, 256}};

  // The ink layers of the two depths agree closely (mean 0.33 of a level,
  // 0.16 % of the pixels beyond 3). The finished 8-bit picture moves further
  // through the coverage smoothing's truncating mean and the finishing's
  // 8-bit steps, and the darkest places, inked solid, end where the
  // luminance crosses a level that the 8-bit luminance reaches a step apart.
  // Measured with the factory settings: mean 1.42, 97.8 % within 3. The
  // bounds hold that, so a new loss shows.
  row.depths = {{{"", defaults}, 1.5, {{3, 0.975}}}};

  const struct {
    int key;
    QVariant value;
  } values[] = {{PTbp, -20}, {PTbp, 9}, {PTbs, 10000000}, {PTma, INT_MAX},
                {PTet, INT_MIN}, {PTco, 100000}, {PIsd, INT_MIN}, {CObb, 1e9},
                {COcb, -1e9}, {PSrc, -100}, {BKva, 100}};
  for (const auto& v : values) row.hostile.cases.push_back(HostileValue(defaults, v.key, v.value, MustRender()));
  const struct {
    int key;
    QVariant value;
  } areaValues[] = {{BEsd, 1e30}, {BEbs, -20}, {BEbs, 9}, {BEsi, -1e9}, {BEpr, 1e9}};
  for (const auto& v : areaValues) row.hostile.cases.push_back(HostileArea(defaults, v.key, v.value, MustRender()));
  // Ten areas declared, with stroke texts in all three slots.
  ParameterMap many = ink_test::WithArea(defaults, {{BEsi, 50}});
  const QString text = many.value(PBco).toString();
  many.insert(PBco, QStringLiteral("10") + text.mid(text.indexOf(' ')));
  many.insert(PBm2, ink_test::OneStroke());
  many.insert(PBm3, ink_test::OneStroke());
  row.hostile.cases.push_back({"ten areas", many, MustRender()});
  row.hostile.picture = {160, 120};
  return row;
}

}  // namespace media_test
