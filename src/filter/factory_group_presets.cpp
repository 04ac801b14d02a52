// The preset groups' factory presets: per group the preset its reference
// names by default, with the group's defaults, and a few looks a
// photographer reaches for, one set of them in a category.
#include <utility>

#include "filter/daubery_filter.h"
#include "filter/factory_presets.h"
#include "params/four_char_code.h"
#include "params/parameter_schema.h"
#include "presets/preset_file_name.h"

using namespace Code;

namespace {

// Language key under which a preset's name, category and description are stored in their
// per-language maps.
const QString kEnglish = QStringLiteral("en-us");
const QString kLayerEffectSuffix = QStringLiteral("-LayerEffect");

// The keys of each medium's mask-effect controls, in screen order.
struct MaskEffectKeys {
  // Also gives the group its name, through Daubery::GetModeName.
  int medium;
  // Acts as a filter too: a mask look's value for a key missing here is dropped.
  QList<int> keys;
};

// Built on the first call and shared afterwards. The order of the entries matters beyond this
// function: FactoryGroupPresets pairs entry i with group i of FactoryPresetGroups.
const QList<MaskEffectKeys>& MaskEffectGroupKeys() {
  static const QList<MaskEffectKeys> groups = {
      {FiOP, {BEsi, BEpr, BEbt, BEbl, BEcv, BEbs}},
      {FiPA, {BEsi, BEpr, BEbt, BEbl, BEcv, BEbs}},
      {FiIM, {BEsi, BEpr, BEcu, BEbl, BEco, BEcv, BEbs}},
      {FiWA, {BEsi, BEpr, BEco, BEbl, BEcv, BEbs}},
      {FiPO, {BEsi, BEpr, BEco, BEbt, BEbl, BEcv}},
      {FiPS, {BEsi, BEpr, BEcu, BEco, BEbt, BEbl, BEbs, BEsd}},
      {FiCP, {BEsi, BEpr, BEcu, BEco, BEbt, BEcv, BEsd}},
      {FiIN, {BEsi, BEco, BEpr, BEbl, BEbs, BEsd}},
      {FiCO, {BEsi, BEpr, BEco, BEbt, BEbs}},
      {FiST, {BEco, BEsi, BEps, BEbt, BEcu}},
  };
  return groups;
}

// Decides by name alone: "Paint-LayerEffect" passes, "Stylize-Pen" does not.
bool IsMaskEffectGroup(const QString& group) { return group.endsWith(kLayerEffectSuffix); }

// A new mask area starts from the default area, whose brush style is the
// list's first entry; the registry's -20 for that key names no entry (it
// renders as the nearest, 0), so the default preset takes the area's value.
QVariant GroupDefault(const QString& group, int key) {
  if (IsMaskEffectGroup(group)) {
    const ParameterMap area = DefaultMaskAreaParameters();
    // BEse, which the mask groups use as their reference key, and keys the default area lacks fall
    // through to the registry.
    if (key != BEse && area.contains(key)) return area.value(key);
  }
  // Reads the registry, so the parameters must be registered first; FactoryGroupPresetParameters
  // sees to that.
  return FilterParameterTable::Instance().DefaultValue(key);
}

// Returns a pointer into `groups`, or null when no name matches. The list must outlive the pointer
// and stay unchanged meanwhile, so never pass a temporary and keep the result.
const FactoryPresetGroup* FindGroup(const QList<FactoryPresetGroup>& groups, const QString& name) {
  for (const FactoryPresetGroup& g : groups)
    if (g.name == name) return &g;
  return nullptr;
}

// The texts are read as Latin-1, so a character outside that set in a literal would come out
// wrong.
FactoryGroupPreset Preset(const QString& group, const char* category, const char* name,
                          const char* description, ParameterMap values) {
  return {group, QString::fromLatin1(category), QString::fromLatin1(name),
          QString::fromLatin1(description), std::move(values)};
}

// The mask-effect looks, written over every key a medium's group has; the
// brush style of the soft look is the medium's softest entry.
struct MaskLook {
  const char* category;
  const char* name;
  const char* description;
  ParameterMap values;
};

// Supplies BEbs for the "Soft Background" look. Pointillism, ColorPencil and Stylize have no BEbs
// among their keys, so the 0 they get here is filtered out again.
int SoftBrushStyle(int medium) {
  switch (medium) {
    case FiOP: return 1;  // soft brush
    case FiIM: return 2;  // fine bristles
    case FiWA: return 2;  // wet brush
    case FiPS: return 2;  // charcoal
    case FiIN: return 0;  // sparse
    default: return 0;    // the first entry: soft pastel, default pattern
  }
}

// Where a medium reads its area values otherwise than the others do: the
// values that keep its look there, over the shared ones.
ParameterMap MediumLookValues(int medium, const QString& name) {
  struct Own {
    int medium;
    const char* name;
    ParameterMap values;
  };
  static const QList<Own> kOwn = {
      // Ink's coverage is its shading, and its areas draw with their own
      // brush, mostly sparser than the picture's: a detailed area keeps its
      // tone (its small strokes need less shading and a little more length
      // than the shared look gives), a looser one its shading and not only
      // its outlines.
      {FiIN, "More Detail", {{BEbs, 1}, {BEbl, -20}, {BEco, 10}}},
      {FiIN, "Less Detail", {{BEbs, 1}, {BEco, 0}, {BEpr, -20}}},
      {FiIN, "Soft Background", {{BEco, -15}, {BEpr, -50}}},
      // Pastel's photorealism lays the photo over the chalk, and its large
      // sticks lift the darks: a detailed area stays chalk, a loose one
      // keeps its darks.
      {FiPA, "More Detail", {{BEpr, 40}}},
      {FiPA, "Less Detail", {{BEsi, 15}, {BEpr, -20}}},
      {FiPA, "Soft Background", {{BEsi, 35}, {BEpr, -50}}},
  };
  // The look is found by its exact name. Renaming a look in AddMaskEffectPresets but not in this
  // table would silently drop the medium's own values.
  for (const Own& own : kOwn)
    if (own.medium == medium && name == QLatin1String(own.name)) return own.values;
  // An empty map means the shared look applies unchanged, as it does for every medium but Ink and
  // Pastel.
  return {};
}

// Appends three looks for one medium, each merged from the shared values and then the medium's
// own. Ink's "More Detail" starts with BEsi -60, BEpr 100, BEbl -40, BEco 30 and BEsd 0, while
// BEbt, BEcv and BEcu fall away because Ink's group lacks them. Its own values then change BEbl to
// -20 and BEco to 10 and add BEbs 1.
void AddMaskEffectPresets(QList<FactoryGroupPreset>& presets, const FactoryPresetGroup& group,
                          int medium) {
  // Rebuilt on each call because the brush style in the last look depends on the medium.
  const QList<MaskLook> looks = {
      {"", "More Detail", "Smaller, more exact strokes that keep fine detail in the masked area.",
       {{BEsi, -60}, {BEpr, 100}, {BEbt, 40}, {BEbl, -40}, {BEcv, -20}, {BEco, 30}, {BEcu, -20},
        {BEsd, 0}}},
      {"", "Less Detail", "Larger, looser strokes that simplify the masked area.",
       {{BEsi, 40}, {BEpr, -50}, {BEbt, -20}, {BEbl, 40}, {BEcv, 20}, {BEco, -30}, {BEcu, 20},
        {BEsd, 30}}},
      {"Background", "Soft Background",
       "Broad, soft strokes that let a busy background recede behind the subject.",
       {{BEsi, 70}, {BEpr, -80}, {BEbt, -40}, {BEbl, 60}, {BEcv, 30}, {BEco, -40}, {BEcu, 40},
        {BEsd, 45}, {BEbs, SoftBrushStyle(medium)}, {BEps, 1}}},
  };
  for (const MaskLook& look : looks) {
    ParameterMap values;
    // FactoryGroupPresetParameters writes a preset's values without checking them against the
    // group, so foreign keys have to be removed here.
    for (auto it = look.values.cbegin(); it != look.values.cend(); ++it)
      if (group.keys.contains(it.key())) values.insert(it.key(), it.value());
    const ParameterMap own = MediumLookValues(medium, QString::fromLatin1(look.name));
    // Runs second because insert replaces an existing value: Pastel's "Less Detail" has BEsi 40
    // from the shared look and ends with 15.
    for (auto it = own.cbegin(); it != own.cend(); ++it)
      if (group.keys.contains(it.key())) values.insert(it.key(), it.value());
    presets << Preset(group.name, look.category, look.name, look.description, values);
  }
}

}  // namespace

// The mask-effect groups come first, in the order of MaskEffectGroupKeys; FactoryGroupPresets
// relies on this, so add other groups only after them.
QList<FactoryPresetGroup> FactoryPresetGroups() {
  // Created only for its mode names, so that group names follow the filter's own table.
  const Daubery filter;
  QList<FactoryPresetGroup> groups;
  for (const MaskEffectKeys& mask : MaskEffectGroupKeys())
    groups << FactoryPresetGroup{filter.GetModeName(mask.medium) + kLayerEffectSuffix, BEse,
                                 mask.keys};
  // CObb and COcb belong to both Colors and Tone, so presets of either group carry a value for
  // them.
  groups << FactoryPresetGroup{QStringLiteral("Stylize-Pen"), BEpe, {STnl, STpw, STec, PTst, STss, STpa}}
         << FactoryPresetGroup{QStringLiteral("Colors"), PRco, {CObb, COcb, COsb, COwa}}
         << FactoryPresetGroup{QStringLiteral("Tone"), PRto, {CObb, COcb, PSau, PSrc, PSgc, PSbc}}
         << FactoryPresetGroup{QStringLiteral("Canvas"), PRca, {CVpa, CVcs, CVpt, CVct, CVpr}}
         << FactoryPresetGroup{QStringLiteral("Vignette"), PRvi, {BKva, BKvs, BKvf, BKda, BKvc}}
         << FactoryPresetGroup{QStringLiteral("Lighting"), PRli, {Brgh, Shrp, Drct, INcl, Clr_}};
  return groups;
}

// Takes the bare preset name out of the reference that is the registry default of the group's
// reference key.
QString FactoryGroupDefaultPresetName(const FactoryPresetGroup& group) {
  EnsureRegistered();
  const QString reference = FilterParameterTable::Instance().DefaultValue(group.referenceKey).toString();
  // A reference to an empty name yields just the part before the name, assuming the name comes
  // last. A default without that prefix is returned whole.
  const QString prefix = FactoryPresetReference(QString());
  return reference.startsWith(prefix) ? reference.mid(prefix.size()) : reference;
}

// Lists one default preset per group, then three looks for each mask-effect group, then the
// hand-written looks of the remaining groups: 16 + 30 + 25 = 71 presets.
QList<FactoryGroupPreset> FactoryGroupPresets() {
  const QList<FactoryPresetGroup> groups = FactoryPresetGroups();
  QList<FactoryGroupPreset> presets;
  for (const FactoryPresetGroup& group : groups) {
    // The value map stays empty because FactoryGroupPresetParameters fills in every key of the
    // group. Taking the name from the registry keeps this preset the one the reference points to.
    presets << FactoryGroupPreset{group.name, QString(), FactoryGroupDefaultPresetName(group),
                                  QStringLiteral("The starting values of these controls."),
                                  {}};
  }
  // The same index serves both lists, which holds only while the mask-effect groups lead `groups`.
  for (int i = 0; i < MaskEffectGroupKeys().size(); ++i)
    AddMaskEffectPresets(presets, groups.at(i), MaskEffectGroupKeys().at(i).medium);

  // These names must equal those in FactoryPresetGroups: with a name FindGroup does not know, a
  // preset would be written without its group's defaults.
  const QString pen = QStringLiteral("Stylize-Pen");
  const QString colors = QStringLiteral("Colors");
  const QString tone = QStringLiteral("Tone");
  const QString canvas = QStringLiteral("Canvas");
  const QString vignette = QStringLiteral("Vignette");
  const QString lighting = QStringLiteral("Lighting");
  // Each look lists only what it sets itself; the group's other keys take their defaults. "No
  // Highlights" gives just Brgh 0, so Shrp, Drct, INcl and Clr_ keep their starting values.
  // Nothing filters the keys here, so use only keys of the look's own group.
  presets
      << Preset(pen, "", "Fine Pen", "Many thin, flexible lines that follow the edges closely.",
                {{STnl, 85}, {STpw, 25}, {STss, 40}, {STpa, 70}})
      << Preset(pen, "", "Bold Marker", "Fewer, wide and straighter lines of a fat stroke.",
                {{STnl, 45}, {STpw, 80}, {PTst, 1}, {STss, 70}, {STpa, 35}})
      << Preset(pen, "Colored Ink", "Sepia Ink", "Warm brown lines, as with an old-fashioned dip pen.",
                {{STec, RgbColorText(94, 62, 36)}, {STpw, 40}, {STnl, 75}})
      << Preset(pen, "Colored Ink", "Blue Ballpoint", "Thin, slightly wavy blue lines.",
                {{STec, RgbColorText(32, 52, 120)}, {STpw, 30}, {PTst, 2}, {STss, 35}})

      << Preset(colors, "", "Vivid", "Richer colors and more contrast.",
                {{COcb, 30}, {COsb, 45}})
      << Preset(colors, "", "Muted", "Quiet, desaturated colors with gentle contrast.",
                {{COcb, 5}, {COsb, -30}})
      << Preset(colors, "Mood", "Warm Sunset", "A warm, golden cast.",
                {{CObb, 5}, {COcb, 20}, {COsb, 20}, {COwa, 45}})
      << Preset(colors, "Mood", "Cool Morning", "A cool, slightly lighter cast.",
                {{CObb, 5}, {COcb, 10}, {COsb, 5}, {COwa, -40}})

      << Preset(tone, "", "High Contrast", "Deep blacks and bright whites.",
                {{CObb, -5}, {COcb, 50}})
      << Preset(tone, "", "Soft Tones", "A lighter drawing with gentle contrast.",
                {{CObb, 10}, {COcb, -15}})
      << Preset(tone, "Channel Mix", "Red Filter",
                "Reds and skin turn light, blue skies dark, as a red filter does on film.",
                {{PSau, false}, {PSrc, 100}, {PSgc, 30}, {PSbc, 0}})
      << Preset(tone, "Channel Mix", "Green Filter", "Foliage turns light and reds darker.",
                {{PSau, false}, {PSrc, 40}, {PSgc, 100}, {PSbc, 20}})

      << Preset(canvas, "", "Fine Paper", "A smooth, hot-pressed paper with a faint grain.",
                {{CVpa, 20}, {CVcs, 10}, {CVpt, FourCC("CVpC")}, {CVct, RgbColorText(252, 250, 244)}})
      << Preset(canvas, "", "Rough Canvas", "A coarse, rough weave that shows through the paint.",
                {{CVpa, 70}, {CVcs, 40}, {CVpt, FourCC("CVp9")}})
      << Preset(canvas, "", "No Texture", "A plain ground without texture.",
                {{CVpa, 0}, {CVpt, FourCC("CVp0")}})
      << Preset(canvas, "Paper", "Cold-Press Watercolor", "A toothy watercolor paper.",
                {{CVpa, 50}, {CVcs, 30}, {CVpt, FourCC("CVpG")}, {CVct, RgbColorText(250, 247, 240)}})
      << Preset(canvas, "Paper", "Parchment", "An old, warm parchment.",
                {{CVpa, 45}, {CVcs, 20}, {CVpt, FourCC("CVp4")}, {CVct, RgbColorText(240, 228, 200)}})

      << Preset(vignette, "", "Subtle", "Gently darkened corners.",
                {{BKva, 30}, {BKvs, 20}, {BKvf, 85}})
      << Preset(vignette, "", "Dark Edges", "A strong, dark frame that draws the eye inward.",
                {{BKva, 70}, {BKvs, 0}, {BKvf, 60}, {BKda, 20}})
      << Preset(vignette, "Paper", "White Fade",
                "The picture fades into white paper with a hand-made edge.",
                {{BKva, 80}, {BKvs, -10}, {BKvf, 70}, {BKda, 40}, {BKvc, RgbColorText(255, 255, 255)}})
      << Preset(vignette, "Paper", "Cream Fade", "The picture fades into a warm, cream paper.",
                {{BKva, 75}, {BKvs, 0}, {BKvf, 80}, {BKda, 30}, {BKvc, RgbColorText(245, 238, 220)}})

      << Preset(lighting, "", "Soft Glow", "Broad, gentle highlights from a high light.",
                {{Brgh, 25}, {Shrp, 60}, {INcl, 75}})
      << Preset(lighting, "", "No Highlights", "Flat light: the paint shows no shine.",
                {{Brgh, 0}})
      << Preset(lighting, "Dramatic", "Strong Side Light", "Bright, small highlights from a low side light.",
                {{Brgh, 80}, {Shrp, 20}, {Drct, 180}, {INcl, 20}})
      << Preset(lighting, "Dramatic", "Evening Sun", "Warm highlights from a low, golden light.",
                {{Brgh, 60}, {Shrp, 40}, {Drct, 200}, {INcl, 30}, {Clr_, RgbColorText(255, 214, 160)}});
  return presets;
}

// Builds the complete map for one preset file in layers, later ones replacing earlier ones: group
// defaults, the preset's values, then its texts. "Vivid" starts with all four Colors keys at their
// defaults, then COcb becomes 30 and COsb 45, while CObb and COwa stay.
ParameterMap FactoryGroupPresetParameters(const FactoryGroupPreset& preset) {
  // Must come before GroupDefault, which looks up defaults in the registry.
  EnsureRegistered();
  ParameterMap params;
  // Held in a local because `group` points into it throughout the loop below.
  const QList<FactoryPresetGroup> groups = FactoryPresetGroups();
  if (const FactoryPresetGroup* group = FindGroup(groups, preset.group)) {
    for (int key : group->keys) params.insert(key, GroupDefault(preset.group, key));
  }
  for (auto it = preset.values.cbegin(); it != preset.values.cend(); ++it)
    params.insert(it.key(), it.value());
  // Only the per-language texts are written; FactoryPresetParameters also stores plain ones under
  // SEna, SEca and SEde. Coming last, they win over any value a preset might hold for the same
  // keys.
  params.insert(SEls, QVariantMap{{kEnglish, preset.name}});
  params.insert(SElc, QVariantMap{{kEnglish, preset.category}});
  params.insert(SEld, QVariantMap{{kEnglish, preset.description}});
  return params;
}

// The path is relative to the data folder, to which WriteFactoryPresets joins it. The group's
// folder stands at the top level, not below the filter's name as with whole-filter presets, and
// the category goes into the file name instead of a folder of its own.
QString FactoryGroupPresetRelativePath(const FactoryGroupPreset& preset) {
  return preset.group + QLatin1Char('/') + MakePresetFileName(preset.category, preset.name);
}
