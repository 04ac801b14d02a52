/*
 * Implements the painting filter's side of the Filter interface, mostly by returning constants or
 * by handing work to the schema and preset-upgrade helpers. The constructor passes this object to
 * both pipelines and builds the sorted list behind Media() and GetModeCount(). Mode names come
 * from a single table, from which the mask-effect group names are built as well.
 */
#include "filter/daubery_filter.h"

#include <algorithm>

#include "filter/preset_upgrade.h"
#include "params/four_char_code.h"
#include "params/parameter_schema.h"

using namespace Code;

namespace {

struct MediumName {
  int code;
  const char* modeName;
};

// Also the folder names of the media's presets.
constexpr MediumName kModeNames[] = {
    {FiCO, "Comics"},  {FiCP, "ColorPencil"}, {FiIM, "Impasto"},     {FiIN, "Ink"},
    {FiOP, "Paint"},   {FiPA, "Pastel"},      {FiPO, "Pointillism"}, {FiPS, "PencilSketch"},
    {FiST, "Stylize"}, {FiWA, "Watercolor"},
};

// Stands in for "everything": the rectangle it produces is not clipped to the picture here.
constexpr int kRequiredInputMargin = 1000000;

}  // namespace

// The pipelines are constructed before media_, so their constructors get a pointer to an object
// that is not complete yet and must not call into it.
Daubery::Daubery() : pipeline8_(this), pipeline16_(this) {
  for (int medium : Code::kMedia) media_.append(medium);
  // Media() promises ascending codes, so the result does not depend on the order of kMedia.
  std::sort(media_.begin(), media_.end());
}

Daubery::~Daubery() = default;

int Daubery::GetNewLayerMode(int, const ParameterMap&) const { return kDauberyNewLayerMode; }

void Daubery::InitParameterMap(ParameterMap& map) const {
  map.clear();
  Filter::InitParameterMap(map);
}

void Daubery::GetRequiredInputRect(const Rect& outputRect, const Rect&, double, const ParameterMap&,
                                   Rect& inputRect) const {
  inputRect = outputRect.Inflated(kRequiredInputMargin);
}

const char* Daubery::GetSettingsRecordTitle() const { return "Daubery 4 Velquor "; }

void Daubery::RegisterParameters() { EnsureRegistered(); }

QString Daubery::GetName() const { return QStringLiteral("Daubery"); }

QString Daubery::GetModeName(int mode) const {
  for (const MediumName& medium : kModeNames)
    if (medium.code == mode) return QString::fromLatin1(medium.modeName);
  return GetName();
}

bool Daubery::ReadSettingXml(const QString& xmlText, const QString& sourceName,
                             ParameterMap* params, QString* messages) const {
  // The result is kept while the colour step runs, so the caller still learns of a failed read.
  // The step comes second because the canvas colour it copies may have just been read; it also
  // runs when the read failed.
  const bool read = Filter::ReadSettingXml(xmlText, sourceName, params, messages);
  TakeVignetteColorFromCanvas(params);
  return read;
}

void Daubery::UpgradeSetting(ParameterMap* params, const QString&) const {
  MarkSettingUpgraded(params);
}

QStringList Daubery::GetPreviousVersionFolders(const QString& name) const {
  return PreviousVersionPresetFolders(name);
}

QStringList Daubery::GetFilterNames() const { return {GetName()}; }

// The "-LayerEffect" entries equal GetModeName plus that suffix, the same string
// FactoryPresetGroups builds. Renaming a medium in kModeNames therefore means renaming its entries
// here too.
QStringList Daubery::GetLayerNames() const {
  // The colour-pencil pair is the only one with "-LayerEffect" first.
  return {QStringLiteral("Canvas"),
          QStringLiteral("ColorPencil-LayerEffect"),
          QStringLiteral("ColorPencil-Background"),
          QStringLiteral("Colors"),
          QStringLiteral("Comics-Background"),
          QStringLiteral("Comics-LayerEffect"),
          QStringLiteral("Impasto-Background"),
          QStringLiteral("Impasto-LayerEffect"),
          QStringLiteral("Ink-Background"),
          QStringLiteral("Ink-LayerEffect"),
          QStringLiteral("Lighting"),
          QStringLiteral("Paint"),
          QStringLiteral("Paint-Background"),
          QStringLiteral("Paint-LayerEffect"),
          QStringLiteral("Pastel-Background"),
          QStringLiteral("Pastel-LayerEffect"),
          QStringLiteral("PencilSketch-Background"),
          QStringLiteral("PencilSketch-LayerEffect"),
          QStringLiteral("Pointillism-Background"),
          QStringLiteral("Pointillism-LayerEffect"),
          QStringLiteral("Stylize-Background"),
          QStringLiteral("Stylize-LayerEffect"),
          QStringLiteral("Stylize-Pen"),
          QStringLiteral("Tone"),
          QStringLiteral("Vignette"),
          QStringLiteral("Watercolor-Background"),
          QStringLiteral("Watercolor-LayerEffect")};
}
