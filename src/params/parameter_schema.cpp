/*
 * Declares the effect and base parameters and registers them into a FilterParameterTable.
 * RegisterDauberyParameters builds a table of rows, turns each row's media rule into groups and
 * then adds the ranges; RegisterBaseParameters adds the keys that do not depend on a medium.
 * EnsureRegistered runs both once on the shared table, and DefaultParameters calls it before
 * reading the defaults. The text helpers produce the default strings that the rows need.
 */
#include "params/parameter_schema.h"

#include <algorithm>
#include <mutex>

#include <QStringList>

#include "params/four_char_code.h"
#include "params/settings_keys.h"

using namespace Code;

namespace {

constexpr int kBool = kParameterTypeBool;
constexpr int kInt = kParameterTypeInt;
constexpr int kMap = kParameterTypeMap;
constexpr int kString = kParameterTypeString;

// How a key's groups follow from the medium list.
enum class Media { kAll, kOnly, kAllBut };

// One key with everything AddParameter needs, except that media and list stand in for the group
// and are resolved during registration.
struct SchemaRow {
  int key;
  const char* displayName;
  int type;
  // The C++ type of the default matters: ParameterDefinition compares it, so 0 and 0.0 would count
  // as different definitions and the later one would replace the earlier.
  QVariant defaultValue;
  Media media;
  // Left empty for kAll, where registration does not read it.
  std::vector<int> list;  // kOnly: the media in order; kAllBut: the exclusions
  bool stored;
};

// Both ends are allowed values, so STcl with 3 to 12 has ten settings.
struct RangeRow {
  int key;
  int minimum;
  int maximum;
};

// Slider, dial and list spans as the parameter controls offer them.
const RangeRow kRanges[] = {
    {PTbs, 0, 100}, {PTet, 0, 100}, {PTth, 0, 100}, {PTco, 0, 100}, {PTma, 0, 100},
    {PTsc, 0, 100}, {COcv, 0, 100}, {STtr, 0, 100}, {COss, 0, 100}, {STcl, 3, 12},
    {STnl, 0, 100}, {STpw, 0, 100}, {STss, 0, 100}, {STpa, 0, 100}, {PSrc, 0, 100},
    {PSgc, 0, 100}, {PSbc, 0, 100}, {CObb, -100, 100}, {COcb, -100, 100}, {COsb, -100, 100},
    {COwa, -100, 100}, {Brgh, 0, 100}, {Shrp, 0, 100}, {BKva, 0, 100}, {BKvs, -100, 100},
    {BKvf, 0, 100}, {BKda, 0, 100}, {CVpa, 0, 100}, {CVcs, 0, 100}, {DEs1, 0, 100},
    {DEs2, 0, 100}, {DEs3, 0, 100},
    // Mask-area sliders move a background value by up to 100 % either way.
    {BEsi, -100, 100}, {BEpr, -100, 100}, {BEbt, -100, 100}, {BEbl, -100, 100},
    {BEco, -100, 100}, {BEcv, -100, 100}, {BEcu, -100, 100},
    // Dials in degrees: full circles and quarter dials.
    {PIsd, 0, 360}, {Drct, 0, 360}, {INcl, 0, 90}, {BEsd, 0, 90},
    // Lists: the values of their entries.
    {PTbp, 0, 3}, {BEbs, 0, 3}, {PTst, 0, 2}, {BEps, 0, 2},
};

// The mask model's text of one area's parameters: entry count, then per
// entry in key order the key, the value's token count and the value.
QString MaskAreaText(const ParameterMap& values) {
  // The count comes first so that a reader knows how many entries follow; an area without values
  // gives just "0".
  QStringList tokens{QString::number(values.size())};
  for (auto it = values.cbegin(); it != values.cend(); ++it) {
    const QString text = it.value().toString();
    // The token count is needed because a value may contain spaces itself: "Factory: Detail"
    // counts 2. Empty parts count too, so "RGB: 0 0 0 " with its trailing space counts 5, and an
    // empty value counts 1. BEse with the value "error" is written as "1111847781 1 error".
    tokens << QString::number(it.key()) << QString::number(text.split(QLatin1Char(' ')).size())
           << text;
  }
  return tokens.join(QLatin1Char(' '));
}

}  // namespace

QString FactoryPresetReference(const QString& presetName) {
  return QStringLiteral("Factory: ") + presetName;
}

QString RgbColorText(int red, int green, int blue) {
  // The trailing space is part of the text: 255, 248, 227 gives "RGB: 255 248 227 ". Anything that
  // compares or splits these strings has to expect it.
  return QStringLiteral("RGB: %1 %2 %3 ").arg(red).arg(green).arg(blue);
}

// These values serve twice: DefaultPaintingControlText writes them into the PBco default, and the
// schema rows for BEpr, BEsi, BEbt, BEbl, BEco and BEcv take their defaults from here. Changing
// one of those six changes both. BEse and BEbs have separate defaults in their rows, so a change
// here reaches only the PBco text.
ParameterMap DefaultMaskAreaParameters() {
  ParameterMap area;
  area.insert(BEse, QStringLiteral("error"));
  area.insert(BEbs, 0);
  area.insert(BEsi, -30);
  area.insert(BEpr, 80);
  area.insert(BEbt, 26);
  area.insert(BEbl, 0);
  area.insert(BEcv, 0);
  area.insert(BEco, 0);
  return area;
}

QString DefaultPaintingControlText() {
  // An added area gets every standard key it lacks as the double 0.
  static const int kStandardAreaKeys[] = {BEsi, BEcv, BEcu, BEco, BEsd,
                                          BEbt, BEpr, BEbs, BEbl, BEps};
  // The eight values set here lack BEcu, BEsd and BEps, so the loop adds three and the area ends
  // with 11 entries. The map sorts by key, which puts BEbl first, and the finished text begins "1
  // 0 11 1111843436 1 0". The added doubles print as plain 0, just like the integer zeros.
  ParameterMap area = DefaultMaskAreaParameters();
  for (int key : kStandardAreaKeys)
    if (!area.contains(key)) area.insert(key, 0.0);
  // One area, and it is the current one.
  return QStringLiteral("1 0 ") + MaskAreaText(area);
}

// The list is taken by value because binary_search needs it sorted and the caller's copy must keep
// its order. The result follows the ascending order of kMedia: excluding FiIM, FiIN and FiWA
// leaves FiCO, FiCP, FiOP, FiPA, FiPO, FiPS and FiST. Duplicates or codes that are not media do no
// harm, and an empty list returns all ten.
std::vector<int> MediaExcept(std::vector<int> excluded) {
  std::sort(excluded.begin(), excluded.end());
  std::vector<int> media;
  for (int m : Code::kMedia)
    if (!std::binary_search(excluded.begin(), excluded.end(), m)) media.push_back(m);
  return media;
}

// Calls AddParameter once per medium with the same definition, so the first call writes it and the
// later ones only extend the group sets. An empty media list registers nothing, not even the
// definition.
void RegisterParameterForMedia(FilterParameterTable& table, int key, int type,
                               const QVariant& defaultValue, const QString& displayName,
                               std::vector<int> media, bool storedInPresets) {
  for (int medium : media)
    table.AddParameter(key, type, defaultValue, displayName, medium, storedInPresets);
}

void RegisterDauberyParameters(FilterParameterTable& table) {
  // Built once up front so that the mask-area rows below read their defaults from the same values
  // that go into the PBco text.
  const ParameterMap area = DefaultMaskAreaParameters();
  const QString emptyStrokes = QStringLiteral("0");
  const QString factoryDefault = FactoryPresetReference(QStringLiteral("Default"));
  const auto all = Media::kAll;
  const auto only = Media::kOnly;
  const auto but = Media::kAllBut;

  // The row order becomes the table's registration order, so moving a row changes what
  // RegistrationOrder returns for a fresh table. A key should have one row: a second with a
  // different default or name would replace the first definition for every group.
  const SchemaRow rows[] = {
      {FiMO, "Filter Mode (artistic media)", kInt, FiOP, all, {}, true},
      {FOst, "Selection Strength", kInt, 10, all, {}, true},
      {FUsC, "Unsaved Changes", kBool, false, all, {}, false},
      {PBco, "Painting Control", kString, DefaultPaintingControlText(), all, {}, true},
      {PBm1, "Mask for layer", kString, QStringLiteral("0"), all, {}, true},
      {PBm2, "Mask for layer", kString, emptyStrokes, all, {}, true},
      {PBm3, "Mask for layer", kString, emptyStrokes, all, {}, true},
      {BEse, "Painting Control", kString, FactoryPresetReference(QStringLiteral("Detail")), all, {},
       true},
      {BEbs, "Brush Effect Brush Style", kInt, -20, but, {FiCP, FiPO, FiST}, true},
      {BEps, "Brush Effect Pen Style", kInt, 0, only, {FiST}, true},
      {BEpr, "Brush Effect Photorealism", kInt, area.value(BEpr), but, {FiCO}, true},
      {BEsi, "Brush Effect Size", kInt, area.value(BEsi), all, {}, true},
      {BEbt, "Brush Effect Brush Thickness", kInt, area.value(BEbt), but, {FiIM, FiIN, FiWA}, true},
      {BEbl, "Brush Effect Brush Length", kInt, area.value(BEbl), but, {FiCO, FiCP, FiST}, true},
      {BEsd, "Brush Effect Brush Direction", kInt, 0, only, {FiCP, FiIN, FiPS}, true},
      {BEcu, "Brush Effect Brush Curvature", kInt, 0, only, {FiCP, FiIM, FiPS, FiST}, true},
      {BEco, "Brush Effect Brush Coverage", kInt, area.value(BEco), but, {FiOP, FiPA}, true},
      {BEcv, "Brush Effect Variation", kInt, area.value(BEcv), but, {FiCO, FiIN, FiPS, FiST},
       true},
      {BEla, "", kBool, true, all, {}, false},
      {PTbp, "Brush Style", kInt, 0, but, {FiCP, FiPO, FiST}, true},
      {PTbs, "Brush Size", kInt, 25, all, {}, true},
      {PTet, "Photorealism Amount", kInt, 25, but, {FiST}, true},
      {PTth, "Paint Thickness", kInt, 50, but, {FiIN, FiST}, true},
      {PTco, "Coverage", kInt, 50, but, {FiCO, FiOP, FiPA, FiST}, true},
      {PTma, "Paint Stroke Length", kInt, 50, but, {FiCO, FiCP, FiST}, true},
      {PIsd, "Stroke Direction", kInt, 45, only, {FiCP, FiIN, FiPS}, true},
      {PTsc, "Stroke Curvature", kInt, 25, only, {FiCP, FiIM, FiPS}, true},
      {COcv, "Random Color Variation", kInt, 25, but, {FiCO, FiIN, FiPS, FiST}, true},
      {RndS, "Random Seed", kInt, 1, all, {}, true},
      {COsm, "Comics Mode", kInt, COcm, only, {FiCO}, true},
      {STtr, "Shading Amount", kInt, 20, only, {FiCO, FiST}, true},
      {COss, "Shading Scale", kInt, 20, only, {FiCO}, true},
      {STcl, "Posterization", kInt, 8, only, {FiCO, FiST}, true},
      {BEpe, "Pen Preset", kString, factoryDefault, only, {FiST}, true},
      {STsm, "Stylize Mode", kInt, STcm, only, {FiST}, true},
      {STnl, "Number of Lines", kInt, 70, only, {FiST}, true},
      {STpw, "Pen Width", kInt, 50, only, {FiST}, true},
      {STec, "Pen Color", kString, RgbColorText(0, 0, 0), only, {FiST}, true},
      {STss, "Pen Style Effect", kInt, 50, only, {FiST}, true},
      {STpa, "Line Flexibility", kInt, 50, only, {FiST}, true},
      {PTst, "Brush Style", kInt, 0, only, {FiST}, true},
      {PRco, "Color Preset", kString, factoryDefault, but, {FiIN, FiPS}, true},
      {CObb, "Brightness", kInt, 0, all, {}, true},
      {COsb, "Saturation", kInt, 15, but, {FiIN, FiPS}, true},
      {COcb, "Contrast", kInt, 15, all, {}, true},
      {COwa, "Color Temperature (cool/warm)", kInt, 0, but, {FiIN, FiPS}, true},
      {PRto, "Tone Preset", kString, factoryDefault, only, {FiIN, FiPS}, true},
      {PSau, "Automatic Color Conversion", kBool, true, only, {FiIN, FiPS}, true},
      {PSrc, "Red Channel Strength (%)", kInt, 80, only, {FiIN, FiPS}, true},
      {PSgc, "Green Channel Strength (%)", kInt, 45, only, {FiIN, FiPS}, true},
      {PSbc, "Blue Channel Strength (%)", kInt, 20, only, {FiIN, FiPS}, true},
      {PRca, "Canvas Preset", kString, factoryDefault, all, {}, true},
      {CVpa, "Canvas Thickness", kInt, 25, all, {}, true},
      {CVcs, "Canvas Zoom", kInt, 0, all, {}, true},
      {CVpt, "Canvas Texture", kInt, CVp1, all, {}, true},
      {CVct, "Canvas Color", kString, RgbColorText(255, 255, 255), all, {}, true},
      {CVpr, "Preserve Transparency", kBool, false, all, {}, true},
      {PRvi, "Vignette Preset", kString, FactoryPresetReference(QStringLiteral("None")), all, {},
       true},
      {BKva, "Vignette Opacity", kInt, 0, all, {}, true},
      {BKvs, "Vignette Size", kInt, 10, all, {}, true},
      {BKvf, "Vignette Feather", kInt, 75, all, {}, true},
      {BKda, "Vignette Distortion Amount", kInt, 10, all, {}, true},
      {BKvc, "Vignette Color", kString, RgbColorText(0, 0, 0), all, {}, true},
      {PRli, "Lighting Preset", kString, factoryDefault, all, {}, true},
      {Brgh, "Highlight Brightness", kInt, 40, all, {}, true},
      {Shrp, "Highlight Size", kInt, 30, all, {}, true},
      {Drct, "Direction", kInt, 135, all, {}, true},
      {INcl, "Inclination", kInt, 65, all, {}, true},
      {Clr_, "Highlight Color", kString, RgbColorText(255, 248, 227), all, {}, true},
      {DEc1, "Debug Checkbox", kBool, true, all, {}, false},
      {DEc2, "Debug Checkbox", kBool, true, all, {}, false},
      {DEc3, "Debug Checkbox", kBool, true, all, {}, false},
      {DEc4, "Debug Checkbox", kBool, true, all, {}, false},
      {DEs1, "Debug Slider", kInt, 0, all, {}, false},
      {DEs2, "Debug Slider", kInt, 0, all, {}, false},
      {DEs3, "Debug Slider", kInt, 0, all, {}, false},
  };

  for (const SchemaRow& row : rows) {
    const QString name = QString::fromLatin1(row.displayName);
    switch (row.media) {
      case Media::kAll:
        // One entry under FMAF covers all media, because IsPresetKeyForGroup looks there before it
        // looks at a medium's own keys. With stored false, as for FUsC, the exclusion lands under
        // FMAF as well and applies to every medium.
        table.AddParameter(row.key, row.type, row.defaultValue, name, FMAF, row.stored);
        break;
      case Media::kOnly:
        // PIsd lists FiCP, FiIN and FiPS, so it joins those three groups, and presets of another
        // medium refuse it.
        RegisterParameterForMedia(table, row.key, row.type, row.defaultValue, name, row.list,
                                  row.stored);
        break;
      case Media::kAllBut:
        // Exclusions are turned into the media that remain: PTet excludes FiST and joins the other
        // nine groups. No exclusion is recorded for FiST; its presets refuse the key because FiST
        // has a key set without it.
        RegisterParameterForMedia(table, row.key, row.type, row.defaultValue, name,
                                  MediaExcept(row.list), row.stored);
        break;
    }
  }
  // Ranges are kept apart from definitions and are not applied to the defaults registered above;
  // SetParameterRange stores only the two limits.
  for (const RangeRow& r : kRanges) table.SetParameterRange(r.key, r.minimum, r.maximum);
}

// Adds the settings that belong to no medium, under kNoGroup. IsPresetKeyForGroup consults that
// group after the medium's exclusions and FMAF, so the stored flag given here decides for keys
// registered nowhere else.
void RegisterBaseParameters(FilterParameterTable& table, int newLayerMode,
                            bool hasOutputIntensity) {
  auto add = [&table](int key, const char* name, int type, const QVariant& value, int group,
                      bool stored) {
    table.AddParameter(key, type, value, QString::fromLatin1(name), group, stored);
  };
  // Mode 0 leaves out both keys, so hasOutputIntensity has an effect only with a nonzero mode.
  // Intn goes under FMAF and is stored, while NLnl stays in the base group and is not.
  if (newLayerMode != 0) {
    add(NLnl, "Create New Layer", kInt, 1, kNoGroup, false);
    if (hasOutputIntensity)
      table.AddParameter(Intn, kInt, 100, QString(SettingsKeys::kOutputIntensityName), FMAF, true);
  }
  add(KWsf, "Suppress final rendering", kBool, false, kNoGroup, false);
  add(SEna, "Setting Name", kString, ProductConstants::FactoryDefaultText(), kNoGroup, false);
  add(SEca, "Setting Category", kString, ProductConstants::DefaultText(), kNoGroup, false);
  add(SEde, "Setting Description", kString, QStringLiteral(""), kNoGroup, false);
  // SEus and SEmo are the setting fields that presets store as parameters; the names, category and
  // descriptions around them are registered as not stored, so IsPresetKeyForGroup refuses those
  // for a medium such as FiOP.
  add(SEus, "Is a User Setting", kBool, false, kNoGroup, true);
  add(SEmo, "Setting has been modified", kBool, false, kNoGroup, true);
  // The same three keys that NewParameterMap starts with, here also as empty maps, so both kinds
  // of fresh set agree on them.
  add(SEls, "Multi-language Setting Name", kMap, QVariantMap(), kNoGroup, false);
  add(SElc, "Multi-language Category Name", kMap, QVariantMap(), kNoGroup, false);
  add(SEld, "Multi-language Description", kMap, QVariantMap(), kNoGroup, false);
  // RegisterDauberyParameters registers this key under FMAF with the same type, default and name.
  // After it, this call leaves the definition alone and only adds the key to group 0; if the two
  // ever differed, the one registered last would win for both groups.
  add(RndS, "Random Seed", kInt, 1, kNoGroup, true);
}

// Callers that arrive during the first run wait until it has finished, so none of them returns to
// a half-filled table. Later calls write nothing. Effect keys go in before base keys, which fixes
// their place in the registration order.
void EnsureRegistered() {
  static std::once_flag once;
  std::call_once(once, [] {
    FilterParameterTable& table = FilterParameterTable::Instance();
    RegisterDauberyParameters(table);
    RegisterBaseParameters(table, kDauberyNewLayerMode, kDauberyHasOutputIntensity);
  });
}

// Returns a map of its own with every registered key, including those that presets do not store.
// Registration has to come first, as FillDefaults on an empty table would leave the map empty.
ParameterMap DefaultParameters() {
  EnsureRegistered();
  ParameterMap map;
  FilterParameterTable::Instance().FillDefaults(map);
  return map;
}
