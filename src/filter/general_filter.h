// GeneralFilter: the one front object through which the application, the
// windows, the preset store and the plug-in link reach the effect.
//
// It owns the process-wide filter object, holds the current parameters,
// knows the host adapter (not owned), loads presets into the current
// parameters and announces a loaded setting with newSettingLoaded. One
// per process, on the GUI thread, reached through GeneralFilter::Instance.
// Renderers on other threads make filters of their own with CreateFilter.
#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <QVariantMap>
#include <cstdint>
#include <memory>
#include <utility>

#include "filter/filter.h"
#include "image/kw_result.h"
#include "params/parameter_map.h"

class IHostAdapter;

class IGeneralFilter {
 public:
  virtual ~IGeneralFilter() = default;

  // ApplySetting, then newSettingLoaded when it succeeded.
  virtual KWResult LoadSetting(const ParameterMap& params) = 0;
  // The preset file of (category, name) in the factory or user preset
  // folder, directly under "Daubery/" or in a medium's sub-folder of it.
  // -1 when there is none or it cannot be read; emits nothing.
  virtual KWResult LoadSettingByName(bool factory, const QString& category,
                                     const QString& name) = 0;
  // The current parameters reduced to the keys presets store.
  virtual KWResult GetPresetParameters(ParameterMap* out) = 0;
  // The preset store's text reader; its answer is not reported.
  virtual KWResult ReadSettingFromText(ParameterMap* params, const QString& xmlText) = 0;
  // The preset folder name inside the data folders.
  virtual QString GetFilterTitle() = 0;
  virtual QString GetSettingsRecordTitle() = 0;
  virtual QString GetCurrentSettingDisplayName() = 0;
  // Empty when the factory data is not installed.
  virtual QString GetDataFolder() = 0;
  // Empty when it can be neither found nor created.
  virtual QString GetUserDataFolder() = 0;
  virtual bool IsFlag1() = 0;
  virtual bool IsFlag5() = 0;
  virtual bool IsFlag6() = 0;
  virtual bool IsFlag7() = 0;
  virtual std::pair<int, int> GetSizePair() = 0;
  virtual bool IsFlag3() = 0;
  virtual bool IsFlag2() = 0;
  // The filter's answer for the current medium and parameters.
  virtual int GetNewLayerMode() = 0;
};

class GeneralFilter : public QObject, public IGeneralFilter {
  Q_OBJECT

 public:
  ~GeneralFilter() override;

  // The process-wide object; null before CreateGeneralFilter and after
  // DestroyGeneralFilter.
  static GeneralFilter* Instance();

  std::shared_ptr<Filter> GetFilter() const { return filter_; }
  ParameterMap& CurrentParameters() { return current_; }
  const ParameterMap& CurrentParameters() const { return current_; }
  IHostAdapter* GetHostAdapter() const { return host_; }

  // Merges params into the current parameters; keys it lacks keep their
  // values. A preset reference (exactly four entries, among them SEca,
  // SEus and SEna) stands for its file, which is read first; -1 when that
  // file cannot be found inside the preset folder or cannot be read, and
  // nothing changes then.
  virtual KWResult ApplySetting(const ParameterMap& params);
  // The map a preset reference stands for: its file read over the
  // reference; any other map as it is. -1 as ApplySetting, resolved
  // untouched then.
  KWResult ResolvePresetReference(const ParameterMap& params, ParameterMap& resolved);
  // The host's filter rectangle as the filter maps it.
  virtual QSize GetOutputSize();

  // The product folder under baseFolder, created when missing; empty when
  // that fails (see data_folders.h).
  static QString FilterSettingsFolder(const QString& baseFolder);

  KWResult LoadSetting(const ParameterMap& params) override;
  KWResult LoadSettingByName(bool factory, const QString& category, const QString& name) override;
  KWResult GetPresetParameters(ParameterMap* out) override;
  KWResult ReadSettingFromText(ParameterMap* params, const QString& xmlText) override;
  QString GetFilterTitle() override;
  QString GetSettingsRecordTitle() override;
  QString GetCurrentSettingDisplayName() override;
  QString GetDataFolder() override;
  QString GetUserDataFolder() override;
  bool IsFlag1() override { return filter_->IsFlag1(); }
  bool IsFlag5() override { return filter_->IsFlag5(); }
  bool IsFlag6() override { return filter_->IsFlag6(); }
  bool IsFlag7() override { return filter_->IsFlag7(); }
  std::pair<int, int> GetSizePair() override { return filter_->GetSizePair(); }
  bool IsFlag3() override { return filter_->IsFlag3(); }
  bool IsFlag2() override { return filter_->IsFlag2(); }
  int GetNewLayerMode() override;

 signals:
  void newSettingLoaded();

 private:
  explicit GeneralFilter(IHostAdapter* hostAdapter);
  friend IGeneralFilter* CreateGeneralFilter(IHostAdapter* hostAdapter, int kind);

  // The file a preset reference or (category, name) names, looked up under
  // the given data folder's preset folder; empty when there is none inside it.
  QString FindPresetFile(const QString& dataFolder, const QString& category,
                         const QString& name) const;

  std::shared_ptr<Filter> filter_;
  ParameterMap current_;
  IHostAdapter* host_;
};

// Builds the process-wide GeneralFilter around hostAdapter (not owned) and
// points the colour-conversion hook at it. Null when it cannot be allocated.
IGeneralFilter* CreateGeneralFilter(IHostAdapter* hostAdapter, int kind);
void DestroyGeneralFilter(IGeneralFilter* generalFilter);

// A new filter of that kind (0, the painting filter, is the only one) with
// the registry filled. The registry is filled once per process; later
// filters never write it, so threads may read it meanwhile.
std::shared_ptr<Filter> CreateFilter(int kind);

// The function CreateGeneralFilter installs as the colour-conversion hook
// (ColorConversionFunction of color/kw_color.h): asks the GeneralFilter's
// host adapter. Once the GeneralFilter is gone it copies the components
// unchanged. Any thread.
void ForwardColorConversion(int32_t sourceSpace, const int16_t in[4], int32_t targetSpace,
                            int16_t out[4]);

// The text form of a map parameter: items joined by " -=- ", read in groups
// of key, QVariant type name, value. The type is one of bool, int, uint,
// double, QString and QColor (QColor only where the GUI library is loaded);
// any other name gives an invalid value. A later key wins; a trailing
// incomplete group is ignored.
QVariantMap DecodeMapParameterText(const QString& text);

// Exactly four entries, among them SEca, SEus and SEna, not counting empty
// localisation sub-maps (SEls, SElc, SEld).
bool IsPresetReference(const ParameterMap& params);
