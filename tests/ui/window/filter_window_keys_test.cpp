// The filter window's application-wide key and event filter: what it takes
// from the focused widget, what it lets through, and what it does with the
// preview, the preset browser and the batch strip.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <functional>
#include <memory>

#include "app/base/usage_maps.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "image/image.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "ui/batch/multiple_thumbnails_widget.h"
#include "window/test_filter_window.h"
#include "window/window_test_application.h"

namespace {

// Counts the events of one kind that reach a widget past the application's
// filters.
class EventProbe : public QObject {
 public:
  // Qt runs filters installed on the application object before those installed on the receiver, so
  // a count still at zero means the event was consumed before it came here. The probe has no
  // parent; as a local it drops out of the target's filter list when it is destroyed.
  EventProbe(QObject* target, QEvent::Type type) : type_(type) { target->installEventFilter(this); }
  int seen = 0;

  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == type_) ++seen;
    // False lets the event go on to the widget, so a line edit still types its character and a
    // slider still moves while being watched.
    return false;
  }

 private:
  QEvent::Type type_;
};

// The window with the paste it was asked for recorded.
class PasteRecordingWindow : public TestFilterWindow {
 public:
  QList<ParameterMap> pastes;
  // The maps are stored by value, so a later change to the source leaves the recorded pastes as
  // they were.
  void PasteSettingsToSelection(const ParameterMap& source) override { pastes << source; }
};

// A new value needs a case in both TargetName and Widget. Without one, Widget returns null and Key
// would call setFocus through it.
enum class Target { kPlain, kLineEdit, kComboBox, kEditableComboBox, kSpinBox, kStrip };

const char* TargetName(Target target) {
  switch (target) {
    case Target::kPlain: return "plain widget";
    case Target::kLineEdit: return "line edit";
    case Target::kComboBox: return "combo box";
    case Target::kEditableComboBox: return "editable combo box";
    case Target::kSpinBox: return "spin box";
    case Target::kStrip: return "batch strip";
  }
  return "";
}

// The general filter is created before the window and destroyed after it. The child widgets belong
// to the form, so the raw pointers to them are good until the form is reset in TearDown.
class FilterWindowKeysTest : public ::testing::Test {
 protected:
  // The application object has to exist before the first QWidget is constructed, so it is made
  // ahead of every SetUp.
  static void SetUpTestSuite() { WindowTestApp(); }

  void SetUp() override {
    general_ = CreateGeneralFilter(&host_, 0);
    window_ = std::make_unique<PasteRecordingWindow>();
    // The counter and the flag below live outside the fixture and would carry over from the test
    // before. Once the entry is removed, reading it gives 0.
    UsageCounters().remove(QStringLiteral("OriginalPressed"));
    WindowTestApp().ShowingOriginal = false;

    form_ = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(form_.get());
    plain_ = new QWidget;
    plain_->setFocusPolicy(Qt::StrongFocus);
    lineEdit_ = new QLineEdit;
    combo_ = new QComboBox;
    // With three entries, index 1 has a neighbour on both sides, so a wheel step in either
    // direction would show as a changed index.
    combo_->addItems({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")});
    editableCombo_ = new QComboBox;
    editableCombo_->setEditable(true);
    spinBox_ = new QSpinBox;
    strip_ = new MultipleThumbnailsWidget(nullptr, 75, 0.0f, 1, false, 0, false);
    Image<unsigned char> picture(PixelFormat::RGB(), Rect(0, 0, 40, 30));
    picture.FillRect(Pixel<unsigned char>(PixelFormat::RGB()), picture.GetRect());
    // Row r holds id 10 + r, so rows 0, 1 and 2 are ids 10, 11 and 12. The selection test counts
    // on row 1 being id 11.
    for (int id = 10; id < 13; ++id)
      strip_->AddImage(id, picture, QStringLiteral("photo-%1.jpg").arg(id), QString());
    // A braced list in a range loop needs one element type, hence the casts to QWidget. Adding a
    // widget to the layout makes it a child of the form, which then deletes it.
    for (QWidget* widget : {plain_, static_cast<QWidget*>(lineEdit_), static_cast<QWidget*>(combo_),
                            static_cast<QWidget*>(editableCombo_), static_cast<QWidget*>(spinBox_),
                            static_cast<QWidget*>(strip_)})
      layout->addWidget(widget);
    form_->show();
    form_->activateWindow();
    // setFocus gives real keyboard focus only inside the active window, so the tests can't start
    // before the form is active. If the two seconds run out, the test body is skipped, but
    // TearDown still runs.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form_.get(), 2000));
  }

  void TearDown() override {
    form_.reset();
    // One test has already dropped this window itself; resetting an empty pointer does nothing.
    window_.reset();
    WindowTestApp().ShowingOriginal = false;
    DestroyGeneralFilter(general_);
  }

  QWidget* Widget(Target target) const {
    switch (target) {
      case Target::kPlain: return plain_;
      case Target::kLineEdit: return lineEdit_;
      case Target::kComboBox: return combo_;
      case Target::kEditableComboBox: return editableCombo_;
      case Target::kSpinBox: return spinBox_;
      case Target::kStrip: return strip_;
    }
    return nullptr;
  }

  // Focuses the widget and sends it the key as the keyboard would.
  static void Key(QWidget* target, QEvent::Type type, int key,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier, bool autoRepeat = false) {
    // sendEvent delivers to the widget it is given, whatever has the focus. Setting the focus
    // first makes the two agree, as they do for a typed key.
    target->setFocus();
    // A line edit inserts the event's text, not its key code. Space carries " " and can be typed;
    // other keys, such as Key_X, arrive with empty text and leave the edit unchanged.
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : QString();
    QKeyEvent event(type, key, modifiers, text, autoRepeat);
    // The delivery is synchronous and passes through the application's filters, so the outcome can
    // be checked as soon as this returns, and the event can live on the stack.
    QApplication::sendEvent(target, &event);
  }
  static void Press(QWidget* target, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                    bool autoRepeat = false) {
    Key(target, QEvent::KeyPress, key, modifiers, autoRepeat);
  }
  static void Release(QWidget* target, int key, bool autoRepeat = false) {
    Key(target, QEvent::KeyRelease, key, Qt::NoModifier, autoRepeat);
  }

  // The fake's zoom calls; every key press also turns the original off.
  QStringList ZoomCalls() const {
    // The match is by substring, so "SetZoomLevel(2)" is kept along with "ZoomFit", while
    // "SetShowOriginal(false)" is dropped.
    return window_->previewFake.calls.filter(QStringLiteral("Zoom"));
  }

  int OriginalPressed() const { return UsageCounters().value(QStringLiteral("OriginalPressed")); }
  bool ShowingOriginal() const { return WindowTestApp().ShowingOriginal; }

  // Members are destroyed in reverse order, so the sandbox and the clock outlast the host, and the
  // host outlasts the general filter that TearDown destroys.
  SettingsSandbox sandbox_;
  TestClock clock_;
  InMemoryHostAdapter host_;
  IGeneralFilter* general_ = nullptr;
  std::unique_ptr<PasteRecordingWindow> window_;
  std::unique_ptr<QWidget> form_;
  QWidget* plain_ = nullptr;
  QLineEdit* lineEdit_ = nullptr;
  QComboBox* combo_ = nullptr;
  QComboBox* editableCombo_ = nullptr;
  QSpinBox* spinBox_ = nullptr;
  MultipleThumbnailsWidget* strip_ = nullptr;
};

TEST_F(FilterWindowKeysTest, SpaceShowsTheOriginalOutsideTextEntry) {
  struct Case {
    Target target;
    bool showsOriginal;  // and is swallowed
  };
  const Case cases[] = {
      {Target::kLineEdit, false},
      {Target::kComboBox, true},
      {Target::kPlain, true},
      {Target::kSpinBox, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(TargetName(c.target));
    QWidget* target = Widget(c.target);
    EventProbe probe(target, QEvent::KeyPress);
    window_->previewFake.Clear();
    // The counter runs on through the table, so each case compares with its own starting value.
    // The combo box takes it from 0 to 1 and the plain widget from 1 to 2; both are a difference
    // of 1.
    const int counted = OriginalPressed();
    Press(target, Qt::Key_Space);
    EXPECT_EQ(probe.seen, c.showsOriginal ? 0 : 1);
    EXPECT_EQ(ShowingOriginal(), c.showsOriginal);
    EXPECT_EQ(window_->previewFake.showingOriginal, c.showsOriginal);
    EXPECT_EQ(OriginalPressed() - counted, c.showsOriginal ? 1 : 0);
    EXPECT_EQ(window_->previewFake.Count(QStringLiteral("SpacePressed")), c.showsOriginal ? 1 : 0);
    // This runs for the line edit too: a release whose press was let through must also leave the
    // original off.
    Release(target, Qt::Key_Space);
    EXPECT_FALSE(ShowingOriginal());
    EXPECT_FALSE(window_->previewFake.showingOriginal);
  }
  // The line edit is in the table once, so exactly one space means the press was typed and the
  // release added nothing.
  EXPECT_EQ(lineEdit_->text(), QStringLiteral(" "));
}

TEST_F(FilterWindowKeysTest, HoldingSpaceShowsTheOriginalUntilReleased) {
  EventProbe probe(plain_, QEvent::KeyPress);
  Press(plain_, Qt::Key_Space);
  ASSERT_TRUE(ShowingOriginal());
  // The keyboard's auto-repeat: release and press pairs marked as repeats.
  for (int i = 0; i < 5; ++i) {
    // A repeated release must not end the view, and the repeated press after it must not count as
    // a new one.
    Release(plain_, Qt::Key_Space, true);
    Press(plain_, Qt::Key_Space, Qt::NoModifier, true);
  }
  // Six presses were sent, one real and five repeats. None reaches the widget, and the usage
  // counter moves for the first alone.
  EXPECT_EQ(probe.seen, 0);
  EXPECT_EQ(OriginalPressed(), 1);
  EXPECT_TRUE(ShowingOriginal());
  EXPECT_TRUE(window_->previewFake.showingOriginal);
  EXPECT_EQ(window_->previewFake.Count(QStringLiteral("SpaceReleased")), 0);

  Release(plain_, Qt::Key_Space);
  EXPECT_FALSE(ShowingOriginal());
  EXPECT_FALSE(window_->previewFake.showingOriginal);
  EXPECT_EQ(window_->previewFake.Count(QStringLiteral("SpaceReleased")), 1);
}

TEST_F(FilterWindowKeysTest, LeavingTheApplicationWhileSpaceIsHeldRestoresTheView) {
  // Backslash takes the same road as Space: it turns the original on, and its end is logged as
  // SpaceReleased.
  Press(plain_, Qt::Key_Backslash);
  ASSERT_TRUE(ShowingOriginal());
  QEvent deactivate(QEvent::ApplicationDeactivate);
  // The event goes to the application object itself, and filters installed on that object see its
  // own events as well. No key release is sent, so the restored view comes from this event.
  QApplication::sendEvent(qApp, &deactivate);
  EXPECT_FALSE(ShowingOriginal());
  EXPECT_FALSE(window_->previewFake.showingOriginal);
  EXPECT_EQ(window_->previewFake.Count(QStringLiteral("SpaceReleased")), 1);

  // Without the key held, leaving changes nothing.
  window_->previewFake.Clear();
  // sendEvent doesn't take ownership, so the same event can be sent twice. The call list stays
  // empty because the first one already ended the hold.
  QApplication::sendEvent(qApp, &deactivate);
  EXPECT_TRUE(window_->previewFake.calls.isEmpty());
}

TEST_F(FilterWindowKeysTest, WithoutAPreviewAreaSpaceStillSetsTheFlagButCountsNothing) {
  // The fixture's window has a preview and would answer the key as well, so it goes before the
  // bare one is made. The bare window is a local and is gone before TearDown destroys the general
  // filter.
  window_.reset();
  TestFilterWindow bare(false);
  EventProbe probe(plain_, QEvent::KeyPress);
  Press(plain_, Qt::Key_Space);
  EXPECT_EQ(probe.seen, 0);
  EXPECT_TRUE(ShowingOriginal());
  EXPECT_EQ(OriginalPressed(), 0);
  Release(plain_, Qt::Key_Space);
  EXPECT_FALSE(ShowingOriginal());
}

TEST_F(FilterWindowKeysTest, PlainHAndAAreSwallowedTheirChordsPass) {
  struct Case {
    int key;
    Qt::KeyboardModifiers modifiers;
    bool reaches;
  };
  // H and A are taken only when bare: Shift+H and Ctrl+Shift+A reach the widget. B shows that a
  // key without a meaning here passes even with no modifier.
  const Case cases[] = {
      {Qt::Key_H, Qt::NoModifier, false},
      {Qt::Key_H, Qt::ShiftModifier, true},
      {Qt::Key_A, Qt::NoModifier, false},
      {Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, true},
      {Qt::Key_B, Qt::NoModifier, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << c.key << " modifiers " << int(c.modifiers));
    EventProbe probe(plain_, QEvent::KeyPress);
    Press(plain_, c.key, c.modifiers);
    EXPECT_EQ(probe.seen, c.reaches ? 1 : 0);
  }
}

TEST_F(FilterWindowKeysTest, ZAlternatesOneToOneAndFitStartingWithOneToOne) {
  QAction oneToOne(QStringLiteral("1:1"), nullptr);
  QAction fit(QStringLiteral("Fit"), nullptr);
  oneToOne.setCheckable(true);
  fit.setCheckable(true);
  window_->oneToOneAction = &oneToOne;
  window_->fitAction = &fit;
  EventProbe probe(plain_, QEvent::KeyPress);

  const char* const expected[] = {"ZoomOneToOne", "ZoomFit", "ZoomOneToOne"};
  // Both actions are unchecked before every press, so a check mark seen afterwards was set by that
  // press and is not left from the one before.
  for (const char* zoom : expected) {
    window_->previewFake.Clear();
    oneToOne.setChecked(false);
    fit.setChecked(false);
    Press(plain_, Qt::Key_Z);
    EXPECT_EQ(ZoomCalls(), QStringList{QString::fromLatin1(zoom)});
    EXPECT_EQ(oneToOne.isChecked(), QLatin1String(zoom) == QLatin1String("ZoomOneToOne"));
    EXPECT_EQ(fit.isChecked(), QLatin1String(zoom) == QLatin1String("ZoomFit"));
  }
  EXPECT_EQ(probe.seen, 0);
  // The third press ended on one to one, so the flag has to be false again after the fit in
  // between.
  EXPECT_FALSE(window_->zoomIsFit);
}

TEST_F(FilterWindowKeysTest, ZGoesBackToTheZoomChosenLastFromTheMenu) {
  // The zoom goes to the settings again.
  SettingsSandbox sandbox;
  QToolButton zoomButton;
  QAction chosen(QStringLiteral("2:1"), nullptr);
  chosen.setCheckable(true);
  // The zoom factor travels in the action's data; 2.0 comes out as "SetZoomLevel(2)" in the fake's
  // log.
  chosen.setData(2.0);
  zoomButton.setDefaultAction(&chosen);
  window_->zoomButton = &zoomButton;
  window_->zoomMode = 1;

  Press(plain_, Qt::Key_Z);
  EXPECT_TRUE(chosen.isChecked());
  EXPECT_EQ(ZoomCalls(), QStringList{QStringLiteral("SetZoomLevel(2)")});
  window_->previewFake.Clear();
  // The second press still goes to fit, so the menu's 2:1 has taken the place of one to one in the
  // alternation.
  Press(plain_, Qt::Key_Z);
  EXPECT_EQ(ZoomCalls(), QStringList{QStringLiteral("ZoomFit")});
}

TEST_F(FilterWindowKeysTest, PeriodAndCommaStepThroughTheBrowserExceptInComboAndSpinBoxes) {
  struct Case {
    Target target;
    int key;
    const char* browserCall;  // null: the key goes to the widget
  };
  const Case cases[] = {
      {Target::kPlain, Qt::Key_Period, "SelectNextSetting"},
      {Target::kPlain, Qt::Key_Comma, "SelectPreviousSetting"},
      {Target::kStrip, Qt::Key_Period, "SelectNextSetting"},
      {Target::kComboBox, Qt::Key_Period, nullptr},
      {Target::kComboBox, Qt::Key_Comma, nullptr},
      {Target::kSpinBox, Qt::Key_Period, nullptr},
      {Target::kSpinBox, Qt::Key_Comma, nullptr},
      {Target::kLineEdit, Qt::Key_Period, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << TargetName(c.target) << " key " << c.key);
    QWidget* target = Widget(c.target);
    EventProbe probe(target, QEvent::KeyPress);
    window_->browserFake.Clear();
    Press(target, c.key);
    if (c.browserCall) {
      // Comparing the whole list also proves that one press makes a single step and no other
      // browser call.
      EXPECT_EQ(window_->browserFake.calls, QStringList{QString::fromLatin1(c.browserCall)});
      EXPECT_EQ(probe.seen, 0);
    } else {
      EXPECT_TRUE(window_->browserFake.calls.isEmpty());
      EXPECT_EQ(probe.seen, 1);
    }
  }
  // Held down, the keys repeat nowhere outside text entry.
  window_->browserFake.Clear();
  EventProbe probe(plain_, QEvent::KeyPress);
  Press(plain_, Qt::Key_Period, Qt::NoModifier, true);
  EXPECT_EQ(probe.seen, 0);
  EXPECT_TRUE(window_->browserFake.calls.isEmpty());
}

TEST_F(FilterWindowKeysTest, CtrlAAndCtrlDSelectOnTheStrip) {
  window_->batchStrip = strip_;
  // Clearing the selection leaves the current row where it is. Ctrl+D therefore has row 1, id 11,
  // to fall back on, although nothing is selected at the start.
  strip_->setCurrentRow(1);
  strip_->clearSelection();
  EventProbe probe(plain_, QEvent::KeyPress);

  // The focus is on the plain widget, so the strip answers these keys without having the focus
  // itself.
  Press(plain_, Qt::Key_A, Qt::ControlModifier);
  EXPECT_EQ(strip_->SelectedImageIDs(), (QList<int>{10, 11, 12}));
  Press(plain_, Qt::Key_D, Qt::ControlModifier);
  EXPECT_EQ(strip_->SelectedImageIDs(), QList<int>{11});
  EXPECT_EQ(probe.seen, 0);

  // Without a strip both keys go on to the widget.
  window_->batchStrip = nullptr;
  Press(plain_, Qt::Key_A, Qt::ControlModifier);
  Press(plain_, Qt::Key_D, Qt::ControlModifier);
  // The probe stood at 0 after the first two presses, so 2 accounts for exactly the two sent
  // without a strip.
  EXPECT_EQ(probe.seen, 2);
}

TEST_F(FilterWindowKeysTest, CtrlVPastesTheCopiedSettingsOnlyWhileTheStripHasTheFocus) {
  window_->batchStrip = strip_;
  GeneralFilter::Instance()->CurrentParameters()[42] = QStringLiteral("copied");
  EventProbe probe(plain_, QEvent::KeyPress);

  // Ctrl+C is acted on and still passed along. With the Ctrl+V that found no focused strip, that
  // makes the two presses the probe sees.
  Press(plain_, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(window_->copiedSettings.value(42), QVariant(QStringLiteral("copied")));
  Press(plain_, Qt::Key_V, Qt::ControlModifier);
  EXPECT_TRUE(window_->pastes.isEmpty());
  EXPECT_EQ(probe.seen, 2);

  // The live parameter is changed between copy and paste, so the paste can yield "copied" only if
  // it uses the map stored at Ctrl+C.
  GeneralFilter::Instance()->CurrentParameters()[42] = QStringLiteral("changed since");
  Press(strip_, Qt::Key_V, Qt::ControlModifier);
  ASSERT_EQ(window_->pastes.size(), 1);
  EXPECT_EQ(window_->pastes[0].value(42), QVariant(QStringLiteral("copied")));
}

TEST_F(FilterWindowKeysTest, KeypadEnterIsSwallowedOutsideTextEntry) {
  struct Case {
    Target target;
    bool reaches;
  };
  const Case cases[] = {
      {Target::kPlain, false},
      {Target::kStrip, false},
      {Target::kLineEdit, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(TargetName(c.target));
    QWidget* target = Widget(c.target);
    EventProbe probe(target, QEvent::KeyPress);
    // Qt gives the keypad's key the code Key_Enter; the main keyboard's key is Key_Return, which
    // this test does not send.
    Press(target, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(probe.seen, c.reaches ? 1 : 0);
  }
}

TEST_F(FilterWindowKeysTest, TheWheelChangesNoComboCheckBoxOrButton) {
  QCheckBox checkBox;
  QSlider slider(Qt::Horizontal);
  slider.setRange(0, 100);
  slider.setValue(50);
  combo_->setCurrentIndex(1);
  struct Case {
    const char* name;
    QWidget* widget;
    std::function<QVariant()> state;
    bool guarded;
  };
  // The slider is the counterexample: the same event reaches it and moves it from 50, so an
  // unchanged combo box or check box is not down to an event that does nothing.
  const Case cases[] = {
      {"combo box", combo_, [this] { return QVariant(combo_->currentIndex()); }, true},
      {"check box", &checkBox, [&] { return QVariant(checkBox.isChecked()); }, true},
      {"slider", &slider, [&] { return QVariant(slider.value()); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EventProbe probe(c.widget, QEvent::Wheel);
    const QVariant before = c.state();
    // An angle delta of -120 is one notch of an ordinary wheel, turned towards the user. The check
    // box and the slider are never shown, but sendEvent delivers to hidden widgets too.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(c.widget, &wheel);
    EXPECT_EQ(probe.seen, c.guarded ? 0 : 1);
    if (c.guarded) {
      EXPECT_EQ(c.state(), before);
    } else {
      // How far one notch moves a slider depends on the application's scroll setting, so the check
      // asks for a change and not for a value.
      EXPECT_NE(c.state(), before);
    }
  }
  // The buttons never see it either.
  for (QAbstractButton* button :
       {static_cast<QAbstractButton*>(new QPushButton(form_.get())),
        static_cast<QAbstractButton*>(new QToolButton(form_.get()))}) {
    EventProbe probe(button, QEvent::Wheel);
    QWheelEvent wheel(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(button, &wheel);
    EXPECT_EQ(probe.seen, 0);
  }
}

TEST_F(FilterWindowKeysTest, TooltipEventsReachWidgetsOnlyWhileTooltipsAreOn) {
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled ? "tooltips on" : "tooltips off");
    // The flag is switched on a window that already exists, so it has to be read when the event
    // arrives, not once at construction.
    window_->tooltipsEnabled = enabled;
    EventProbe probe(plain_, QEvent::ToolTip);
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), plain_->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(plain_, &help);
    EXPECT_EQ(probe.seen, enabled ? 1 : 0);
  }
}

TEST_F(FilterWindowKeysTest, ControlAndAltReachThePreviewViewFromAnyWidget) {
  // The layout makes this local a child of the form. It is destroyed at the end of the test, ahead
  // of the form, and takes itself off the form's child list, so it is not deleted twice.
  QWidget view;
  view.setFocusPolicy(Qt::StrongFocus);
  form_->layout()->addWidget(&view);
  window_->previewFake.view = &view;
  EventProbe presses(&view, QEvent::KeyPress);
  EventProbe releases(&view, QEvent::KeyRelease);
  for (const int key : {int(Qt::Key_Control), int(Qt::Key_Alt)}) {
    Press(plain_, key);
    Release(plain_, key);
  }
  EXPECT_EQ(presses.seen, 2);
  EXPECT_EQ(releases.seen, 2);
  // Pressed over the view itself, the key comes once.
  Press(&view, Qt::Key_Control);
  // Two presses were forwarded from the plain widget, and this one makes three. A fourth would
  // mean the key was both delivered and forwarded to the same view.
  EXPECT_EQ(presses.seen, 3);
  // The window lives on until TearDown, so the fake's pointer is cleared before the local view
  // goes.
  window_->previewFake.view = nullptr;
}

TEST_F(FilterWindowKeysTest, AKeyPressReleasesTheBeforeButton) {
  QPushButton before(QStringLiteral("Before"));
  // setDown changes the look alone and emits neither pressed nor clicked, so the call list checked
  // below starts without any effect of the button.
  before.setDown(true);
  window_->showOriginalButton = &before;
  // The key goes to a line edit on purpose: the button is released even when the key itself
  // belongs to text entry.
  Press(lineEdit_, Qt::Key_X);
  EXPECT_FALSE(before.isDown());
  // The in-preview controls follow the tool again.
  EXPECT_EQ(window_->previewFake.calls,
            (QStringList{QStringLiteral("SetShowOriginal(false)"),
                         QStringLiteral("SetInPreviewControlsVisible(false)")}));
}

}  // namespace
