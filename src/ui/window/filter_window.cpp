#include "ui/window/filter_window.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include "app/base/base_graphics_application.h"
#include "app/base/usage_maps.h"
#include "filter/filter.h"
#include "filter/general_filter.h"
#include "host/host_adapter.h"
#include "params/settings_keys.h"
#include "ui/batch/multiple_thumbnails_widget.h"
#include "ui/services/clock.h"
#include "ui/window/preset_browser.h"
#include "ui/window/preview_area.h"
#include "ui/window/window_dialogs.h"
#include "ui/window/window_thumbnails.h"

namespace {

constexpr int kRedrawTickMs = 10;
constexpr int kPlaceholderSize = 50;
constexpr int64_t kOneHourMs = 3600 * 1000;
constexpr int kAnalyticsRequestDelayMs = 200;

// Subclasses count too. qobject_cast turns a null object into null, so passing an absent focus
// widget gives false.
bool IsTextEntry(const QObject* object) {
  return qobject_cast<const QLineEdit*>(object) || qobject_cast<const QTextEdit*>(object);
}

bool IsNonEditableComboBox(const QObject* object) {
  const QComboBox* combo = qobject_cast<const QComboBox*>(object);
  return combo && !combo->isEditable();
}

bool IsComboOrSpinBox(const QObject* object) {
  return qobject_cast<const QComboBox*>(object) || qobject_cast<const QAbstractSpinBox*>(object);
}

bool IsWheelGuarded(const QObject* object) {
  return qobject_cast<const QComboBox*>(object) || qobject_cast<const QCheckBox*>(object) ||
         qobject_cast<const QToolButton*>(object) || qobject_cast<const QPushButton*>(object);
}

// A key the focused widget leaves unhandled travels up through its parents
// (and a spin box hands it to its own line edit); the filter sees it at each
// step, so only the delivery to the focused widget counts. Without a focused
// widget the key goes to the window alone.
bool IsFirstKeyDelivery(const QObject* watched) {
  const QWidget* focus = QApplication::focusWidget();
  return !focus || watched == focus;
}

bool IsOriginalKey(int key) { return key == Qt::Key_Space || key == Qt::Key_Backslash; }

void SetShowingOriginal(bool on) {
  if (BaseGraphicsApplication* application = BaseGraphicsApplication::Instance())
    application->ShowingOriginal = on;
}

bool IsShowingOriginal() {
  BaseGraphicsApplication* application = BaseGraphicsApplication::Instance();
  return application && application->ShowingOriginal;
}

}  // namespace

// BuildUI is not called from here because a virtual call in a constructor would not reach a
// subclass's override.
FilterWindow::FilterWindow(QWidget* parent)
    : IFilterWindow(parent,
                    BaseGraphicsApplication::Instance()
                        ? BaseGraphicsApplication::Instance()->MainWindowFlags()
                        : Qt::WindowFlags()),
      redrawTimer(std::make_unique<QTimer>()),
      redrawClock(ClockStopwatch()),
      noBrowser_(std::make_unique<IPresetBrowser>()),
      factoryThumbnails_(std::make_unique<FactoryWindowThumbnails>()),
      noDialogs_(std::make_unique<IWindowDialogs>()) {
  presetBrowser = noBrowser_.get();
  thumbnails = factoryThumbnails_.get();
  dialogs = noDialogs_.get();
  copiedSettings = NewParameterMap();

  tooltipsEnabled = ReadBoolSetting(QSettings(), SharedSettings::kTooltipsEnabled);

  setObjectName(QStringLiteral("FilterWindow"));
  setWindowIcon(BaseGraphicsApplication::ApplicationIcon());
  setAcceptDrops(true);

  if (GeneralFilter* filter = GeneralFilter::Instance()) {
    connect(filter, &GeneralFilter::newSettingLoaded, this, &FilterWindow::OnNewSettingLoaded);
    if (IHostAdapter* host = filter->GetHostAdapter())
      connect(host, &IHostAdapter::ImagePyramidDone, this, &FilterWindow::ForceReloadOfImages);
  }
  connect(redrawTimer.get(), &QTimer::timeout, this, &FilterWindow::RedrawTimerTimeout);

  quickPassEmitted = true;
  fullPassEmitted = true;
  SetPreviewDone(false);
  redrawTimer->start(kRedrawTickMs);

  // Installed on the application object, the filter also sees events of other windows and dialogs,
  // so eventFilter must stay cheap and test for this window where that matters.
  qApp->installEventFilter(this);

  placeholderImage = std::make_shared<Image<unsigned char>>(
      PixelFormat::RGB(), Rect(0, 0, kPlaceholderSize, kPlaceholderSize));
  placeholderImage->FillRect(Pixel<unsigned char>(PixelFormat::RGB()), placeholderImage->GetRect());

  quickPassDelay = 10;
  fullPassDelay = 500;
  // Starting an hour back keeps the 3 s rule from holding up the first switch: with the clock at
  // 5000 ms this stores -3595000, which is 3600000 ms ago.
  lastAutoSwitch = CurrentClock().ElapsedMs() - kOneHourMs;

  // The lambda reads dialogs when it runs, so a factory installed by SetDialogs before then is the
  // one that gets asked.
  CurrentClock().SingleShot(kAnalyticsRequestDelayMs, this,
                            [this] { RequestPermisionForAnalytics(); });
}

FilterWindow::~FilterWindow() {
  // Removed first, because deleting the browser and the members can still send events, and
  // eventFilter reads those members.
  if (QCoreApplication* application = QCoreApplication::instance())
    application->removeEventFilter(this);
  redrawTimer->stop();
  if (madeBrowser_) {
    SetPresetBrowser(nullptr);
    delete madeBrowser_;
    madeBrowser_ = nullptr;
  }
}

void FilterWindow::PrepareFilterWindow() {
  BuildUI();
  RestoreWindowState();
  UpdateWindowTitle();
  // The timer needs the event loop, so the images are not there yet when this method returns.
  QTimer::singleShot(0, this, &FilterWindow::updateImagesFromHost);
}

// The browser is borrowed. Whoever deletes it must first pass null here, or the next period or
// comma key would call into a dead object.
void FilterWindow::SetPresetBrowser(IPresetBrowser* browser) {
  presetBrowser = browser ? browser : noBrowser_.get();
}

void FilterWindow::SetThumbnails(IWindowThumbnails* source) {
  thumbnails = source ? source : factoryThumbnails_.get();
}

void FilterWindow::SetDialogs(IWindowDialogs* factory) {
  dialogs = factory ? factory : noDialogs_.get();
}

// ---- The application-wide key and event filter ---------------------------

bool FilterWindow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::ShortcutOverride && IsUndoOrRedoKeyInWindow(watched, event)) {
    // A text field would take Ctrl+Z as its own undo; the window's wins, so
    // one press is one step wherever the focus is.
    event->ignore();
    // Consumed but not accepted: Qt then goes on to run the matching QShortcut, whereas an
    // accepted override would come back to the field as an ordinary key press.
    return true;
  }
  // A repeated delivery skips both key branches and ends at the final return false, so the parent
  // widget still receives the key.
  if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) && !IsFirstKeyDelivery(watched)) {
    // Seen already: at the focused widget, or as the copy sent to the view.
  } else if (type == QEvent::KeyPress) {
    QKeyEvent* key = static_cast<QKeyEvent*>(event);
    const int code = key->key();
    if (key->isAutoRepeat()) {
      // Holding period steps one preset, not many. Repeats of other keys pass through to their
      // target.
      if ((IsOriginalKey(code) || code == Qt::Key_Comma || code == Qt::Key_Period) &&
          !IsTextEntry(watched))
        return true;
    } else {
      // Each fresh press first drops the original view, and Space or backslash turns it on again
      // below. Another key pressed while Space is held therefore brings the effect back, though
      // ShowingOriginal stays set until RestoreFromOriginal.
      if (showOriginalButton) showOriginalButton->setDown(false);
      if (previewArea) previewArea->SetShowOriginal(false);
      ManageinPreviewControlVisibility();

      // In a text field the letters z, a and h must arrive as text, so typing skips the shortcuts
      // below.
      const bool typing = IsTextEntry(watched) || IsTextEntry(QApplication::focusWidget());
      if (!typing || IsNonEditableComboBox(watched)) {
        const Qt::KeyboardModifiers modifiers = key->modifiers();
        // Compared for equality, so Ctrl+Shift+Z counts as neither plain nor ctrl.
        const bool plain = modifiers == Qt::NoModifier;
        const bool ctrl = modifiers == Qt::ControlModifier;
        QWidget* view = previewArea ? previewArea->ViewWidget() : nullptr;
        // Modifiers are not tested here. Consuming the key also keeps Space from clicking a
        // focused button.
        if (IsOriginalKey(code)) {
          if (previewArea) {
            previewArea->SetShowOriginal(true);
            ++UsageCounters()[QStringLiteral("OriginalPressed")];
          }
          ManageinPreviewControlVisibility();
          SetShowingOriginal(true);
          if (previewArea) previewArea->SpacePressed();
          return true;
        }
        if (code == Qt::Key_H && plain) return true;
        if (code == Qt::Key_Z && ctrl) {
          // The key still reaches its target after the undo. With the undo
          // shortcut the press never gets here inside the window, and
          // elsewhere it is not the window's.
          if (!undoShortcut) Undo();
        } else if (code == Qt::Key_Z && plain) {
          // Z flips between fit and a closer zoom: from fit it goes to 1:1 when zoomMode is 0,
          // otherwise to the zoom button's current action, and the next Z goes back to fit.
          // zoomIsFit is written after the calls, so the next press goes the other way whatever
          // they leave in it.
          if (zoomIsFit) {
            if (zoomMode == 0) {
              if (previewArea) previewArea->ZoomOneToOne();
              if (oneToOneAction) oneToOneAction->setChecked(true);
            } else if (zoomButton && zoomButton->defaultAction()) {
              zoomButton->defaultAction()->setChecked(true);
              newZoomChosen(zoomButton->defaultAction());
            }
            zoomIsFit = false;
          } else {
            if (previewArea) previewArea->ZoomFit();
            if (fitAction) fitAction->setChecked(true);
            zoomIsFit = true;
          }
          return true;
        }
        if (code == Qt::Key_A && plain) return true;
        // The focused widget still gets the key, as nothing is consumed. Forwarding re-enters this
        // filter, and with no focus widget the first-delivery test lets that copy through; watched
        // != view is then what stops endless forwarding.
        if ((code == Qt::Key_Control || code == Qt::Key_Alt) && view && watched != view)
          ForwardToView(event);
        // Combo and spin boxes keep period and comma, which may belong to a number being typed.
        if (code == Qt::Key_Period && !IsComboOrSpinBox(watched)) {
          presetBrowser->SelectNextSetting();
          return true;
        }
        if (code == Qt::Key_Comma && !IsComboOrSpinBox(watched)) {
          presetBrowser->SelectPreviousSetting();
          return true;
        }
        if (code == Qt::Key_A && ctrl && batchStrip) {
          batchStrip->SelectAll(true);
          return true;
        }
        if (code == Qt::Key_D && ctrl && batchStrip) {
          batchStrip->SelectCurrentOnly();
          return true;
        }
        // Neither copy nor paste consumes the key, so the focused widget can still act on it.
        // Pasting also needs the focus on the batch strip itself; before the first copy it passes
        // the map the constructor made.
        if (code == Qt::Key_C && ctrl) {
          if (GeneralFilter* filter = GeneralFilter::Instance())
            CopyParameterMap(filter->CurrentParameters(), copiedSettings);
        }
        if (code == Qt::Key_V && ctrl && batchStrip && batchStrip->hasFocus())
          PasteSettingsToSelection(copiedSettings);
        // Qt::Key_Enter is the keypad's key; the main one is Qt::Key_Return and is not touched
        // here. The focused widget is skipped, but since the event is ignored Qt offers it to the
        // parent, where the first-delivery test lets it pass.
        if (code == Qt::Key_Enter) {
          event->ignore();
          return true;
        }
      }
    }
  } else if (type == QEvent::KeyRelease && !IsTextEntry(watched)) {
    QKeyEvent* key = static_cast<QKeyEvent*>(event);
    const int code = key->key();
    if (IsOriginalKey(code)) {
      // A held key can produce auto-repeat releases, which are consumed without ending the
      // original view; only the real release restores it.
      if (!key->isAutoRepeat()) RestoreFromOriginal();
      return true;
    }
    QWidget* view = previewArea ? previewArea->ViewWidget() : nullptr;
    if ((code == Qt::Key_Control || code == Qt::Key_Alt) && view && watched != view)
      ForwardToView(event);
  }

  // The widget never sees the wheel, so scrolling across it cannot change its value. Ignoring the
  // event makes Qt offer it to the parent, which lets a surrounding scroll area move.
  if (type == QEvent::Wheel && IsWheelGuarded(watched)) {
    event->ignore();
    return true;
  }
  if (type == QEvent::ToolTip && !tooltipsEnabled) return true;
  // Once another program is active, the release of a held key no longer arrives here, and the
  // original view would stay on.
  if (type == QEvent::ApplicationDeactivate && IsShowingOriginal()) RestoreFromOriginal();
  return false;
}

// The caller tests for ShortcutOverride first, which Qt sends as a QKeyEvent, so the cast below
// holds.
bool FilterWindow::IsUndoOrRedoKeyInWindow(QObject* watched, QEvent* event) const {
  if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != this) return false;
  const auto* key = static_cast<QKeyEvent*>(event);
  // Compared as numbers: the filter sees every event and allocates nothing.
  const int pressed = key->key() | int(key->modifiers() & ~Qt::KeypadModifier);
  const auto matches = [pressed](const QShortcut* shortcut) {
    return shortcut && shortcut->key().count() == 1 && shortcut->key()[0] == pressed;
  };
  return matches(undoShortcut) || matches(redoShortcut);
}

// The counterpart of the Space branch in eventFilter: a step added there needs its reversal here.
void FilterWindow::RestoreFromOriginal() {
  SetShowingOriginal(false);
  if (previewArea) previewArea->SetShowOriginal(false);
  ManageinPreviewControlVisibility();
  if (previewArea) previewArea->SpaceReleased();
}

// The caller must have checked that previewArea and its view exist, as both calls in eventFilter
// do.
void FilterWindow::ForwardToView(QEvent* event) {
  // sendEvent delivers at once and marks the event as not spontaneous.
  QCoreApplication::sendEvent(previewArea->ViewWidget(), event);
}

// ---- Small operations and the defaults of the virtual table -------------

int FilterWindow::MaxSettingsPaneWidth() {
  QWidget* view = previewArea ? previewArea->ViewWidget() : nullptr;
  const int viewMinimum = view ? view->minimumWidth() : 0;
  // With a window of 1000, a right pane of 250 and a view minimum of 200 this gives 400. The
  // result is not clamped: at a width of 500 the same panes give -100.
  return width() - RightPaneWidth() - viewMinimum - 150;
}

bool FilterWindow::DefersInitialTool() { return false; }

void FilterWindow::OnNeutralSettingLoaded() { emit NeutralSettingLoaded(); }

QDialog* FilterWindow::CreatePreferencesDialog() { return dialogs->CreatePreferencesDialog(this); }

void FilterWindow::CopyParameterMap(const ParameterMap& from, ParameterMap& to) {
  if (!from.isSharedWith(to)) to = from;
}

void FilterWindow::BeforeFinalRender() {}

QSize FilterWindow::DefaultWindowSize() { return QSize(1000, 650); }

void FilterWindow::ConnectPresetSignals() {}

QString FilterWindow::InPreviewToolTip() {
  return tr("Switches to the Adjustment Tool; used to adjust the controls in the preview that "
            "are specific to this filter");
}

void FilterWindow::BuildControls() {}

bool FilterWindow::ShouldLoadLastUsed() {
  GeneralFilter* filter = GeneralFilter::Instance();
  IHostAdapter* host = filter ? filter->GetHostAdapter() : nullptr;
  // A missing filter or host counts as having no recorded parameters, so the answer is then true.
  return !(host && host->HasScriptParameters());
}

// Without a filter, out keeps what it held before the call.
void FilterWindow::GetCurrentParameters(ParameterMap& out) {
  if (GeneralFilter* filter = GeneralFilter::Instance())
    CopyParameterMap(filter->CurrentParameters(), out);
}

void FilterWindow::currentTabChanged() { ManageinPreviewControlVisibility(); }
void FilterWindow::ManageinPreviewModeButtonStates() {}
void FilterWindow::scanForImportedPartialPresets() {}

// ---- Reports ------------------------------------------------------------

void FilterWindow::RequestPermisionForAnalytics() { dialogs->RequestAnalyticsPermission(this); }
void FilterWindow::SendMachineSpecs() { dialogs->SendMachineSpecs(); }
