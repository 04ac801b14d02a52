// Daubery: the painting effect with its ten media, the one concrete filter.
//
// Supplies what Filter leaves open: the schema, the names of the filter and
// its media, one render pipeline per channel depth, and the groups of its
// component presets. Each object owns its pipelines; all share the one
// parameter registry.
#pragma once

#include <QList>

#include "filter/filter.h"

class Daubery : public Filter {
 public:
  Daubery();
  ~Daubery() override;

  bool IsFlag1() const override { return true; }
  // Every mode asks for a new layer of kind 4.
  int GetNewLayerMode(int mode, const ParameterMap& params) const override;
  // Empties the map first: the result holds exactly the registered keys.
  void InitParameterMap(ParameterMap& map) const override;
  // The whole picture, whatever the tile: grown by a million pixels.
  void GetRequiredInputRect(const Rect& outputRect, const Rect& imageBounds, double scale,
                            const ParameterMap& params, Rect& inputRect) const override;
  const char* GetSettingsRecordTitle() const override;
  // Once per process, whichever filter comes first.
  void RegisterParameters() override;
  QString GetName() const override;
  // "Paint" for FiOP and so on; the filter's name for anything else.
  QString GetModeName(int mode) const override;
  RenderPipeline<unsigned char>& GetPipeline8() override { return pipeline8_; }
  RenderPipeline<unsigned short>& GetPipeline16() override { return pipeline16_; }
  // The base reader, then the vignette colour takes the canvas colour.
  bool ReadSettingXml(const QString& xmlText, const QString& sourceName, ParameterMap* params,
                      QString* messages) const override;
  void UpgradeSetting(ParameterMap* params, const QString& sourceName) const override;
  QStringList GetPreviousVersionFolders(const QString& name) const override;
  QStringList GetFilterNames() const override;
  QStringList GetLayerNames() const override;
  bool PrefersInPreviewTool() const override { return true; }
  bool HasLayerPanels() const override { return true; }
  int GetModeCount() const override { return media_.size(); }

  // The ten medium codes, ascending.
  const QList<int>& Media() const { return media_; }

 private:
  DauberyRenderPipeline<unsigned char> pipeline8_;
  DauberyRenderPipeline<unsigned short> pipeline16_;
  QList<int> media_;
};
