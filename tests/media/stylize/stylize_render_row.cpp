// The stylize medium's row of the shared render properties, in colour and
// line art.
#include <QMap>

#include "masks/mask_layer_set.h"
#include "media/common/shared_render_properties.h"
#include "stylize_test_support.h"

namespace media_test {

MediumRenderRow StylizeRenderRow() {
  using namespace Code;
  using stylize_test::StylizeDefaults;
  const struct {
    const char* name;
    int code;
  } modes[] = {{"colour", STcm}, {"line art", STla}};
  MediumRenderRow row;
  // Every pool size through a fresh driver, the default pool first.
  for (const auto& mode : modes) row.repeat.cases.push_back({mode.name, StylizeDefaults(mode.code)});
  row.repeat.picture = {300, 200};
  row.repeat.threadCounts = {0, 1, 2, 8};
  row.repeat.freshDriverPerThreadCount = true;

  // At the defaults and under stress (long strokes, large brush, a wide area
  // with full pen width), line art at the darkest shadow threshold included.
  ParameterMap stress = StylizeDefaults();
  stress.insert(PTma, 100);
  stress.insert(PTbs, 100);
  stress = WithArea(stress, {{BEsi, 100}, {BEbl, 100}, {BEbt, 100}}, stylize_test::WideStroke());
  const struct {
    const char* name;
    int mode;
    bool stressed;
    int threshold;  // STtr; -1 the factory value
  } cuts[] = {{"colour, defaults", STcm, false, -1},
              {"colour, stressed", STcm, true, -1},
              {"line art, defaults", STla, false, -1},
              {"line art, stressed", STla, true, -1},
              {"line art, STtr 100", STla, false, 100}};
  for (const auto& c : cuts) {
    ParameterMap params = c.stressed ? stress : StylizeDefaults();
    params.insert(STsm, c.mode);
    if (c.threshold >= 0) params.insert(STtr, c.threshold);
    params.insert(CVpt, CVp0);
    row.seams.cases.push_back({c.name, params});
  }
  row.seams.picture = {360, 240};
  row.seams.cuts = {{7, 0}, {16, 0}};

  // The 8-bit chain truncates where the 16-bit one keeps 15 bits: the
  // finishing leaves white paper at 254 in 8 bits (about 1 level on most
  // pixels), the segmenter's lightness moves by 1 to 3, and the line-art
  // shading's hard cut on the source shifts its edges where the 16-bit
  // source lies across the 8-bit threshold. Measured 1.99 / 97.5 % in
  // colour and 1.94 / 98.6 % in line art.
  row.depths = {{{"colour", StylizeDefaults(STcm)}, 2.1, {{3, 0.97}}},
                {{"line art", StylizeDefaults(STla)}, 2.05, {{3, 0.98}}}};

  // Values no control gives still render, within the controls' range.
  ParameterMap many = StylizeDefaults();
  many.insert(STcl, 1000000);
  row.hostile.cases.push_back({"STcl 1e6", many, MustRender()});
  for (const int v : {-1000, 1000})
    for (const auto& mode : modes)
      row.hostile.cases.push_back(
          {std::string(v > 0 ? "area +1000, " : "area -1000, ") + mode.name,
           WithArea(StylizeDefaults(mode.code), {{BEsi, v}, {BEbt, v}, {BEco, v}, {BEcu, v}, {BEps, 1}},
                    stylize_test::WideStroke()),
           MustRender()});
  {
    QMap<int, QVariant> area;
    MaskLayerSet set;
    for (int i = 0; i < 10; ++i) set.AddLayer(area);
    ParameterMap p = StylizeDefaults();
    p.insert(PBco, set.ToText());
    row.hostile.cases.push_back({"10 areas", p, MustRender()});
  }
  ParameterMap wide = StylizeDefaults();
  wide.insert(STpw, 1000000);
  wide.insert(STss, -1000000);
  wide.insert(STnl, 1000000);
  row.hostile.cases.push_back({"pen values out of range", wide, MustRender()});
  row.hostile.picture = {240, 160};
  row.hostile.freshDriverPerCase = true;
  return row;
}

}  // namespace media_test
