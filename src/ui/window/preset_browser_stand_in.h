// The left pane's widget until the preset browser exists: an empty panel
// with the browser's interface and signals, so the window wires it as it
// will wire the browser.
#pragma once

#include <QWidget>

#include "ui/window/preset_browser.h"

class PresetBrowserStandIn : public QWidget, public IPresetBrowser {
  Q_OBJECT

 public:
  explicit PresetBrowserStandIn(QWidget* parent = nullptr);

  QWidget* Widget() const override { return const_cast<PresetBrowserStandIn*>(this); }

 signals:
  void AddUndoStep();
  void LoadNeutralSetting();
};
