/*
 * Default answers for an effect, nearly all worked out from the parameter map the caller passes
 * in, not from the filter's own parameters_. The display-name methods all end in
 * GetSettingDisplayName, which asks the virtual category, name and modified getters, so overriding
 * one of those changes the composed titles too. InitParameterMap and StripParametersForMode read
 * the process-wide FilterParameterTable, so RegisterParameters must have filled it first.
 */
#include "filter/filter.h"

#include <QObject>
#include <algorithm>
#include <iterator>

#include "filter/general_filter.h"
#include "filter/preset_upgrade.h"
#include "params/filter_parameter_table.h"
#include "params/four_char_code.h"
#include "params/parameter_schema.h"
#include "params/settings_keys.h"
#include "params/ui_language.h"

using namespace Code;

namespace {

// The keys a setting always carries through a reduction to one medium.
constexpr int kSettingTextKeys[] = {SEca, SEde, SEmo, SEna, SEus};

// A language with no entry and an entry with empty text look the same here: both give an empty
// string and lead to the plain text under fallbackKey.
QString LocalizedText(const ParameterMap& params, int languageMapKey, int fallbackKey) {
  const QString text =
      GetVariantMapParameter(params, languageMapKey).value(UILanguage()).toString();
  return text.isEmpty() ? GetStringParameter(params, fallbackKey) : text;
}

}  // namespace

Filter::Filter() : parameters_(NewParameterMap()) {}

Filter::~Filter() = default;

void Filter::OnSettingCategoryChanged(const QString&, int) {}
void Filter::OnSettingNameChanged(const QString&, int) {}
void Filter::OnSettingModifiedChanged(bool, int) {}
void Filter::OnUserSettingChanged(bool, int) {}
void Filter::OnPresetCategoryStored(const QString&, int) {}
void Filter::OnPresetNameStored(const QString&, int) {}

QString Filter::GetLocalizedCategory(const ParameterMap& params, int) const {
  return LocalizedText(params, SElc, SEca);
}

QString Filter::GetLocalizedName(const ParameterMap& params, int) const {
  return LocalizedText(params, SEls, SEna);
}

bool Filter::IsModifiedSetting(const ParameterMap& params, int) const {
  return GetBoolParameter(params, SEmo);
}

bool Filter::IsUserSetting(const ParameterMap& params) const {
  return GetBoolParameter(params, SEus);
}

QString Filter::GetSettingDisplayName(const QString& separator, const ParameterMap& params) const {
  // A stored FiMO of -1 is treated like a missing one: the plain keys are read directly, bypassing
  // the virtual getters.
  const int mode = params.contains(FiMO) ? GetIntParameter(params, FiMO) : -1;
  QString namePart;
  bool modified = false;
  if (mode == -1) {
    namePart = GetStringParameter(params, SEna);
    modified = GetBoolParameter(params, SEmo);
  } else {
    namePart = GetLocalizedCategory(params, mode);
    // The separator is added only after a non-empty category: "Oil", "Soft" and "-" give "Oil -
    // Soft", while an empty category gives just "Soft".
    if (!namePart.isEmpty()) namePart += QLatin1Char(' ') + separator + QLatin1Char(' ');
    namePart += GetLocalizedName(params, mode);
    modified = IsModifiedSetting(params, mode);
  }
  // Tested before the product name is added, so an unnamed setting gives an empty string even when
  // it is flagged as modified.
  if (namePart.isEmpty()) return QString();
  QString text = ProductConstants::FullProductName() + QLatin1Char(' ') + separator +
                 QLatin1Char(' ') + namePart;
  if (modified) text += QObject::tr(" (modified)");
  return text;
}

QString Filter::GetCurrentSettingDisplayName(const QString& separator) const {
  const GeneralFilter* general = GeneralFilter::Instance();
  // With no GeneralFilter instance an empty map is used, which has no FiMO and so takes the -1
  // path.
  return GetSettingDisplayName(separator, general ? general->CurrentParameters() : ParameterMap());
}

int Filter::GetNewLayerMode(int, const ParameterMap&) const { return 0; }

void Filter::InitParameterMap(ParameterMap& map) const {
  FilterParameterTable::Instance().FillDefaults(map);
}

void Filter::GetRequiredInputRect(const Rect& outputRect, const Rect&, double, const ParameterMap&,
                                  Rect& inputRect) const {
  // Enough only when an output pixel depends on the input pixel at the same place; an effect that
  // reads neighbours has to override this and enlarge the rectangle.
  inputRect = outputRect;
}

void Filter::GetOutputSize(int, const ParameterMap&, const QSize& inputSize,
                           QSize& outputSize) const {
  outputSize = inputSize;
}

QString Filter::GetSettingDisplayNameDash(const ParameterMap& params) const {
  return GetSettingDisplayName(QStringLiteral("-"), params);
}

QString Filter::GetModeName(int) const { return GetName(); }

bool Filter::ReadSettingXml(const QString& xmlText, const QString&, ParameterMap* params,
                            QString* messages) const {
  return ReadPreviousVersionSettingXml(xmlText, params, messages);
}

bool Filter::ReadSettingXmlBase(const QString& xmlText, const QString& sourceName,
                                ParameterMap* params, QString* messages) const {
  // The qualified name switches off virtual dispatch. An unqualified call would reach the
  // override, and an override calling this method would then recurse without end.
  return Filter::ReadSettingXml(xmlText, sourceName, params, messages);
}

void Filter::UpgradeSetting(ParameterMap*, const QString&) const {}

QStringList Filter::GetFilterNames() const { return {GetName()}; }

void Filter::StripParametersForMode(ParameterMap& map) const {
  if (!map.contains(FiMO)) return;
  const int mode = GetIntParameter(map, FiMO);
  const FilterParameterTable& table = FilterParameterTable::Instance();
  ParameterMap kept = NewParameterMap();
  for (auto it = map.cbegin(); it != map.cend(); ++it) {
    const int key = it.key();
    const bool settingText = std::find(std::begin(kSettingTextKeys), std::end(kSettingTextKeys),
                                       key) != std::end(kSettingTextKeys);
    // FiMO is not among kSettingTextKeys, so it survives only if the table counts it as a preset
    // key for this medium.
    if (settingText || table.IsPresetKeyForGroup(key, mode)) kept.insert(key, it.value());
  }
  map = kept;
}

// The new-layer question is asked once, with mode 0 and a fresh map, so an override whose answer
// varies by medium or settings is registered by its answer for that case. The leading :: selects
// the free function; without it the name would resolve to this one-argument member.
void Filter::RegisterBaseParameters(FilterParameterTable& table) const {
  ::RegisterBaseParameters(table, GetNewLayerMode(0, NewParameterMap()), HasOutputIntensity());
}
