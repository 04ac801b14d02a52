/*
 * Drives ColorControl through its three ways of choosing a colour, the dialog, the menu and the
 * eyedropper, and compares signals, window log, swatch and history after each. The fixture
 * replaces the colour dialog, the screen pixels and the settings with fakes and keeps a second
 * window for the eyedropper to hover over. The history is shared by all living controls and is
 * read from the settings again once the last one is gone, so several tests depend on when controls
 * are created and deleted. The final tests compare rendered pixels.
 */
#include "ui/controls/color_control.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

#include "controls/fake_filter_window.h"
#include "controls/scripted_color_dialog_runner.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "services/fake_screen_pixels.h"
#include "services/settings_sandbox.h"
#include "ui/controls/color_history.h"
#include "widgets/widget_test_app.h"

namespace {

constexpr int kKey = 0x436c7220;  // 'Clr '
// Text of the colour that an unset history entry and an unparsable value fall back to. The
// trailing space is part of the text format, and comparisons fail without it.
const QString kGrey = QStringLiteral("RGB: 192 192 192 ");

// Host colours that differ from every other colour of the tests, the
// background in another colour model.
class ColorfulHost : public InMemoryHostAdapter {
 public:
  void GetForegroundColor(int& colorModel, HostColor& color) override {
    colorModel = kColorSpaceRGB;
    color = HostColor{{200, 100, 50, 255}};
  }
  void GetBackgroundColor(int& colorModel, HostColor& color) override {
    // The different model shows that a menu pick keeps the host's CMYK components: the expected
    // text is "CMYK: 0 255 255 255 ", not an RGB conversion.
    colorModel = kColorSpaceCMYK;
    color = HostColor{{0, 255, 255, 255}};
  }
};

KWColor Rgb(int r, int g, int b) { return KWColor::FromRGB(r, g, b); }

QStringList HistoryTexts() {
  QStringList texts;
  // The local pointer keeps the history alive through the loop and lets go on return, so calling
  // this helper does not extend the history's life between controls.
  const std::shared_ptr<ColorHistory> history = ColorHistory::Shared();
  for (int i = 0; i < ColorHistory::kSize; ++i) texts << history->Entry(i).ToText();
  return texts;
}

// Reads the settings directly, past the shared history. A missing key gives an empty string rather
// than grey, so a match with Greys() proves that the grey entries were written too.
QStringList StoredHistoryTexts() {
  QSettings settings;
  QStringList texts;
  for (int i = 0; i < ColorHistory::kSize; ++i)
    texts << settings.value(QStringLiteral("ColorHistory/%1").arg(i)).toString();
  return texts;
}

QStringList Greys(int count) { return QStringList(QVector<QString>(count, kGrey).toList()); }

QToolButton* MenuButton(ColorControl* control) {
  return control->findChild<QToolButton*>(QStringLiteral("colorControlButton"));
}

ColorControlSwatch* Swatch(ColorControl* control) {
  return control->findChild<ColorControlSwatch*>();
}

// The menu's entries by text, "-" for a separator.
QStringList MenuTexts(ColorControl* control) {
  QStringList texts;
  for (const QAction* action : MenuButton(control)->menu()->actions())
    texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
  return texts;
}

// The entry is looked up by its text on each call, so the result belongs to the menu as it stands,
// even after BuildMenu. A missing entry fails the test here, with its name.
QAction* MenuAction(ColorControl* control, const QString& text) {
  for (QAction* action : MenuButton(control)->menu()->actions())
    if (action->text() == text) return action;
  ADD_FAILURE() << "no menu entry " << text.toStdString();
  return nullptr;
}

// The colour in the middle of an icon's 1x picture.
QColor IconColor(const QAction* action) {
  // The middle pixel lies well inside the colour square, which covers 2 to 13 of the 16 pixels, so
  // neither the frame nor the ring is sampled.
  return action->icon().pixmap(16, 16).toImage().pixelColor(8, 8);
}

class ColorControlTest : public ::testing::Test {
 protected:
  // Runs before the first fixture object is built, so the application already exists for the
  // fixture's members and for the widgets made in SetUp.
  static void SetUpTestSuite() { WidgetTestApp(); }

  void SetUp() override {
    // Created before any control and destroyed after both windows in TearDown, so the general
    // filter outlives each control that sits in window_.
    general_ = CreateGeneralFilter(&host_, 0);
    ASSERT_NE(general_, nullptr);
    window_ = std::make_unique<FakeFilterWindow>();
    elsewhere_ = std::make_unique<QLabel>(QStringLiteral("another window"));
    // Shown, as moves reach only a window under the pointer.
    elsewhere_->setGeometry(400, 300, 120, 40);
    elsewhere_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(elsewhere_.get(), 5000));
  }

  void TearDown() override {
    window_.reset();
    elsewhere_.reset();
    DestroyGeneralFilter(general_);
  }

  // A control in the window, shown, whose every signal is logged in order.
  ColorControl* AddControl(bool eyedropperOffered = true) {
    auto* control = new ColorControl(kKey, QStringLiteral("Colour"), QStringLiteral("tip"),
                                     eyedropperOffered);
    window_->AddControl(control);
    window_->move(20, 20);
    window_->show();
    // The signals of every control added go into the one list signals_, in the order they are
    // emitted. valueChanged carries the colour itself, ValueChanged the key and a variant that
    // reads as the same text.
    QObject::connect(control, &ColorControl::colorSelected, [this](QRgb rgb) {
      signals_ << QStringLiteral("colorSelected %1").arg(QColor(rgb).name());
    });
    QObject::connect(control, &ColorControl::valueChanged,
                     [this](KWColor c) { signals_ << "valueChanged " + c.ToText(); });
    QObject::connect(control, &ColorControl::ValueChanged, [this](int, QVariant v) {
      signals_ << "ValueChanged " + v.toString();
    });
    QObject::connect(control, &ColorControl::AddUndoStep,
                     [this] { signals_ << QStringLiteral("AddUndoStep"); });
    return control;
  }

  void ClickSwatch(ColorControl* control) { QTest::mouseClick(Swatch(control), Qt::LeftButton); }

  // Starts the eyedropper from the menu and previews the pixel under a
  // point of the other window (a new one each time: a move to where the
  // pointer already is reaches no widget).
  void StartEyedropperAndHover(ColorControl* control) {
    MenuAction(control, "Eyedropper")->trigger();
    ASSERT_TRUE(control->IsEyedropperActive());
    // x runs 7, 14 and so on up to 105, then 105 % 100 + 7 = 12. It therefore differs from the
    // previous x each time and stays within the label's width of 120.
    hover_ = QPoint(hover_.x() % 100 + 7, 4);
    QTest::mouseMove(elsewhere_.get(), hover_);
  }

  // Every trace of eyedropper mode is gone.
  void ExpectEyedropperEnded(ColorControl* control) {
    EXPECT_FALSE(control->IsEyedropperActive());
    EXPECT_NE(QWidget::mouseGrabber(), Swatch(control));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // The preview replaces just the shown colour, so after the mode the swatch must agree with
    // Color() again, whether that is the old colour or a new pick.
    EXPECT_EQ(Swatch(control)->ShownColor(), control->Color().ToQColor());
  }

  // Declared first and so destroyed last, which keeps the settings sandboxed for as long as any
  // other member exists.
  SettingsSandbox sandbox_;
  ColorfulHost host_;
  IGeneralFilter* general_ = nullptr;
  // Neither this nor pixels_ is handed to a control; they take effect by existing, so they have to
  // be members that live through the whole test.
  ScriptedColorDialogRunner runner_;
  FakeScreenPixels pixels_{&FakeScreenPixels::Gradient};
  std::unique_ptr<FakeFilterWindow> window_;
  std::unique_ptr<QLabel> elsewhere_;
  QStringList signals_;
  QPoint hover_;
};

TEST_F(ColorControlTest, MenuListsItsEntriesAndSixGreyHistoryEntriesWithoutStoredHistory) {
  const QStringList history = {"History 0", "History 1", "History 2",
                               "History 3", "History 4", "History 5"};
  const QStringList common = QStringList{"-", "Foreground Color", "Background Color", "-",
                                         "Black", "White", "-"} + history;
  ColorControl* withDropper = AddControl(true);
  ColorControl* without = AddControl(false);
  EXPECT_EQ(MenuTexts(withDropper), QStringList{"Eyedropper"} + common);
  EXPECT_EQ(MenuTexts(without), common);

  EXPECT_EQ(HistoryTexts(), Greys(6));
  for (int i = 0; i < ColorHistory::kSize; ++i) {
    const QAction* action = MenuAction(withDropper, history[i]);
    // The entry's data holds its history index, which ties the action to an entry of ColorHistory
    // independently of its text.
    EXPECT_EQ(action->data(), QVariant(i));
    EXPECT_TRUE(action->shortcut().isEmpty());
    EXPECT_EQ(IconColor(action), QColor(192, 192, 192));
  }
  EXPECT_EQ(IconColor(MenuAction(withDropper, "Foreground Color")), QColor(200, 100, 50));
  EXPECT_EQ(IconColor(MenuAction(withDropper, "White")), QColor(Qt::white));
  EXPECT_EQ(withDropper->toolTip(), QStringLiteral("tip"));
  EXPECT_EQ(Swatch(withDropper)->size(), QSize(32, 24));
  EXPECT_EQ(withDropper->Keys(), QVector<int>{kKey});
}

TEST_F(ColorControlTest, DialogPicksGoOntoTheHistoryNewestFirst) {
  const struct {
    const char* name;
    QVector<KWColor> picks;
    QStringList history;  // entries 0 to 5 afterwards
  } cases[] = {
      {"red then green", {Rgb(255, 0, 0), Rgb(0, 255, 0)},
       QStringList{"RGB: 0 255 0 ", "RGB: 255 0 0 "} + Greys(4)},
      {"the same twice", {Rgb(9, 8, 7), Rgb(9, 8, 7)},
       QStringList{"RGB: 9 8 7 ", "RGB: 9 8 7 "} + Greys(4)},
      {"seven picks drop the oldest",
       {Rgb(1, 0, 0), Rgb(2, 0, 0), Rgb(3, 0, 0), Rgb(4, 0, 0), Rgb(5, 0, 0), Rgb(6, 0, 0),
        Rgb(7, 0, 0)},
       {"RGB: 7 0 0 ", "RGB: 6 0 0 ", "RGB: 5 0 0 ", "RGB: 4 0 0 ", "RGB: 3 0 0 ",
        "RGB: 2 0 0 "}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // No control is left to hold the history, so the next reads the store.
    window_ = std::make_unique<FakeFilterWindow>();
    // The store has to be emptied after the old window has taken its control with it and before
    // AddControl, because the new control loads the history. Otherwise the picks of the previous
    // case would show up in this one.
    QSettings().remove("ColorHistory");
    ColorControl* control = AddControl();
    QStringList expectedLog;
    for (const KWColor& pick : c.picks) {
      // The answer is scripted before the click because the dialog runs inside the click's
      // handler.
      runner_.Accept(pick);
      ClickSwatch(control);
      expectedLog << QStringLiteral("value %1 %2").arg(kKey).arg(pick.ToText()) << "undo";
    }
    EXPECT_EQ(window_->Log(), expectedLog);
    EXPECT_EQ(control->Color(), c.picks.last());
    // Equal picks are not merged, so the same colour twice fills two entries. With seven picks the
    // first, 1 0 0, falls off the end and entry 5 holds 2 0 0.
    EXPECT_EQ(HistoryTexts(), c.history);
    EXPECT_EQ(StoredHistoryTexts(), c.history);
    // The open menu's icons follow at once.
    EXPECT_EQ(IconColor(MenuAction(control, "History 0")), c.picks.last().ToQColor());
  }
}

TEST_F(ColorControlTest, TheDialogStartsFromTheShownColourAndACancelEmitsNothing) {
  ColorControl* control = AddControl();
  window_->SetParameter(kKey, "RGB: 10 20 30 ");
  runner_.Cancel();
  ClickSwatch(control);
  ASSERT_EQ(runner_.Requests().size(), 1);
  // The control was given no pick of its own, so the initial colour can only have come from the
  // value the window set.
  EXPECT_EQ(runner_.Requests()[0].initial, Rgb(10, 20, 30));
  EXPECT_EQ(runner_.Requests()[0].parent, QApplication::activeWindow());
  EXPECT_TRUE(signals_.isEmpty());
  EXPECT_EQ(control->Color(), Rgb(10, 20, 30));
  EXPECT_EQ(HistoryTexts(), Greys(6));

  // A right click opens nothing.
  QTest::mouseClick(Swatch(control), Qt::RightButton);
  // Still the single request of the cancelled click, so the right button did not reach the dialog.
  EXPECT_EQ(runner_.Requests().size(), 1);
}

TEST_F(ColorControlTest, MenuPicksEmitTheThreeSignalsAndLeaveTheHistory) {
  // Stored before AddControl, since the first control loads the history and later changes to the
  // store would go unseen.
  QSettings().setValue("ColorHistory/2", "RGB: 1 2 3 ");
  const struct {
    const char* entry;
    const char* text;
  } cases[] = {
      {"White", "RGB: 255 255 255 "},
      {"Black", "RGB: 0 0 0 "},
      {"Foreground Color", "RGB: 200 100 50 "},
      {"Background Color", "CMYK: 0 255 255 255 "},
      {"History 2", "RGB: 1 2 3 "},
      {"History 0", "RGB: 192 192 192 "},
  };
  ColorControl* control = AddControl();
  const QStringList history = HistoryTexts();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.entry);
    signals_.clear();
    MenuAction(control, c.entry)->trigger();
    // The exact list also shows that colorSelected is missing: menu picks do not emit it. History
    // 0 comes last and is still grey after five picks, because none of them was pushed onto the
    // history.
    EXPECT_EQ(signals_, (QStringList{QStringLiteral("valueChanged ") + c.text,
                                     QStringLiteral("ValueChanged ") + c.text, "AddUndoStep"}));
    EXPECT_EQ(control->Color().ToText(), c.text);
    EXPECT_EQ(HistoryTexts(), history);
  }
  // Only a menu entry chooses a history colour.
  signals_.clear();
  // Called by name, the slot has no menu action behind it and so no index to look up; it must stay
  // silent rather than pick some entry.
  QMetaObject::invokeMethod(control, "ColorHistorySelected");
  EXPECT_TRUE(signals_.isEmpty());
}

TEST_F(ColorControlTest, ShownValuesAreParsedIntoAFreshColourAndNeverReported) {
  const struct {
    int key;
    const char* value;
    QColor shown;
  } cases[] = {
      {kKey, "CMYK: 255 0 0 255 ", QColor(255, 0, 0)},
      {kKey, "", QColor(192, 192, 192)},
      {kKey, "not a colour", QColor(192, 192, 192)},
      {kKey + 1, "RGB: 0 0 255 ", QColor(10, 20, 30)},
  };
  ColorControl* control = AddControl();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Setting a known colour first separates the outcomes: a bad value must turn the swatch grey
    // instead of leaving 10 20 30, while a value for another key must leave it. In the CMYK case
    // 255 stands for no ink, so full magenta and yellow give red.
    window_->SetParameter(kKey, "RGB: 10 20 30 ");
    window_->SetParameter(c.key, c.value);
    EXPECT_EQ(Swatch(control)->ShownColor(), c.shown);
  }
  EXPECT_TRUE(signals_.isEmpty());
  EXPECT_EQ(HistoryTexts(), Greys(6));
}

TEST_F(ColorControlTest, ControlsShareOneHistoryWhichIsReadBackAfterTheLastGoes) {
  ColorControl* first = AddControl();
  ColorControl* second = AddControl();
  runner_.Accept(Rgb(255, 0, 0));
  ClickSwatch(first);
  // Rebuilding the second control's menu makes its icons follow a pick made in the first, which
  // shows that both read one history.
  second->BuildMenu();
  EXPECT_EQ(IconColor(MenuAction(second, "History 0")), QColor(255, 0, 0));

  // While a control lives the store is not read again.
  QSettings().setValue("ColorHistory/0", "RGB: 0 0 255 ");
  // second still holds the history, so third joins it and sees red although the store now says
  // blue.
  delete first;
  ColorControl* third = AddControl();
  EXPECT_EQ(IconColor(MenuAction(third, "History 0")), QColor(255, 0, 0));

  // With these two gone nothing holds the history any more, so the next control reads the store
  // and finds the blue written above.
  delete second;
  delete third;
  ColorControl* fresh = AddControl();
  EXPECT_EQ(IconColor(MenuAction(fresh, "History 0")), QColor(0, 0, 255));
  // Entry 1 is grey because the red pick had been stored at entry 0, where the blue replaced it.
  EXPECT_EQ(HistoryTexts().mid(0, 2), (QStringList{"RGB: 0 0 255 ", kGrey}));
}

TEST_F(ColorControlTest, EyedropperFollowsThePixelsAndPicksWhereTheButtonIsReleased) {
  ColorControl* control = AddControl();
  window_->SetParameter(kKey, "RGB: 10 20 30 ");
  MenuAction(control, "Eyedropper")->trigger();
  EXPECT_TRUE(control->IsEyedropperActive());
  // The swatch holds the mouse grab so that moves and the release can be followed outside its own
  // window.
  EXPECT_EQ(QWidget::mouseGrabber(), Swatch(control));
  ASSERT_NE(QApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor()->hotSpot(), QPoint(0, 15));
  EXPECT_FALSE(QApplication::overrideCursor()->pixmap().isNull());

  for (const QPoint& at : {QPoint(3, 4), QPoint(60, 7)}) {
    // The events go to the other window, yet the swatch must show the screen pixel at their global
    // position.
    QTest::mouseMove(elsewhere_.get(), at);
    const QPoint global = elsewhere_->mapToGlobal(at);
    EXPECT_EQ(Swatch(control)->ShownColor(), QColor(*FakeScreenPixels::Gradient(global)));
  }
  // Presses are swallowed; the swatch's own colour is unchanged meanwhile.
  QTest::mousePress(elsewhere_.get(), Qt::LeftButton, {}, QPoint(8, 9));
  EXPECT_TRUE(signals_.isEmpty());
  EXPECT_EQ(control->Color(), Rgb(10, 20, 30));

  const QPoint release(11, 12);
  // The press was at 8, 9 and the release is at 11, 12, so the expected colour tells which of the
  // two is picked.
  QTest::mouseRelease(elsewhere_.get(), Qt::LeftButton, {}, release);
  const QColor picked(*FakeScreenPixels::Gradient(elsewhere_->mapToGlobal(release)));
  const QString text = KWColor::FromQColor(picked).ToText();
  EXPECT_EQ(signals_, (QStringList{"colorSelected " + picked.name(), "valueChanged " + text,
                                   "ValueChanged " + text, "AddUndoStep"}));
  EXPECT_EQ(window_->Log(), (QStringList{QStringLiteral("value %1 %2").arg(kKey).arg(text),
                                         "undo"}));
  // Unlike a menu pick, an eyedropper pick is pushed onto the history and moves the greys down by
  // one.
  EXPECT_EQ(HistoryTexts(), QStringList{text} + Greys(5));
  EXPECT_EQ(IconColor(MenuAction(control, "History 0")), picked);
  ExpectEyedropperEnded(control);

  // The mode is over: moves and releases belong to the widgets again.
  signals_.clear();
  QTest::mouseMove(elsewhere_.get(), QPoint(20, 20));
  QTest::mouseClick(elsewhere_.get(), Qt::LeftButton);
  EXPECT_EQ(Swatch(control)->ShownColor(), picked);
  EXPECT_TRUE(signals_.isEmpty());
}

// However the mode ends without a pick, the cursor, the grab and the swatch
// are restored and nothing is reported.
TEST_F(ColorControlTest, EyedropperEndsWithoutAPickWhenItLosesTheMouseOrTheFocusOrOnEscape) {
  const struct {
    const char* name;
    std::function<void(QWidget* other, FakeScreenPixels& pixels)> leave;
  } cases[] = {
      {"another widget grabs the mouse",
       [](QWidget* other, FakeScreenPixels&) {
         // Taking the grab away from the swatch is what ends the mode here. The label gives it
         // back afterwards so that the next case starts with no grabber.
         other->grabMouse();
         QTest::mouseMove(other, QPoint(5, 5));
         other->releaseMouse();
       }},
      {"the application is deactivated",
       [](QWidget*, FakeScreenPixels&) {
         // Sent by hand, as this test cannot rely on a real switch to another application.
         QEvent deactivate(QEvent::ApplicationDeactivate);
         QApplication::sendEvent(qApp, &deactivate);
       }},
      {"Escape", [](QWidget* other, FakeScreenPixels&) { QTest::keyClick(other, Qt::Key_Escape); }},
      {"a release where the screen cannot be read",
       [](QWidget* other, FakeScreenPixels& pixels) {
         // Without a source no pixel can be read, so the release has no colour to report and must
         // end the mode like a cancel. The loop sets the gradient again before each case.
         pixels.SetSource(nullptr);
         QTest::mouseClick(other, Qt::LeftButton);
       }},
  };
  ColorControl* control = AddControl();
  window_->SetParameter(kKey, "RGB: 10 20 30 ");
  // One control goes through all the cases, so each round also shows that the mode can be started
  // again after the previous ending.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    pixels_.SetSource(&FakeScreenPixels::Gradient);
    StartEyedropperAndHover(control);
    // Makes sure the preview really changed the swatch; without this the later check that it is
    // restored could pass on a swatch that had not moved.
    EXPECT_NE(Swatch(control)->ShownColor(), control->Color().ToQColor());
    c.leave(elsewhere_.get(), pixels_);
    ExpectEyedropperEnded(control);
    // An ordinary click after the ending must not be taken for a pick, which it would be if the
    // control were still listening to the application's events.
    QTest::mouseClick(elsewhere_.get(), Qt::LeftButton);
    EXPECT_TRUE(signals_.isEmpty());
    EXPECT_EQ(control->Color(), Rgb(10, 20, 30));
    EXPECT_EQ(HistoryTexts(), Greys(6));
  }
}

TEST_F(ColorControlTest, DestroyingTheControlInEyedropperModeRestoresTheApplication) {
  ColorControl* control = AddControl();
  StartEyedropperAndHover(control);
  // Deleted in the middle of the mode, the control has to undo its own grab and override cursor,
  // since both belong to the application and would outlast it.
  delete control;
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_EQ(QApplication::overrideCursor(), nullptr);
  QTest::mouseClick(elsewhere_.get(), Qt::LeftButton);
  EXPECT_TRUE(signals_.isEmpty());
}

// Writes what the pictures look like into COLOR_CONTROL_LOOK_DIR when set.
void SaveForLooking(const QPixmap& pixmap, const QString& name) {
  const QByteArray dir = qgetenv("COLOR_CONTROL_LOOK_DIR");
  if (dir.isEmpty()) return;
  pixmap.save(QDir(QString::fromLocal8Bit(dir))
                  .filePath(QStringLiteral("%1@%2x.png").arg(name).arg(pixmap.devicePixelRatio())));
}

// Which band of the picture a device pixel falls in, counted from the edge
// in whole logical pixels.
int BandOf(int x, int y, int width, int height, qreal ratio) {
  // The nearest of the four edges decides. At ratio 2 in a 32 x 32 picture, x = 3 and y = 10 give
  // an edge distance of 3, and 3 / 2 cuts to band 1.
  const int edge = std::min({x, y, width - 1 - x, height - 1 - y});
  return int(edge / ratio);
}

TEST_F(ColorControlTest, SwatchIconIsABlackFrameAWhiteRingAndATwelvePixelColourSquare) {
  const QColor colour(20, 140, 220);
  for (const qreal ratio : {1.0, 2.0}) {
    SCOPED_TRACE(ratio);
    const QPixmap pixmap = ColorControl::MakeSwatchPixmap(colour, ratio);
    SaveForLooking(pixmap, "swatch_icon");
    const QImage image = pixmap.toImage();
    ASSERT_EQ(image.size(), QSize(16, 16) * ratio);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        // Band 0 is the frame, band 1 the ring and the rest the colour, which leaves 16 - 4 = 12
        // logical pixels a side at either ratio.
        const int band = BandOf(x, y, image.width(), image.height(), ratio);
        const QColor expected = band == 0 ? QColor(Qt::black)
                                : band == 1 ? QColor(Qt::white) : colour;
        ASSERT_EQ(image.pixelColor(x, y), expected) << x << "," << y;
      }
  }
}

TEST_F(ColorControlTest, SwatchDrawsAFrameAGapAndItsColourOrOnlyAGreyFrameWhenDisabled) {
  ColorControl* control = AddControl();
  // A background unlike the frame and the colour makes the gap, and the empty inside of a disabled
  // swatch, recognisable by pixel.
  window_->setStyleSheet("background: rgb(50, 60, 70);");
  window_->SetParameter(kKey, "RGB: 250 120 0 ");
  const QColor background(50, 60, 70);
  for (const bool enabled : {true, false}) {
    SCOPED_TRACE(enabled);
    control->setEnabled(enabled);
    const QPixmap shot = Swatch(control)->grab();
    SaveForLooking(shot, enabled ? "swatch" : "swatch_disabled");
    SaveForLooking(control->grab(), enabled ? "control" : "control_disabled");
    const QImage image = shot.toImage();
    const qreal ratio = shot.devicePixelRatio();
    const QColor frame = enabled ? QColor(Qt::black) : QColor(0x99, 0x99, 0x99);
    const QColor inside = enabled ? QColor(250, 120, 0) : background;
    for (const QPoint& p : {QPoint(0, 0), QPoint(31, 23), QPoint(0, 12), QPoint(16, 23),
                            QPoint(1, 1), QPoint(30, 22), QPoint(2, 2), QPoint(29, 21)}) {
      // The points are logical positions in the 32 x 24 swatch, hence the ratio of 1 here; scaling
      // comes in afterwards.
      const int band = BandOf(p.x(), p.y(), 32, 24, 1.0);
      const QColor expected = band == 0 ? frame : band == 1 ? background : inside;
      // Samples the middle of the logical pixel, away from its borders. At ratio 2 the point 2, 2
      // becomes 2 * 2 + 1 = 5, within device pixels 4 and 5.
      const QPoint device(int(p.x() * ratio + ratio / 2), int(p.y() * ratio + ratio / 2));
      EXPECT_EQ(image.pixelColor(device), expected) << p.x() << "," << p.y();
    }
  }
}

int PixelsOf(const QImage& image, const QRect& area, const QColor& colour) {
  int count = 0;
  // QRect's bottom and right are the last pixels inside the area, so both loops include them.
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) count += image.pixelColor(x, y) == colour;
  return count;
}

TEST_F(ColorControlTest, TheOpenMenuShowsSwatchIconsBesideItsEntries) {
  ColorControl* control = AddControl();
  window_->setStyleSheet("QToolButton#colorControlButton::menu-indicator { image: none; }");
  SaveForLooking(control->grab(), "control_in_window");
  QMenu* menu = MenuButton(control)->menu();
  // popup returns at once, unlike exec, so the test can go on while the menu is open. The menu has
  // to be laid out and exposed before its entries are measured and grabbed.
  menu->popup(QPoint(40, 40));
  ASSERT_TRUE(QTest::qWaitForWindowExposed(menu, 5000));
  const QPixmap shot = menu->grab();
  SaveForLooking(shot, "menu");
  const QImage image = shot.toImage();
  const qreal ratio = shot.devicePixelRatio();
  auto area = [&](const char* entry) {
    const QRect logical = menu->actionGeometry(MenuAction(control, entry));
    // actionGeometry is in logical pixels but the grabbed image is in device pixels, so both
    // corner and size are scaled.
    return QRect(logical.topLeft() * ratio, logical.size() * ratio);
  };
  // The 12 x 12 colour square and, for black, the frame around it.
  const int square = int(12 * 12 * ratio * ratio);
  // At least, not exactly: the square alone is 144 pixels at ratio 1 and 576 at ratio 2, and the
  // frame or the entry's text may add more of the same colour.
  EXPECT_GE(PixelsOf(image, area("Black"), Qt::black), square);
  EXPECT_GE(PixelsOf(image, area("History 5"), QColor(192, 192, 192)), square);
  EXPECT_GE(PixelsOf(image, area("Foreground Color"), QColor(200, 100, 50)), square);
  menu->hide();
}

}  // namespace
