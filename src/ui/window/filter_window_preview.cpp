// The preview scene and view made and tied to the window: the redraw
// clock's passes, drops, zoom shortcuts and the background-colour menu.
#include <QAction>
#include <QActionGroup>
#include <QGraphicsItem>
#include <QKeySequence>
#include <QMenu>
#include <QShortcut>

#include "filter/general_filter.h"
#include "host/host_adapter.h"
#include "ui/preview/preview_renderer.h"
#include "ui/preview/preview_scene.h"
#include "ui/preview/preview_view.h"
#include "ui/window/filter_window.h"

namespace {

// The preview area as the window's other parts reach it, over the window's
// scene and view (both outlive it: they go with the window's widgets).
class ScenePreviewArea : public IPreviewArea {
 public:
  ScenePreviewArea(Preview* scene, PreviewView* view) : scene_(scene), view_(view) {}

  void SetShowOriginal(bool on) override { scene_->setShowOriginal(on); }
  void AbortRendering() override { scene_->abortRendering(); }
  void SpacePressed() override { view_->spacePressed(); }
  void SpaceReleased() override { view_->spaceReleased(); }
  void ResetToImage() override { view_->ResetToImage(); }
  void RefreshImageInfo() override { scene_->RefreshImageInfo(); }
  void ZoomFit() override { view_->ZoomFit(); }
  void ZoomOneToOne() override { view_->ZoomOneToOne(); }
  bool AnyTileBusy() const override { return scene_->AnyTileBusy(); }
  void Repaint() override {
    scene_->update();
    view_->viewport()->update();
  }
  QWidget* ViewWidget() const override { return view_; }

  double SceneZoom() const override { return scene_->Zoom(); }
  void SetZoomLevel(double zoom) override { view_->setZoomLevel(zoom); }
  void UseHandDrag() override { view_->useHandDrag(); }
  void UseZoomTool() override { view_->useZoomTool(); }
  void UseInPreviewTool() override { view_->useInPreviewTool(); }
  void UnsetViewportCursor() override { view_->viewport()->unsetCursor(); }
  // The in-preview controls are the scene's only items.
  void SetInPreviewControlsVisible(bool visible) override {
    for (QGraphicsItem* item : scene_->items())
      if (!item->parentItem()) item->setVisible(visible);
  }
  void SetSplitMode(SPLITMODE mode) override { scene_->setSplitMode(mode); }
  void SetBackgroundColor(const QColor& color) override { scene_->setBackgroundColor(color); }

 private:
  Preview* scene_;
  PreviewView* view_;
};

struct BackgroundChoice {
  const char* text;
  int grey[3];
};

const BackgroundChoice kBackgroundChoices[] = {
    {QT_TRANSLATE_NOOP("FilterWindow", "White Background"), {255, 255, 255}},
    {QT_TRANSLATE_NOOP("FilterWindow", "Light Gray Background"), {180, 180, 180}},
    {QT_TRANSLATE_NOOP("FilterWindow", "Medium Gray Background"), {140, 140, 140}},
    {QT_TRANSLATE_NOOP("FilterWindow", "Dark Gray Background"), {100, 100, 100}},
    {QT_TRANSLATE_NOOP("FilterWindow", "Black Background"), {0, 0, 0}},
};

}  // namespace

std::unique_ptr<PreviewRenderer> FilterWindow::CreatePreviewRenderer() { return nullptr; }

void FilterWindow::BuildPreviewArea() {
  GeneralFilter* filter = GeneralFilter::Instance();
  IHostAdapter* host = filter ? filter->GetHostAdapter() : nullptr;

  previewScene = new Preview(this, host, CreatePreviewRenderer());
  connect(this, &FilterWindow::FilterStep1, previewScene, &Preview::RunFilterStep1);
  connect(this, &FilterWindow::FilterStep2, previewScene, &Preview::RunFilterStep2);
  connect(this, &FilterWindow::rerunFilterComingSoon, previewScene, &Preview::abortRendering);
  connect(previewScene, &Preview::forcePipelineRerun, this, &FilterWindow::UpdateView);
  connect(previewScene, &Preview::PreviewProcessingDone, this, &FilterWindow::PreviewProcessingDone);

  // A child of the window until the layout takes it, so a window built
  // without its layout still frees it.
  previewView = new PreviewView(host, previewScene, this);
  previewView->setObjectName(QStringLiteral("PreviewView"));
  connect(previewView, &PreviewView::droppedData, this, &FilterWindow::urlsDropped);

  // Fit and 1:1 work from any window of the program.
  auto* fitShortcut = new QShortcut(QKeySequence(tr("CTRL+0"), QKeySequence::NativeText), this);
  fitShortcut->setContext(Qt::ApplicationShortcut);
  connect(fitShortcut, &QShortcut::activated, previewView, &PreviewView::ZoomFit);
  auto* oneToOneShortcut = new QShortcut(QKeySequence(tr("CTRL+ALT+0"), QKeySequence::NativeText), this);
  oneToOneShortcut->setContext(Qt::ApplicationShortcut);
  connect(oneToOneShortcut, &QShortcut::activated, previewView, &PreviewView::ZoomOneToOne);

  if (zoomInAction) connect(zoomInAction, &QAction::triggered, previewView, &PreviewView::ZoomIn);
  auto* equalsShortcut = new QShortcut(QKeySequence(Qt::CTRL + Qt::Key_Equal), this);
  connect(equalsShortcut, &QShortcut::activated, previewView, &PreviewView::ZoomIn);
  auto* zoomInShortcut = new QShortcut(QKeySequence(QKeySequence::ZoomIn), this);
  connect(zoomInShortcut, &QShortcut::activated, previewView, &PreviewView::ZoomIn);
  auto* zoomOutShortcut = new QShortcut(QKeySequence(QKeySequence::ZoomOut), this);
  connect(zoomOutShortcut, &QShortcut::activated, previewView, &PreviewView::ZoomOut);
  if (zoomOutAction) connect(zoomOutAction, &QAction::triggered, previewView, &PreviewView::ZoomOut);
  if (fitAction) connect(fitAction, &QAction::triggered, previewView, &PreviewView::ZoomFit);
  if (oneToOneAction) connect(oneToOneAction, &QAction::triggered, previewView, &PreviewView::ZoomOneToOne);

  connect(previewView, &PreviewView::ZoomWasSetToOneToOne, this, &FilterWindow::ZoomOneToOneInView);
  connect(previewView, &PreviewView::ZoomWasFit, this, &FilterWindow::ZoomFitInView);

  auto* escapeShortcut = new QShortcut(QKeySequence(QStringLiteral("Escape")), this);
  connect(escapeShortcut, &QShortcut::activated, this, &FilterWindow::OnCancel);
  auto* enterShortcut = new QShortcut(QKeySequence(QStringLiteral("Enter")), this);
  connect(enterShortcut, &QShortcut::activated, this, &FilterWindow::OnEnterKey);
  auto* returnShortcut = new QShortcut(QKeySequence(QStringLiteral("Return")), this);
  connect(returnShortcut, &QShortcut::activated, this, &FilterWindow::OnEnterKey);

  connect(previewView, &PreviewView::geometryChanged, this, &FilterWindow::TriggerRedraw);

  backgroundColorGroup = new QActionGroup(this);
  backgroundColorGroup->setExclusive(true);
  // The window owns the menu; the view only shows it.
  previewBackgroundMenu = new QMenu(this);
  const QString current = previewScene->BackgroundColor().name();
  for (const BackgroundChoice& choice : kBackgroundChoices) {
    auto* action = new QAction(tr(choice.text), this);
    const QString name = QColor(choice.grey[0], choice.grey[1], choice.grey[2]).name();
    action->setData(name);
    action->setCheckable(true);
    backgroundColorGroup->addAction(action);
    previewBackgroundMenu->addAction(action);
    // A colour chosen elsewhere ticks none.
    if (name == current) action->setChecked(true);
  }
  previewBackgroundMenu->addSection(tr("Zoom"));
  for (QAction* zoom : {fitAction, oneToOneAction, zoomInAction, zoomOutAction})
    if (zoom) previewBackgroundMenu->addAction(zoom);
  previewView->SetContextMenu(previewBackgroundMenu);
  connect(previewBackgroundMenu, &QMenu::triggered, this, &FilterWindow::changePreviewBackgroundColorFromAction);

  sceneViewArea_ = std::make_unique<ScenePreviewArea>(previewScene, previewView);
  SetPreviewArea(sceneViewArea_.get());
}
