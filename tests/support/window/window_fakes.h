// Fakes of the filter window's seams: the preview area, the preset browser
// and the thumbnail factory. Each records its calls by name, in order
// ("SetShowOriginal(true)", "ZoomFit", ...), into its own list and, when
// set, into a log shared with the other fakes, so a test can check the
// order across them. The busy flags stand for running renderers.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include "ui/window/preset_browser.h"
#include "ui/window/preview_area.h"
#include "ui/window/window_thumbnails.h"

class FakeCallRecorder {
 public:
  QStringList calls;
  // Not owned; also receives every call when set.
  QStringList* sharedLog = nullptr;

  int Count(const QString& call) const { return calls.count(call); }
  void Clear() { calls.clear(); }

 protected:
  void Record(const QString& call);
};

class FakePreviewArea : public IPreviewArea, public FakeCallRecorder {
 public:
  // The view widget answered to the window; not owned, may be null.
  QWidget* view = nullptr;
  // Either scene tile still renders.
  bool tileBusy = false;
  // The last SetShowOriginal.
  bool showingOriginal = false;

  void SetShowOriginal(bool on) override;
  void AbortRendering() override;
  void SpacePressed() override;
  void SpaceReleased() override;
  void ResetToImage() override;
  void ZoomFit() override;
  void ZoomOneToOne() override;
  bool AnyTileBusy() const override { return tileBusy; }
  void Repaint() override;
  QWidget* ViewWidget() const override { return view; }
  // The zoom controls, tools and split view: "SetZoomLevel(2)",
  // "UseHandDrag", "SetInPreviewControlsVisible(true)", "SetSplitMode(3)",
  // "SetBackgroundColor(#ffffff)".
  void SetZoomLevel(double zoom) override;
  void UseHandDrag() override;
  void UseZoomTool() override;
  void UseInPreviewTool() override;
  void UnsetViewportCursor() override;
  void SetInPreviewControlsVisible(bool visible) override;
  void SetSplitMode(SPLITMODE mode) override;
  void SetBackgroundColor(const QColor& color) override;
};

// A browser pane with the two requests a browser makes of its window; a
// test emits them.
class FakePresetBrowserPane : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;

 signals:
  void AddUndoStep();
  void LoadNeutralSetting();
};

class FakePresetBrowser : public IPresetBrowser, public FakeCallRecorder {
 public:
  QWidget* widget = nullptr;

  // "SelectSettingByName(<category>|<name>|<isUser>)".
  void SelectSettingByName(const QString& category, const QString& name, bool isUser) override;
  void ClearSelection() override;
  void SelectNextSetting() override;
  void SelectPreviousSetting() override;
  void ShowAllSettings() override;
  void RefreshThumbnails() override;
  void UpdateVisibleSettings() override;
  QWidget* Widget() const override { return widget; }
};

class FakeThumbnails : public IWindowThumbnails, public FakeCallRecorder {
 public:
  bool busy = false;
  // Raised by StopAll, cleared by Resume.
  bool stopped = false;

  bool IsBusy() const override { return busy; }
  void StopAll() override;
  void Resume() override;
  void NewImage() override;
};
