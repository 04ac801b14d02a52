// Filter: the abstract base of an effect.
//
// Fixes the questions the rest of the program asks an effect: its names and
// the names of its modes (media), its schema and default parameters, how a
// setting's name and category read in the user's language, which keys a
// medium's presets keep, what input an output rectangle needs, which
// pipeline serves each channel depth, and how presets of the previous major
// version are read. Filters are made only by CreateFilter (general_filter.h)
// and held by shared pointers; each render thread uses a filter of its own.
//
// Modes are medium codes, or -1 when none is known. Parameter maps are read
// tolerantly (parameter_map.h). QtCore only.
#pragma once

#include <QSize>
#include <QString>
#include <QStringList>
#include <utility>

#include "image/rect.h"
#include "params/parameter_map.h"
#include "render/pipeline/render_pipeline.h"
#include "render/pipeline/rendered_filter.h"

class FilterParameterTable;

class Filter : public RenderedFilter {
 public:
  // Own parameters start as NewParameterMap().
  Filter();
  ~Filter() override;

  Filter(const Filter&) = delete;
  Filter& operator=(const Filter&) = delete;

  // Capability flags nothing in the program consults yet; kept with their
  // answers so that forwarders and future callers agree.
  virtual bool IsFlag1() const { return false; }
  virtual bool IsFlag2() const { return false; }
  virtual bool IsFlag3() const { return false; }
  virtual bool IsFlag4() const { return false; }
  virtual bool IsFlag5() const { return false; }
  virtual bool IsFlag6() const { return true; }
  virtual bool IsFlag7() const { return true; }
  virtual bool IsFlag8() const { return true; }
  virtual bool IsFlag9() const { return false; }
  virtual bool IsFlag10() const { return false; }

  // Not the live parameters: those are the GeneralFilter's.
  ParameterMap& GetParameterMap() override { return parameters_; }

  // Hooks called when a setting's texts or flags change; empty here.
  virtual void OnSettingCategoryChanged(const QString& category, int mode);
  virtual void OnSettingNameChanged(const QString& name, int mode);
  virtual void OnSettingModifiedChanged(bool modified, int mode);
  virtual void OnUserSettingChanged(bool user, int mode);
  // The preset store calls these after saving or editing a user preset.
  virtual void OnPresetCategoryStored(const QString& category, int mode);
  virtual void OnPresetNameStored(const QString& name, int mode);

  // SElc / SEls entry of the UI language, else SEca / SEna.
  virtual QString GetLocalizedCategory(const ParameterMap& params, int mode) const;
  virtual QString GetLocalizedName(const ParameterMap& params, int mode) const;
  virtual bool IsModifiedSetting(const ParameterMap& params, int mode) const;
  virtual bool IsUserSetting(const ParameterMap& params) const;
  // "Daubery 4 <sep> <category> <sep> <name>" plus " (modified)"; without
  // FiMO only SEna is used; empty when there is no name part.
  virtual QString GetSettingDisplayName(const QString& separator, const ParameterMap& params) const;
  // The same over the process-wide GeneralFilter's current parameters.
  virtual QString GetCurrentSettingDisplayName(const QString& separator) const;

  virtual bool IsFlag11() const { return true; }
  // 3 fits the image to the view; 0, 1 and 2 show it at one-to-one.
  virtual int GetInitialPreviewZoom() const { return 3; }
  // Not 0: the base registration adds the new-layer parameter NLnl.
  virtual int GetNewLayerMode(int mode, const ParameterMap& params) const;
  // True (with a new-layer mode): the base registration adds Intn.
  virtual bool HasOutputIntensity() const { return false; }
  virtual std::pair<int, int> GetSizePair() const { return {0, 0}; }
  virtual bool AllowsCmykColors() const { return true; }

  // Every registered default into map, in ascending key order; entries of
  // unregistered keys stay.
  virtual void InitParameterMap(ParameterMap& map) const;
  void GetRequiredInputRect(const Rect& outputRect, const Rect& imageBounds, double scale,
                            const ParameterMap& params, Rect& inputRect) const override;
  virtual bool PreviewCoversFilterRectOnly() const { return false; }
  void GetOutputSize(int purpose, const ParameterMap& params, const QSize& inputSize,
                     QSize& outputSize) const override;
  // Latin-1; may be null.
  virtual const char* GetSettingsRecordTitle() const = 0;
  virtual QString GetSettingDisplayNameDash(const ParameterMap& params) const;

  // Fills the process-wide registry with this filter's schema.
  virtual void RegisterParameters() = 0;
  // The internal name: preset folder, settings sub-group, preset "filter".
  QString GetName() const override = 0;
  // The folder name of a medium; GetName() here.
  virtual QString GetModeName(int mode) const;
  RenderPipeline<unsigned char>& GetPipeline8() override = 0;
  RenderPipeline<unsigned short>& GetPipeline16() override = 0;

  // Previous-major-version readers (preset_upgrade.h). params must hold
  // every key the text may set, as InitParameterMap leaves it.
  virtual bool ReadSettingXml(const QString& xmlText, const QString& sourceName,
                              ParameterMap* params, QString* messages) const;
  // Always this class's reader, never an override: component presets.
  bool ReadSettingXmlBase(const QString& xmlText, const QString& sourceName, ParameterMap* params,
                          QString* messages) const;
  virtual void UpgradeSetting(ParameterMap* params, const QString& sourceName) const;
  // Where the previous major version kept the user presets of name.
  virtual QStringList GetPreviousVersionFolders(const QString& name) const = 0;
  virtual QStringList GetFilterNames() const;
  // Component-preset groups.
  virtual QStringList GetLayerNames() const { return {}; }

  virtual bool PrefersInPreviewTool() const { return false; }
  // The window offers the in-preview tool for the mask-layer panels.
  virtual bool HasLayerPanels() const { return false; }
  virtual int GetModeCount() const = 0;
  virtual QString GetExtraText() const { return {}; }
  // Reduces map to the keys its medium's presets keep, plus the setting's
  // category, description, name and modified and user flags. A map
  // without FiMO stays as it is.
  virtual void StripParametersForMode(ParameterMap& map) const;

  // The keys every filter has, with this filter's answers to the
  // new-layer and output-intensity questions.
  void RegisterBaseParameters(FilterParameterTable& table) const;

  int Kind() const { return kind_; }
  void SetKind(int kind) { kind_ = kind; }

 private:
  ParameterMap parameters_;
  int kind_ = 0;
};
