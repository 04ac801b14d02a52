/*
 * Ties one host adapter, one filter object and the map of current parameters together, and loads
 * presets into that map. CreateGeneralFilter builds the object, lets the filter initialise the
 * map, publishes the object for Instance and then installs three hooks that lower libraries call.
 * A preset arrives as a map or as a reference, which is resolved to a file inside the preset
 * folder before anything is merged into the current parameters. The host pointer behind the hooks
 * is guarded by a read-write lock; the parameter map has no lock of its own.
 */
#include "filter/general_filter.h"

#include <QFileInfo>
#include <QReadWriteLock>
#include <QStringList>
#include <algorithm>
#include <atomic>
#include <new>

#include "color/kw_color.h"
#include "filter/daubery_filter.h"
#include "host/host_adapter.h"
#include "masks/mask_layer_set.h"
#include "params/data_folders.h"
#include "params/filter_parameter_table.h"
#include "params/four_char_code.h"
#include "params/settings_keys.h"
#include "presets/preset_file.h"
#include "presets/preset_file_name.h"
#include "presets/preset_ref.h"

using namespace Code;

namespace {

std::atomic<GeneralFilter*> gGeneralFilter{nullptr};

// The host that colour conversions go to. Writers (creation, destruction)
// wait for conversions in flight, so the adapter is never used once the
// GeneralFilter that handed it over is gone.
QReadWriteLock& ConversionHostLock() {
  static QReadWriteLock lock;
  return lock;
}
IHostAdapter* gConversionHost = nullptr;

void SetConversionHost(IHostAdapter* host) {
  QWriteLocker lock(&ConversionHostLock());
  gConversionHost = host;
}

// Hooks for the preset references and the mask model, which sit below this
// library and cannot call it directly.
QString PresetFolderForReferences(bool userFolder) {
  return userFolder ? UserDataFolder() : FactoryDataFolder();
}

bool HostHasSelection() {
  // The lock is held across the host call, so the adapter cannot be withdrawn while HasSelection
  // runs. Without a host the answer is false.
  QReadLocker lock(&ConversionHostLock());
  return gConversionHost && gConversionHost->HasSelection();
}

// True when path lies inside folder once links are resolved.
bool ResolvesInside(const QString& path, const QString& folder) {
  const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
  const QString canonicalPath = QFileInfo(path).canonicalFilePath();
  // canonicalFilePath is empty for a path that does not exist, hence the two checks. The added
  // slash keeps a sibling out: with folder /d/Daubery, /d/Daubery2/x does not match, while
  // /d/Daubery/x does.
  return !canonicalFolder.isEmpty() && !canonicalPath.isEmpty() &&
         canonicalPath.startsWith(canonicalFolder + QLatin1Char('/'));
}

}  // namespace

GeneralFilter::GeneralFilter(IHostAdapter* hostAdapter) : QObject(nullptr), host_(hostAdapter) {}

GeneralFilter::~GeneralFilter() {
  GeneralFilter* self = this;
  // Clears the pointer if it still names this object; one that CreateGeneralFilter drops before
  // publishing leaves an earlier instance in place. A failed exchange writes the actual value into
  // its first argument, so it needs a local copy of this.
  gGeneralFilter.compare_exchange_strong(self, nullptr);
  QWriteLocker lock(&ConversionHostLock());
  if (gConversionHost == host_) gConversionHost = nullptr;
}

GeneralFilter* GeneralFilter::Instance() { return gGeneralFilter.load(); }

QString GeneralFilter::FilterSettingsFolder(const QString& baseFolder) {
  return ::FilterSettingsFolder(baseFolder);
}

QString GeneralFilter::FindPresetFile(const QString& dataFolder, const QString& category,
                                      const QString& name) const {
  if (dataFolder.isEmpty()) return QString();
  const QString presetFolder = dataFolder + QLatin1Char('/') + filter_->GetName();
  // Escaped, so neither text can add a folder level of its own.
  const QString fileName = MakePresetFileName(category, name);
  if (fileName.isEmpty()) return QString();
  QStringList candidates{presetFolder + QLatin1Char('/') + fileName};
  // The preset store files user presets by medium.
  for (int medium : Code::kMedia) {
    const QString modeFolder = filter_->GetModeName(medium);
    if (modeFolder != filter_->GetName())
      candidates << presetFolder + QLatin1Char('/') + modeFolder + QLatin1Char('/') + fileName;
  }
  // The first match wins, so a file directly in the preset folder hides one of the same name in a
  // medium's sub-folder. A candidate that links out of the preset folder is passed over and the
  // search goes on.
  for (const QString& candidate : candidates)
    if (QFileInfo(candidate).isFile() && ResolvesInside(candidate, presetFolder)) return candidate;
  return QString();
}

KWResult GeneralFilter::ResolvePresetReference(const ParameterMap& params, ParameterMap& resolved) {
  // All work goes into a copy, so a failed read leaves resolved as it was, and params and resolved
  // may be the same map.
  ParameterMap working = params;
  if (IsPresetReference(params)) {
    const bool user = GetBoolParameter(params, SEus);
    const QString path =
        FindPresetFile(user ? GetUserDataFolder() : GetDataFolder(),
                       GetStringParameter(params, SEca), GetStringParameter(params, SEna));
    if (path.isEmpty() || !ReadPresetFile(path, working)) return KWResult::kFailed;
    // Set after the read, so the flag tells which folder the file came from, whatever the file
    // itself says.
    working.insert(SEus, user);
  }
  resolved = working;
  return KWResult::kDone;
}

KWResult GeneralFilter::ApplySetting(const ParameterMap& params) {
  ParameterMap working;
  if (ResolvePresetReference(params, working) != KWResult::kDone) return KWResult::kFailed;

  // A const read: a map without FiMO must not gain an empty one.
  const int medium = GetIntParameter(working, FiMO);
  const FilterParameterTable& table = FilterParameterTable::Instance();
  for (auto it = working.cbegin(); it != working.cend(); ++it) {
    const int key = it.key();
    // A map parameter that arrives as text is decoded first, so current_ holds a real map and not
    // its text form.
    if (it.value().userType() == QMetaType::QString &&
        table.ParameterType(key) == kParameterTypeMap) {
      current_.insert(key, DecodeMapParameterText(it.value().toString()));
      continue;
    }
    current_.insert(key, it.value());
    // These four keys are also reported to the filter, after current_ has the new value. The
    // medium passed along is read from the incoming map, not from current_.
    switch (key) {
      case SEna:
        filter_->OnSettingNameChanged(GetStringParameter(working, key), medium);
        break;
      case SEca:
        filter_->OnSettingCategoryChanged(GetStringParameter(working, key), medium);
        break;
      case SEmo:
        filter_->OnSettingModifiedChanged(GetBoolParameter(working, key), medium);
        break;
      case SEus:
        filter_->OnUserSettingChanged(GetBoolParameter(working, key), medium);
        break;
      default:
        break;
    }
  }
  return KWResult::kDone;
}

QSize GeneralFilter::GetOutputSize() {
  const std::shared_ptr<Filter> filter = filter_;
  QSize input(0, 0);
  if (host_) {
    const Rect rect = host_->GetFilterRect();
    input = QSize(rect.Width(), rect.Height());
  }
  QSize output;
  filter->GetOutputSize(2, current_, input, output);
  return output;
}

KWResult GeneralFilter::LoadSetting(const ParameterMap& params) {
  const KWResult result = ApplySetting(params);
  if (result == KWResult::kDone) emit newSettingLoaded();
  return result;
}

KWResult GeneralFilter::LoadSettingByName(bool factory, const QString& category,
                                          const QString& name) {
  const QString path =
      FindPresetFile(factory ? GetDataFolder() : GetUserDataFolder(), category, name);
  if (path.isEmpty()) return KWResult::kFailed;
  ParameterMap map;
  if (!ReadPresetFile(path, map)) return KWResult::kFailed;
  ApplySetting(map);
  return KWResult::kDone;
}

KWResult GeneralFilter::GetPresetParameters(ParameterMap* out) {
  *out = current_;
  const FilterParameterTable& table = FilterParameterTable::Instance();
  const bool hasMedium = out->contains(FiMO);
  const int medium = GetIntParameter(*out, FiMO);
  for (auto it = out->begin(); it != out->end();) {
    // With a medium in the map, a key stays when it is stored for that medium's group; without
    // one, any preset key stays. Erasing works on the caller's copy, so current_ keeps everything.
    const bool stored =
        hasMedium ? table.IsPresetKeyForGroup(it.key(), medium) : table.IsPresetKey(it.key());
    it = stored ? std::next(it) : out->erase(it);
  }
  return KWResult::kDone;
}

KWResult GeneralFilter::ReadSettingFromText(ParameterMap* params, const QString& xmlText) {
  ReadPresetXmlText(xmlText, *params);
  return KWResult::kDone;
}

QString GeneralFilter::GetFilterTitle() { return ProductConstants::ProductIdentifier(); }

QString GeneralFilter::GetSettingsRecordTitle() {
  const char* title = filter_->GetSettingsRecordTitle();
  return title ? QString::fromLatin1(title) : QString();
}

QString GeneralFilter::GetCurrentSettingDisplayName() {
  return filter_->GetSettingDisplayNameDash(current_);
}

QString GeneralFilter::GetDataFolder() { return FactoryDataFolder(); }

QString GeneralFilter::GetUserDataFolder() { return UserDataFolder(); }

int GeneralFilter::GetNewLayerMode() {
  return filter_->GetNewLayerMode(GetIntParameter(current_, FiMO), current_);
}

IGeneralFilter* CreateGeneralFilter(IHostAdapter* hostAdapter, int kind) {
  std::unique_ptr<GeneralFilter> general(new (std::nothrow) GeneralFilter(hostAdapter));
  if (!general) return nullptr;
  general->filter_ = CreateFilter(kind);
  if (!general->filter_) return nullptr;
  general->filter_->InitParameterMap(general->current_);
  // Published only now that the filter and its parameters exist, so Instance does not hand out a
  // half-built object. An earlier return leaves the unique_ptr to delete the object.
  gGeneralFilter = general.get();
  SetConversionHost(hostAdapter);
  // The hooks come after the host they use. They stay installed after destruction, which is why
  // ForwardColorConversion and HostHasSelection handle a null host.
  ColorConversionFunction = &ForwardColorConversion;
  PresetRefFolderFunction = &PresetFolderForReferences;
  HostHasSelectionFunction = &HostHasSelection;
  return general.release();
}

void DestroyGeneralFilter(IGeneralFilter* generalFilter) {
  delete dynamic_cast<GeneralFilter*>(generalFilter);
}

std::shared_ptr<Filter> CreateFilter(int kind) {
  if (kind != 0) return nullptr;
  std::shared_ptr<Filter> filter = std::make_shared<Daubery>();
  filter->SetKind(kind);
  filter->RegisterParameters();
  return filter;
}

void ForwardColorConversion(int32_t sourceSpace, const int16_t in[4], int32_t targetSpace,
                            int16_t out[4]) {
  QReadLocker lock(&ConversionHostLock());
  if (!gConversionHost) {
    std::copy(in, in + 4, out);
    return;
  }
  HostColor source;
  std::copy(in, in + 4, source.components);
  HostColor target;
  gConversionHost->ConvertColor(sourceSpace, source, targetSpace, target);
  std::copy(target.components, target.components + 4, out);
}

namespace {

// The value types a map entry may name. The text comes from files, and any
// registered type could be named there, pointers and widgets included.
int MapEntryType(const QString& name) {
  static const struct {
    const char* name;
    int type;
  } kTypes[] = {
      {"bool", QMetaType::Bool},     {"int", QMetaType::Int},
      {"uint", QMetaType::UInt},     {"double", QMetaType::Double},
      {"QString", QMetaType::QString}, {"QColor", QMetaType::QColor},
  };
  for (const auto& t : kTypes)
    if (name == QLatin1String(t.name)) return t.type;
  return QMetaType::UnknownType;
}

}  // namespace

QVariantMap DecodeMapParameterText(const QString& text) {
  QVariantMap map;
  const QStringList items = text.split(QStringLiteral(" -=- "));
  // Three items make one entry. The text "a -=- int -=- 5 -=- b -=- bool" splits into five items:
  // the pass at 0 stores a as the number 5, and the pass at 3 would need item 5, so b is dropped.
  // Empty text gives one item and thus an empty map.
  for (int i = 0; i + 2 < items.size(); i += 3) {
    const int type = MapEntryType(items[i + 1]);
    QVariant value;
    if (type != QMetaType::UnknownType) {
      value = QVariant(items[i + 2]);
      value.convert(type);
    }
    map.insert(items[i], value);
  }
  return map;
}

bool IsPresetReference(const ParameterMap& params) {
  // A map that travelled or was made fresh carries the localisation
  // sub-maps; empty ones say nothing of the preset.
  int entries = params.size();
  // Example: SEca, SEus, SEna and FiMO with three empty sub-maps are 7 entries, less 3 is 4, so
  // this is a reference. With one sub-map filled the count is 5 and the map is taken as it stands.
  for (int key : {SEls, SElc, SEld}) {
    const auto found = params.constFind(key);
    if (found != params.cend() && found.value().userType() == QMetaType::QVariantMap &&
        found.value().toMap().isEmpty())
      --entries;
  }
  return entries == 4 && params.contains(SEca) && params.contains(SEus) && params.contains(SEna);
}
