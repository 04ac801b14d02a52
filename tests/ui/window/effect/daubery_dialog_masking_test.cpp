// The masking panel (the in-preview tool follows it, its tip once per
// process, the mask indicator, opening on its own) and the canvas switch
// (a user setting beside the parameters, the canvas group greyed and
// disabled, kept across windows and presets).
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QPainter>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/base/usage_maps.h"
#include "effect_window_fixture.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"
#include "params/settings_keys.h"
#include "presets/scripted_setting_details.h"
#include "presets/store/settings_manager.h"
#include "services/url_capture.h"
#include "ui/batch/notification_panel.h"
#include "ui/controls/roll_up_control.h"
#include "ui/masks/in_preview_paint_control.h"
#include "ui/presets/preset_groupbox.h"

namespace {

using namespace Code;

// These three numbers are compared with the window's toolMode. setHandDrag, setInPreviewTool and
// setZoomTool lead to 0, 1 and 2 in that order.
constexpr int kHand = 0;
constexpr int kInPreview = 1;
constexpr int kZoom = 2;

// The stored value is the reverse of CanvasEnabled: true under this path means the canvas is off.
// The test reads the path straight from QSettings, so renaming the key breaks it even if the
// window still works.
const QString kDisableCanvasPath = QStringLiteral("FilterDialog/Daubery/Disable Canvas");

class EffectWindowMaskingTest : public EffectWindowTest {
 protected:
  // The base fixture is set up first. The pending flag is a static member of the dialog, so
  // without this reset a test that used up the tip would decide what the next one sees.
  void SetUp() override {
    EffectWindowTest::SetUp();
    // A process shows the tip once; each test starts as a new process.
    TestDauberyDialog::maskingTipPending = true;
  }

  // Searches all descendants by exact button text, hidden ones included, and returns null when
  // there is none. Callers assert on the result before clicking.
  static QPushButton* LearnMore(QWidget* panel) {
    for (QPushButton* button : panel->findChildren<QPushButton*>())
      if (button->text() == QStringLiteral("Learn More")) return button;
    return nullptr;
  }
  // Matches the whole text of a label, whether it is visible or not. A caller that cares about
  // visibility has to check the panel's hidden state as well.
  static bool ShowsText(QWidget* panel, const QString& text) {
    for (QLabel* label : panel->findChildren<QLabel*>())
      if (label->text() == text) return true;
    return false;
  }
  // The title's indicator: the label of the title that carries a tooltip
  // or a picture.
  static QLabel* Indicator(KWRollUpControl* rollUp, const QString& toolTip) {
    // The first label with exactly this tooltip wins, so an empty text would pick any label
    // without one. Once the window clears the tooltip the label can't be found this way; tests
    // look it up while masks are present and keep the pointer.
    for (QLabel* label : rollUp->findChildren<QLabel*>())
      if (label->toolTip() == toolTip) return label;
    return nullptr;
  }
  static QToolButton* CanvasSwitch(TestDauberyDialog& window) {
    return window.canvasRollUp->findChild<QToolButton*>(QStringLiteral("RollUpOnOffButton"));
  }
  // The title is the button showing the panel's title; the arrow shares its name.
  static bool TitleGrey(KWRollUpControl* rollUp) {
    // Both header buttons answer to the same object name, so the text tells them apart. Grey is
    // read from the button's style sheet. A missing title is reported as a failure, because a
    // plain false would pass wherever an enabled title is expected.
    for (QToolButton* button : rollUp->findChildren<QToolButton*>(QStringLiteral("RollUpButton")))
      if (button->text() == QStringLiteral("Canvas"))
        return button->styleSheet().contains(QStringLiteral("color: gray"));
    ADD_FAILURE() << "no title";
    return false;
  }
  // A shown window with the in-preview tool chosen: the mask item in the
  // preview's scene, and mouse events sent to it as the scene sends them.
  struct MaskTool {
    TestDauberyDialog* window = nullptr;
    InPreviewPaintControl* mask = nullptr;
    QGraphicsItem* item = nullptr;
    QGraphicsScene* scene = nullptr;

    // One point serves as both item and scene position. The held argument is the state after the
    // event: a release passes no held buttons while the left button is still named as its cause.
    void Send(QEvent::Type type, QPointF at, Qt::MouseButtons held) const {
      QGraphicsSceneMouseEvent event(type);
      event.setPos(at);
      event.setScenePos(at);
      // Qt reports no causing button for a move; the buttons being dragged with appear in
      // buttons() alone.
      event.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
      event.setButtons(held);
      // Delivery goes directly to the item, with no hit test by the scene, so a test doesn't
      // depend on what else lies under the point.
      scene->sendEvent(item, &event);
    }
  };
  // Call under ASSERT_NO_FATAL_FAILURE; overlayOn also turns the mask overlay on.
  void ShowMaskTool(MaskTool& tool, bool overlayOn) {
    tool.window = &BuildShown();
    tool.window->setInPreviewTool();
    tool.mask = tool.window->maskPaintControl;
    tool.item = tool.mask->GraphicsItem();
    // A failed assertion leaves this helper but not the test that called it, and tool would stay
    // half filled. That is why callers wrap the call.
    ASSERT_NE(tool.item, nullptr);
    tool.scene = tool.item->scene();
    ASSERT_NE(tool.scene, nullptr);
    if (overlayOn) tool.mask->MaskOverlayChanged(true);
  }
  // Checks the preset group, its four listed controls and the title together, since the switch has
  // to move them as one. The title is grey exactly when the controls are disabled.
  void ExpectCanvasControlsEnabled(TestDauberyDialog& window, bool enabled) {
    EXPECT_EQ(window.canvasPresetGroup->isEnabled(), enabled);
    ASSERT_EQ(window.canvasControls.size(), 4);
    for (QWidget* control : window.canvasControls) EXPECT_EQ(control->isEnabled(), enabled);
    EXPECT_EQ(TitleGrey(window.canvasRollUp), !enabled);
  }
};

// Compared with a label's full text, so a change of a single character in the shown tip fails the
// test.
const QString kTip = QStringLiteral(
    "The masking tool allows you to add or remove detail from a specific section of the image. "
    "Paint an area with the tool and then adjust the level of detail in the Detail Masking panel.");

TEST_F(EffectWindowMaskingTest, ASavedOpenPanelSelectsTheInPreviewToolAndShowsTheMaskControl) {
  TestDauberyDialog& first = Build();
  EXPECT_FALSE(first.maskingRollUp->SavedOpenState());
  EXPECT_EQ(first.toolMode, kHand);
  EXPECT_FALSE(first.maskPaintControl->IsShownInPreview());
  // ShowHideChildren is a toggle. The panel was closed, so this call opens it and stores the open
  // state that the second window starts from.
  first.maskingRollUp->ShowHideChildren();

  TestDauberyDialog& second = Build();
  EXPECT_TRUE(second.maskingRollUp->SavedOpenState());
  EXPECT_EQ(second.toolMode, kInPreview);
  EXPECT_TRUE(second.maskPaintControl->IsShownInPreview());
}

TEST_F(EffectWindowMaskingTest, TheFirstOpeningInAProcessShowsTheTipWithLearnMoreOnce) {
  TestDauberyDialog& first = BuildShown();
  QWidget* panel = first.notificationPanel;
  ASSERT_NE(panel, nullptr);
  EXPECT_TRUE(panel->isHidden()) << "closed at the start: no tip";

  first.maskingRollUp->ShowHideChildren();
  EXPECT_FALSE(panel->isHidden());
  EXPECT_TRUE(ShowsText(panel, kTip));
  QPushButton* learnMore = LearnMore(panel);
  ASSERT_NE(learnMore, nullptr);
  EXPECT_FALSE(learnMore->isHidden());
  // The capture has to exist before the click, so that the address the button opens lands in it.
  UrlCapture capture;
  learnMore->click();
  // Asserted rather than expected, because first() on an empty list is not allowed.
  ASSERT_EQ(capture.Urls().size(), 1);
  EXPECT_EQ(capture.Urls().first().toString(),
            QStringLiteral("https://help.velquor.example/docs/daubery4/detail-masking"));

  // Closing and opening again, in this window or a new one, shows none.
  first.HideNotifyPanel();
  // The first toggle closes the panel and the second opens it again. A tip shown by that second
  // opening would make the notification panel visible.
  first.maskingRollUp->ShowHideChildren();
  first.maskingRollUp->ShowHideChildren();
  EXPECT_TRUE(panel->isHidden());
  TestDauberyDialog& second = BuildShown();
  // Shows that the second window really did start with its panel open. Without this, a hidden
  // notification panel could simply mean nothing had been opened.
  EXPECT_TRUE(second.maskingRollUp->SavedOpenState());
  EXPECT_TRUE(second.notificationPanel->isHidden());
}

TEST_F(EffectWindowMaskingTest, TheTipOfAWindowOpenedWithThePanelOpenLinksToTheHelpServer) {
  {
    // The inner block ends the QSettings object, which writes out pending changes at the latest
    // when it is destroyed, before any window is built.
    QSettings settings;
    settings.setValue(QStringLiteral("Help Server"), QStringLiteral("https://docs.example.org"));
  }
  // This window serves to store the open state. Its opening may use up the tip, so the flag is
  // raised again before the window under test is built.
  Build().maskingRollUp->ShowHideChildren();
  TestDauberyDialog::maskingTipPending = true;
  TestDauberyDialog& window = BuildShown();
  QPushButton* learnMore = LearnMore(window.notificationPanel);
  ASSERT_NE(learnMore, nullptr);
  UrlCapture capture;
  learnMore->click();
  ASSERT_EQ(capture.Urls().size(), 1);
  // The stored server replaces the start of the address, while the path after it stays the same as
  // with the default server.
  EXPECT_EQ(capture.Urls().first().toString(),
            QStringLiteral("https://docs.example.org/docs/daubery4/detail-masking"));
}

// Closing falls back to the hand when the in-preview tool is active and otherwise leaves the
// choice alone. For the zoom row, toolMode goes to 1 on opening, to 2 by setZoomTool, and is still
// 2 after closing.
TEST_F(EffectWindowMaskingTest, ClosingThePanelGivesUpOnlyTheInPreviewTool) {
  const struct {
    const char* name;
    int toolBeforeClosing;
    int toolAfter;
  } cases[] = {
      {"zoom", kZoom, kZoom},
      {"in-preview", kInPreview, kHand},
      {"hand", kHand, kHand},
  };
  // All rows share one window, and each has to end with the panel closed, because the next begins
  // with a toggle that is meant to open it.
  TestDauberyDialog& window = Build();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    window.maskingRollUp->ShowHideChildren();
    // Stops the test if the toggle went the wrong way; every later open or close in the loop would
    // be reversed.
    ASSERT_TRUE(window.maskingRollUp->SavedOpenState());
    EXPECT_EQ(window.toolMode, kInPreview) << "opening selects the in-preview tool";
    EXPECT_TRUE(window.maskPaintControl->IsShownInPreview());
    switch (c.toolBeforeClosing) {
      case kZoom: window.setZoomTool(); break;
      case kHand: window.setHandDrag(); break;
      default: window.setInPreviewTool(); break;
    }
    EXPECT_TRUE(window.maskingRollUp->SavedOpenState()) << "the tool leaves the panel open";
    window.maskingRollUp->ShowHideChildren();
    EXPECT_EQ(window.toolMode, c.toolAfter);
    // Holds for each row, including zoom and hand, where the mask control had no active tool to
    // lose.
    EXPECT_FALSE(window.maskPaintControl->IsShownInPreview());
  }
}

TEST_F(EffectWindowMaskingTest, ChoosingTheInPreviewToolOrPressingTheMaskOpensAClosedPanel) {
  TestDauberyDialog& window = Build();
  ASSERT_FALSE(window.maskingRollUp->SavedOpenState());
  window.setInPreviewTool();
  EXPECT_TRUE(window.maskingRollUp->SavedOpenState());
  EXPECT_TRUE(window.maskPaintControl->IsShownInPreview());

  // Closing also gives up the in-preview tool, so the mode found after the next signal was chosen
  // anew and isn't left over from before.
  window.maskingRollUp->ShowHideChildren();
  ASSERT_FALSE(window.maskingRollUp->SavedOpenState());
  // The signal is emitted from outside in place of a press on the mask; this checks the
  // connection, not the mouse handling.
  emit window.maskPaintControl->SwitchToLayerTab();
  EXPECT_TRUE(window.maskingRollUp->SavedOpenState());
  EXPECT_EQ(window.toolMode, kInPreview);

  // Switched off, the panel stays closed, and the choice is written.
  window.maskingRollUp->ShowHideChildren();
  window.SetActivateLayer(BEla, false);
  // A new QSettings object reads the stored key itself, so the check doesn't rest on the window's
  // own copy of the choice.
  EXPECT_EQ(QSettings().value(QStringLiteral("FilterDialog/ActivateLayerTab")), QVariant(false));
  window.setInPreviewTool();
  // With the layer tab switched off, choosing the tool no longer opens the panel, unlike the same
  // call at the start of this test.
  EXPECT_FALSE(window.maskingRollUp->SavedOpenState());
}

TEST_F(EffectWindowMaskingTest, TheIndicatorFollowsTheMasksAndACancelledRenderReachesThePreview) {
  TestDauberyDialog& window = Build();
  const QString toolTip = QStringLiteral(
      "One or more masks are present. Open the Detail Masking section to view and edit them.");
  // Nothing is painted here; the signal alone has to bring the indicator. The stroke test below
  // covers the way from painting to signal.
  emit window.maskPaintControl->MasksAddedOrRemoved(true);
  QLabel* indicator = Indicator(window.maskingRollUp, toolTip);
  ASSERT_NE(indicator, nullptr);
  EXPECT_FALSE(indicator->pixmap(Qt::ReturnByValue).isNull());

  emit window.maskPaintControl->MasksAddedOrRemoved(false);
  // Hiding the indicator clears both tooltip and picture but keeps the label, which is why the
  // pointer found earlier is still usable.
  EXPECT_TRUE(indicator->toolTip().isEmpty());
  EXPECT_TRUE(indicator->pixmap(Qt::ReturnByValue).isNull());

  QSignalSpy cancel(&window, &FilterWindow::rerunFilterComingSoon);
  emit window.maskPaintControl->CancelRender();
  EXPECT_EQ(cancel.count(), 1);
}

// Strokes painted on the preview item, one undo step each; the indicator
// comes with the first and goes with the reset.
TEST_F(EffectWindowMaskingTest, EachStrokeIsOneUndoStepAndTheIndicatorFollowsThem) {
  MaskTool tool;
  ASSERT_NO_FATAL_FAILURE(ShowMaskTool(tool, false));
  TestDauberyDialog& window = *tool.window;
  InPreviewPaintControl* mask = tool.mask;
  // A stroke is press, one move and release. The release is sent with no button held, as the end
  // of a real drag would be.
  const auto stroke = [&](QPointF from, QPointF to) {
    tool.Send(QEvent::GraphicsSceneMousePress, from, Qt::LeftButton);
    tool.Send(QEvent::GraphicsSceneMouseMove, to, Qt::LeftButton);
    tool.Send(QEvent::GraphicsSceneMouseRelease, to, Qt::NoButton);
  };
  const QString toolTip = QStringLiteral(
      "One or more masks are present. Open the Detail Masking section to view and edit them.");

  // Steps are counted from here, since building the window and choosing the tool may already have
  // added some. Two strokes must give exactly two more.
  const int steps = window.undoSteps.size();
  stroke({2, 4}, {22, 4});
  const QString first = GetStringParameter(Parameters(), PBm1);
  ASSERT_EQ(mask->MaskLayers().masks[0]->strokes.size(), 1u);
  QLabel* indicator = Indicator(window.maskingRollUp, toolTip);
  ASSERT_NE(indicator, nullptr);
  EXPECT_FALSE(indicator->pixmap(Qt::ReturnByValue).isNull());

  stroke({2, 12}, {22, 12});
  const QString both = GetStringParameter(Parameters(), PBm1);
  EXPECT_EQ(window.undoSteps.size(), steps + 2);
  EXPECT_NE(both, first);

  // Undo has to take back the stored parameter and the control's painted strokes together: the
  // PBm1 text returns to its one-stroke value and the stroke count to 1. Redo brings both back.
  window.Undo();
  EXPECT_EQ(GetStringParameter(Parameters(), PBm1), first);
  EXPECT_EQ(mask->MaskLayers().masks[0]->strokes.size(), 1u);
  window.Redo();
  EXPECT_EQ(GetStringParameter(Parameters(), PBm1), both);
  EXPECT_EQ(mask->MaskLayers().masks[0]->strokes.size(), 2u);

  mask->Reset();
  EXPECT_TRUE(indicator->pixmap(Qt::ReturnByValue).isNull());
  // After a reset the parameter holds the text "0", not an empty string.
  EXPECT_EQ(GetStringParameter(Parameters(), PBm1), QStringLiteral("0"));
}

// The painted areas saved as a user preset come back as the same overlay
// when that preset is loaded into the window.
TEST_F(EffectWindowMaskingTest, ALoadedUserPresetShowsTheOverlayItWasSavedWith) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  {
    QSettings store;
    // The user folder is redirected before the catalogue is built, so the preset file is written
    // to the temporary directory. The path check after saving confirms it.
    WriteSetting(store, SharedSettings::kUserFolder, folder.path());
  }
  MaskTool tool;
  ASSERT_NO_FATAL_FAILURE(ShowMaskTool(tool, true));
  InPreviewPaintControl* mask = tool.mask;
  // The overlay as the preview shows it: its buffers follow the view at paint.
  const auto overlay = [&] {
    // repaint() paints at once, whereas update() would wait for the event loop and leave the
    // buffers behind the view. The clock is moved on before the mask is updated, and copy() gives
    // the result pixels of its own, so later painting can't alter an image kept for comparison.
    for (QGraphicsView* view : tool.scene->views()) view->viewport()->repaint();
    clock_.Advance(2000);
    mask->UpdateCurrentMask();
    return mask->CurrentMaskBuffer().image.copy();
  };
  // The returned image is dropped; the call paints the view and updates the mask once before the
  // stroke begins.
  overlay();
  tool.Send(QEvent::GraphicsSceneMousePress, {2, 8}, Qt::LeftButton);
  tool.Send(QEvent::GraphicsSceneMouseMove, {12, 6}, Qt::LeftButton);
  tool.Send(QEvent::GraphicsSceneMouseMove, {22, 8}, Qt::LeftButton);
  tool.Send(QEvent::GraphicsSceneMouseRelease, {22, 8}, Qt::NoButton);
  ASSERT_EQ(mask->MaskLayers().masks[0]->strokes.size(), 1u);
  const QImage painted = overlay();
  ASSERT_FALSE(painted.isNull());
  // Counts pixels with some opacity. An overlay with none would let the final comparison pass
  // without any stroke having been shown.
  int covered = 0;
  for (int y = 0; y < painted.height(); ++y)
    for (int x = 0; x < painted.width(); ++x) covered += qAlpha(painted.pixel(x, y)) > 0;
  ASSERT_GT(covered, 0) << "the stroke shows";
  // These are the same four keys the mask control lists as its own. Their texts are kept now
  // because the reset further down changes the parameters.
  const QVector<int> keys{PBco, PBm1, PBm2, PBm3};
  QStringList saved;
  for (int key : keys) saved << GetStringParameter(Parameters(), key);

  ScriptedSettingDetails details;
  SettingsManager catalogue(SettingsManager::Start::kEmpty);
  // The preset is named "Masked" in the category "Mine". FindSetting below takes the two in the
  // opposite order, category first.
  details.AcceptNew(QStringLiteral("Masked"), QStringLiteral("Mine"), QString());
  catalogue.SaveCurrent();
  const QString key = catalogue.FindSetting(QStringLiteral("Mine"), QStringLiteral("Masked"), true);
  ASSERT_FALSE(key.isEmpty());
  ASSERT_TRUE(catalogue.SettingFilePath(key).startsWith(folder.path()));

  mask->Reset();
  ASSERT_TRUE(mask->MaskLayers().masks[0]->strokes.empty());
  // The overlay must differ after the reset; otherwise equality after loading would prove nothing
  // about the preset.
  ASSERT_NE(overlay(), painted);

  catalogue.LoadSetting(key, true);
  for (int i = 0; i < keys.size(); ++i)
    EXPECT_EQ(GetStringParameter(Parameters(), keys[i]), saved[i]) << i;
  EXPECT_EQ(mask->MaskLayers().masks[0]->strokes.size(), 1u);
  // Equal parameters are not enough: the loaded text has to be turned back into strokes that cover
  // the same pixels.
  EXPECT_EQ(overlay(), painted);
}

// While the original shows (Space held) the item draws nothing, presses
// and moves pass to the view, and the cursor is the open hand.
TEST_F(EffectWindowMaskingTest, WhileTheOriginalShowsTheMaskToolStandsAside) {
  MaskTool tool;
  ASSERT_NO_FATAL_FAILURE(ShowMaskTool(tool, true));
  InPreviewPaintControl* mask = tool.mask;
  QGraphicsItem* item = tool.item;
  // Paints the item alone onto a transparent image, so any pixel that isn't 0 was drawn by the
  // item. The preview picture and the view play no part.
  const auto drawn = [&] {
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    item->paint(&painter, nullptr, nullptr);
    painter.end();
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        if (image.pixel(x, y) != 0) return true;
    return false;
  };
  ASSERT_TRUE(drawn()) << "the brush cursor and the hint, with the original hidden";

  // The flag sits on the application, not on the window. The checks from here to its reset are
  // EXPECTs, which don't leave the test, so the flag is always put back.
  WindowTestApp().ShowingOriginal = true;
  EXPECT_FALSE(drawn());
  QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
  press.setPos(QPointF(12, 8));
  press.setButton(Qt::LeftButton);
  press.setButtons(Qt::LeftButton);
  // Accepted beforehand, so finding the event not accepted afterwards means that the item refused
  // it.
  press.accept();
  tool.scene->sendEvent(item, &press);
  EXPECT_FALSE(press.isAccepted());
  EXPECT_FALSE(mask->IsPainting());
  QGraphicsSceneHoverEvent hover(QEvent::GraphicsSceneHoverMove);
  hover.setPos(QPointF(12, 8));
  tool.scene->sendEvent(item, &hover);
  EXPECT_EQ(item->cursor().shape(), Qt::OpenHandCursor);
  WindowTestApp().ShowingOriginal = false;
  EXPECT_TRUE(mask->MaskLayers().masks[0]->strokes.empty());
}

TEST_F(EffectWindowMaskingTest, TheMaskItemIsInThePreviewOnlyWithTheInPreviewTool) {
  TestDauberyDialog& window = Build();
  QGraphicsItem* item = window.maskPaintControl->GraphicsItem();
  ASSERT_NE(item, nullptr);
  // The in-preview tool comes up twice, so the item must also return after having been hidden
  // once.
  const struct {
    const char* name;
    int tool;
    bool visible;
  } cases[] = {
      {"in-preview", kInPreview, true}, {"zoom", kZoom, false},
      {"in-preview again", kInPreview, true}, {"hand", kHand, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    switch (c.tool) {
      case kZoom: window.setZoomTool(); break;
      case kHand: window.setHandDrag(); break;
      default: window.setInPreviewTool(); break;
    }
    EXPECT_EQ(item->isVisible(), c.visible);
  }
}

TEST_F(EffectWindowMaskingTest, TheCanvasSwitchIsAUserSettingThatGreysTheCanvasGroup) {
  TestDauberyDialog& window = Build();
  QToolButton* toggle = CanvasSwitch(window);
  ASSERT_NE(toggle, nullptr);
  EXPECT_TRUE(toggle->isChecked());
  ExpectCanvasControlsEnabled(window, true);
  // SEmo is set to false so that a change by the switch would show. Together with the unchanged
  // number of undo steps it marks the switch as a setting outside the parameters.
  Parameters()[SEmo] = false;
  const int steps = window.undoSteps.size();

  // The switch starts on, so the first click turns it off and the second on again. The order of
  // this list has to match that.
  for (bool on : {false, true}) {
    SCOPED_TRACE(on);
    const int counted = UsageCounters().value(QStringLiteral("EnableCanvasToggled"));
    // Both flags are raised before every click, so finding them false afterwards is the work of
    // the click.
    window.quickPassEmitted = true;
    window.fullPassEmitted = true;
    toggle->click();
    EXPECT_EQ(toggle->isChecked(), on);
    EXPECT_EQ(QSettings().value(kDisableCanvasPath).toBool(), !on);
    EXPECT_EQ(DauberyDialog::CanvasEnabled(), on);
    ExpectCanvasControlsEnabled(window, on);
    EXPECT_EQ(UsageCounters().value(QStringLiteral("EnableCanvasToggled")), counted + 1);
    EXPECT_FALSE(window.quickPassEmitted) << "both passes re-armed";
    EXPECT_FALSE(window.fullPassEmitted);
    EXPECT_EQ(window.undoSteps.size(), steps);
    EXPECT_FALSE(GetBoolParameter(Parameters(), SEmo));
  }

  // The integer form: anything but 0 turns the canvas off.
  window.ClickedDisableCanvas(2);
  // Here 2 stands for any value other than 0; it is also what Qt::Checked amounts to. The argument
  // says "disable", so it runs against CanvasEnabled.
  EXPECT_FALSE(DauberyDialog::CanvasEnabled());
  window.ClickedDisableCanvas(0);
  EXPECT_TRUE(DauberyDialog::CanvasEnabled());
}

TEST_F(EffectWindowMaskingTest, ASwitchedOffCanvasStaysOffInANewWindowAndThroughAPreset) {
  CanvasSwitch(Build())->click();
  ASSERT_FALSE(DauberyDialog::CanvasEnabled());

  TestDauberyDialog& window = Build();
  EXPECT_FALSE(CanvasSwitch(window)->isChecked());
  ExpectCanvasControlsEnabled(window, false);

  // A copy of the current parameters with another texture and thickness: a preset that carries
  // canvas values of its own.
  ParameterMap preset = Parameters();
  preset[CVpt] = CVp1;
  preset[CVpa] = 80;
  general_->LoadSetting(preset);
  // The texture is loaded although the canvas is off. The values change underneath while the
  // switch and the disabled controls stay as they were.
  EXPECT_EQ(GetIntParameter(Parameters(), CVpt), CVp1);
  EXPECT_FALSE(DauberyDialog::CanvasEnabled());
  EXPECT_FALSE(CanvasSwitch(window)->isChecked());
  ExpectCanvasControlsEnabled(window, false);
}

}  // namespace
