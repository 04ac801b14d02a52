/*
 * Tests the colour dialog from the inside out: first the arithmetic that maps pixels, percentages
 * and hex text to colour components, then the field and strip widgets alone, then the whole dialog
 * and its editor. Input reaches the widgets as synthetic mouse events, direct setValue calls and
 * clicks, and the results are read back through accessors, signal spies and render counters. Tests
 * that depend on the host or on stored settings run in a fixture that holds an in-memory host, a
 * filter created on it and sandboxed settings. They choose the host kind before they build a
 * dialog or editor, because the CMYK boxes exist for the plug-in host but not for the standalone
 * one.
 */
#include "ui/controls/color_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTranslator>
#include <QWindow>
#include <functional>
#include <vector>

#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "services/settings_sandbox.h"
#include "ui/controls/color_dialog_runner.h"
#include "widgets/widget_test_app.h"

namespace {

// The settings key that the dialog writes on accept and reads when it is built. The tests also
// write to it directly, so it has to match the dialog's own key exactly.
const char kComponentKey[] = "Color Picker Component Id";

// The texts passed in end with a blank because ToText writes that form, and some tests compare its
// output with the same literals.
KWColor ColorOfText(const char* text) {
  KWColor color;
  color.FromText(QString::fromLatin1(text));
  return color;
}

// Delivers one mouse event straight to the widget, with no hit testing, so a test can pass
// positions far outside it, such as (-40, 500). A release has to pass Qt::NoButton for buttons,
// since that argument is the set still held down after the event.
void SendMouse(QWidget* widget, QEvent::Type type, QPoint position,
               Qt::MouseButtons buttons = Qt::LeftButton) {
  // In Qt a move is not caused by a button, so the button goes only into the held set.
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, QPointF(position), widget->mapToGlobal(position), button, buttons,
                    Qt::NoModifier);
  // sendEvent runs the handlers before it returns, so the event can live on the stack and the
  // caller can check results on the next line.
  QApplication::sendEvent(widget, &event);
}

// Shows the widget and lets the offscreen platform expose it, so that
// repaint() paints at once.
void ShowExposed(QWidget* widget) {
  widget->show();
  QApplication::processEvents();
  // The window handle is null until the native window exists, hence the test before isExposed().
  // An ASSERT leaves only this helper, not the test that called it.
  ASSERT_TRUE(widget->windowHandle() != nullptr && widget->windowHandle()->isExposed());
}

// The in-memory host of the given kind behind a GeneralFilter, and the
// settings in a sandbox.
class ColorDialogTest : public ::testing::Test {
 protected:
  // Runs before the first fixture object is constructed, so the application already exists when
  // the sandbox, the host and any widget are created. The plain TEST cases that build widgets have
  // no fixture and call WidgetTestApp() themselves.
  static void SetUpTestSuite() { WidgetTestApp(); }

  void SetUp() override { UseHostKind(IHostAdapter::Standalone); }
  // TearDown runs before the fixture's members are destroyed, so the filter goes while the host it
  // was given a pointer to is still alive.
  void TearDown() override { DestroyGeneralFilter(general_); }

  // Replaces the current filter with one created for the given host kind. SetUp has already made a
  // standalone one, so a test that wants the plug-in host calls this first, before building its
  // widgets. The old filter is destroyed before the host changes, and the kind is set before the
  // new filter is created. On the first call general_ is still null.
  void UseHostKind(int kind) {
    DestroyGeneralFilter(general_);
    host_.SetHostKind(kind);
    general_ = CreateGeneralFilter(&host_, 0);
    ASSERT_NE(general_, nullptr);
  }

  // Answers -100 when nothing is stored. That lies outside the component range 0 to 5 and differs
  // from the bad values the tests store, so "never written" cannot be confused with a real entry.
  static int StoredComponent() {
    return QSettings().value(QLatin1String(kComponentKey), -100).toInt();
  }

  SettingsSandbox sandbox_;
  InMemoryHostAdapter host_;
  // Owned by the fixture: created in UseHostKind, destroyed there or in TearDown.
  IGeneralFilter* general_ = nullptr;
};

// --- The field's and the strip's geometry -------------------------------

TEST(ColorFieldGeometryTest, AxisValuesOfAContentsOf260) {
  // The divisor is the width less one, so the last pixel, 259, reaches the full 255 or 360. The
  // first axis grows to the right, while the second has its maximum at the top row and 0 at the
  // bottom.
  struct Case {
    int x;
    DominantComponentId firstComponent;
    int expected;
  };
  const Case cases[] = {
      {0, kSaturationComponent, 0},
      {129, kSaturationComponent, 127},  // 129 * 255 / 259
      {129, kHueComponent, 179},         // 129 * 360 / 259
      {259, kRedComponent, 255},
      {259, kHueComponent, 360},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FieldFirstValue(c.x, 260, c.firstComponent), c.expected) << "x " << c.x;
  }
  EXPECT_EQ(FieldSecondValue(0, 260), 255);
  EXPECT_EQ(FieldSecondValue(259, 260), 0);
}

// The value falls from 255 at row 6 to 0 at row 255. The two mappings are not exact inverses
// because of integer division: value 128 lands on row 130, but row 130 reads back as 129.
TEST(ColorFieldGeometryTest, StripRowsAndValuesOfAStripOf262) {
  // d = 262 - 13 = 249.
  struct Case {
    int row;
    int expected;
  };
  const Case rows[] = {
      {0, 255},    // above row 6: capped at 255
      {6, 255},
      {130, 129},  // 255 - 124 * 255 / 249
      {255, 0},
  };
  for (const Case& c : rows) EXPECT_EQ(StripValueOfRow(c.row, 262), c.expected) << "row " << c.row;
  // By the formula above, row 300 gives 255 - 294 * 255 / 249 = 255 - 301 = -46. Only the top end
  // is capped in this function.
  EXPECT_LT(StripValueOfRow(300, 262), 0);  // the strip clamps what it stores
  EXPECT_EQ(StripRowOfValue(128, 262), 130);
  EXPECT_EQ(StripRowOfValue(255, 262), 6);
  // Degrees are rounded, not cut: 128 * 360 / 255 is about 180.7 and gives 181.
  EXPECT_EQ(StripHueDegrees(128), 181);
  EXPECT_EQ(StripHueDegrees(255), 360);
}

// The components form two triples, 0 to 2 and 3 to 5, and the free ones are the other two of the
// same triple in ascending order. For an index outside both triples the function returns false and
// leaves the output alone, which the starting value 7 makes visible.
TEST(ColorFieldGeometryTest, FreeComponentsFollowTheDominantOne) {
  const DominantComponentId expected[kComponentCount][2] = {
      {1, 2}, {0, 2}, {0, 1}, {4, 5}, {3, 5}, {3, 4}};
  for (int d = 0; d < kComponentCount; ++d) {
    DominantComponentId first = -1;
    DominantComponentId second = -1;
    ASSERT_TRUE(FreeComponentsOf(d, &first, &second));
    EXPECT_EQ(first, expected[d][0]);
    EXPECT_EQ(second, expected[d][1]);
  }
  DominantComponentId first = 7;
  DominantComponentId second = 8;
  EXPECT_FALSE(FreeComponentsOf(6, &first, &second));
  EXPECT_EQ(first, 7);
}

// With red fixed, green grows to the right and blue grows upwards. The top left corner therefore
// has no green and full blue, and the bottom right corner the reverse.
TEST(ColorFieldGeometryTest, FieldPixelsOfRedDominantAt200) {
  const QImage field = RenderColorField(kRedComponent, 200, QSize(260, 260));
  EXPECT_EQ(field.pixel(0, 0), qRgb(200, 0, 255));
  EXPECT_EQ(field.pixel(259, 259), qRgb(200, 255, 0));
}

// If the strip used the free values, saturation 0 and value 0 would paint every row black. Equal
// images for both extremes show that it ignores them when hue is dominant.
TEST(ColorFieldGeometryTest, HueStripIsTheSpectrumWhateverTheFreeValues) {
  const QImage grey = RenderColorStrip(kHueComponent, 0, 0, QSize(30, 262));
  const QImage vivid = RenderColorStrip(kHueComponent, 255, 255, QSize(30, 262));
  EXPECT_EQ(grey.size(), QSize(19, 252));
  EXPECT_EQ(grey, vivid);
  EXPECT_EQ(grey.pixel(0, 0), qRgb(255, 0, 0));  // row 6: value 255, 360 degrees
}

// --- The field and the strip as widgets ----------------------------------

TEST(ColorPickerWidgetTest, FieldPointerClampsAtTheEdgesAndKeepsItsImage) {
  WidgetTestApp();
  KWColorPicker field;
  field.setFrameStyle(QFrame::Panel | QFrame::Sunken);
  field.resize(field.sizeHint());
  field.setDominantColorComponent(kValueComponent);
  ShowExposed(&field);
  QSignalSpy values(&field, &KWColorPicker::newNonDominantValues);
  // Taken after the window is exposed, so the first paint is already counted and later differences
  // come from the test's own actions.
  const int renders = field.ImageRenders();

  struct Case {
    QPoint position;  // widget coordinates; contents start at (1, 1)
    float hue;
    float saturation;
  };
  // The contents start one pixel in, so x 130 is column 129 and gives hue 129 * 360 / 259 = 179,
  // and y 1 is the top row with saturation 255. The other two points lie outside the widget and
  // are pulled to the nearest corner of the contents.
  const Case cases[] = {
      {{130, 1}, 179.0f, 255.0f},
      {{-40, 500}, 0.0f, 0.0f},
      {{900, -9}, 360.0f, 255.0f},
  };
  for (const Case& c : cases) {
    SendMouse(&field, QEvent::MouseButtonPress, c.position);
    EXPECT_EQ(field.FirstValue().component, kHueComponent);
    EXPECT_EQ(field.FirstValue().value, c.hue);
    EXPECT_EQ(field.SecondValue().value, c.saturation);
  }
  SendMouse(&field, QEvent::MouseMove, {60, 60});
  // Three presses and one move: each pointer event emits once, including those outside the
  // contents.
  EXPECT_EQ(values.count(), 4);
  EXPECT_EQ(field.ImageRenders(), renders);  // only the marker moved

  // The dominant value enters every pixel of the field, so a change to it costs exactly one new
  // image.
  field.setDominantValue(40);
  EXPECT_EQ(field.ImageRenders(), renders + 1);
}

TEST(ColorPickerWidgetTest, StripPointerStoresClampedValuesAndKeepsItsImage) {
  WidgetTestApp();
  KWColorLuminancePicker strip;
  strip.resize(30, 262);
  strip.setDominantColorComponent(kRedComponent);
  strip.setNonDominantComponentValues({kGreenComponent, 10.0f}, {kBlueComponent, 20.0f});
  ShowExposed(&strip);
  const int renders = strip.ImageRenders();
  QSignalSpy dominant(&strip, &KWColorLuminancePicker::newDominantValue);
  QSignalSpy colors(&strip, &KWColorLuminancePicker::newColor);

  struct Case {
    int row;
    int expected;
  };
  // Row 2 is above the first value row and stays at 255. Row 400 would compute to a negative
  // value, which the strip clamps to 0 before it stores and emits it.
  const Case cases[] = {{2, 255}, {130, 129}, {400, 0}};
  for (const Case& c : cases) {
    SendMouse(&strip, QEvent::MouseButtonPress, {15, c.row});
    EXPECT_EQ(strip.DominantValue(), c.expected) << "row " << c.row;
    EXPECT_EQ(dominant.takeLast().at(0).toInt(), c.expected);
    EXPECT_EQ(colors.takeLast().at(0).value<QColor>(), QColor(c.expected, 10, 20));
  }
  EXPECT_EQ(strip.ImageRenders(), renders);  // the rows do not depend on the value

  // The strip's rows mix the dominant component with the two free ones, so changing green from 10
  // to 11 needs a new image, unlike a change of its own value.
  strip.setNonDominantComponentValues({kGreenComponent, 11.0f}, {kBlueComponent, 20.0f});
  EXPECT_EQ(strip.ImageRenders(), renders + 1);
}

// The strip works on a 0 to 255 scale even for hue, but the signal carries degrees, so a receiver
// must not scale the number again.
TEST(ColorPickerWidgetTest, HueStripReportsDegrees) {
  WidgetTestApp();
  KWColorLuminancePicker strip;
  strip.resize(30, 262);
  strip.setDominantColorComponent(kHueComponent);
  strip.setNonDominantComponentValues({kSaturationComponent, 255.0f}, {kValueComponent, 255.0f});
  QSignalSpy dominant(&strip, &KWColorLuminancePicker::newDominantValue);
  SendMouse(&strip, QEvent::MouseButtonPress, {15, 130});  // strip value 129
  EXPECT_EQ(dominant.takeLast().at(0).toInt(), 182);        // floor(129 * 360 / 255 + 0.5)
}

// --- The dialog -----------------------------------------------------------

TEST_F(ColorDialogTest, ComponentIsRememberedOnlyWhenAccepted) {
  {
    KWColorDialog dialog(KWColor::FromRGB(10, 20, 30));
    dialog.show();
    EXPECT_TRUE(dialog.Editor()->ComponentRadio(kValueComponent)->isChecked());
    EXPECT_EQ(dialog.Field()->DominantComponent(), kValueComponent);
    EXPECT_EQ(dialog.Strip()->DominantComponent(), kValueComponent);
    QTest::mouseClick(dialog.Editor()->ComponentRadio(kRedComponent), Qt::LeftButton);
    EXPECT_EQ(dialog.Field()->DominantComponent(), kRedComponent);
    EXPECT_EQ(dialog.Strip()->DominantValue(), 10);
    // Choosing a radio button updates the field and strip at once but writes nothing; the setting
    // changes only in accept().
    EXPECT_EQ(StoredComponent(), -100);
    dialog.accept();
  }
  EXPECT_EQ(StoredComponent(), kRedComponent);
  {
    KWColorDialog dialog(KWColor::FromRGB(10, 20, 30));
    dialog.show();
    EXPECT_TRUE(dialog.Editor()->ComponentRadio(kRedComponent)->isChecked());
    EXPECT_EQ(dialog.Field()->DominantComponent(), kRedComponent);
    EXPECT_EQ(dialog.Field()->DominantValue(), 10);
    // With red dominant the first free component is green, which is 20 in the opening colour.
    EXPECT_EQ(dialog.Field()->FirstValue().value, 20.0f);
    QTest::mouseClick(dialog.Editor()->ComponentRadio(kHueComponent), Qt::LeftButton);
    dialog.reject();
  }
  EXPECT_EQ(StoredComponent(), kRedComponent);
}

// The values -1 and 6 are the nearest ones outside the valid range on either side. The strip then
// shows 200, the largest channel of the colour and so its HSV value.
TEST_F(ColorDialogTest, StoredComponentOutOfRangeReadsAsValue) {
  for (int stored : {-1, 6, 99}) {
    QSettings().setValue(QLatin1String(kComponentKey), stored);
    KWColorDialog dialog(KWColor::FromRGB(200, 100, 0));
    EXPECT_TRUE(dialog.Editor()->ComponentRadio(kValueComponent)->isChecked()) << stored;
    EXPECT_EQ(dialog.Editor()->DominantComponent(), kValueComponent) << stored;
    EXPECT_EQ(dialog.Field()->DominantComponent(), kValueComponent) << stored;
    EXPECT_EQ(dialog.Strip()->DominantValue(), 200) << stored;
  }
}

// The result must equal the opening colour in its own colour space. A trip through RGB would
// change the space, and the comparison for the CMYK, HSB and Lab cases would fail.
TEST_F(ColorDialogTest, CancelReturnsTheInitialColourExactly) {
  for (const char* text : {"CMYK: 0 20 40 60 ", "HSB: 10 20 30 ", "Lab: 50 -20 30 ", "RGB: 1 2 3 "}) {
    const KWColor initial = ColorOfText(text);
    KWColorDialog dialog(initial);
    dialog.show();
    dialog.Editor()->RedBox()->setValue(77);  // an edit that a cancel forgets
    dialog.reject();
    EXPECT_EQ(dialog.ResultColor(), initial) << text;
    EXPECT_TRUE(dialog.WasCancelled()) << text;
    EXPECT_FALSE(dialog.SelectedColor().isValid()) << text;
  }
}

TEST_F(ColorDialogTest, AcceptingAtOnceAnswersRgbOrTheInitialCmyk) {
  struct Case {
    const char* initial;
    const char* expected;
  };
  // Anything but CMYK as the host converts it to RGB.
  const KWColor hsb = ColorOfText("HSB: 10 20 30 ");
  // Kept in a named variable because the table below stores only a pointer into its bytes.
  const QByteArray hsbAsRgb = KWColor::FromQColor(hsb.ToQColor()).ToText().toLatin1();
  const Case cases[] = {
      {"RGB: 10 20 30 ", "RGB: 10 20 30 "},
      {"CMYK: 0 20 40 60 ", "CMYK: 0 20 40 60 "},
      {"HSB: 10 20 30 ", hsbAsRgb.constData()},
  };
  for (const Case& c : cases) {
    KWColorDialog dialog(ColorOfText(c.initial));
    QSignalSpy selected(&dialog, &KWColorDialog::colorSelected);
    dialog.show();
    dialog.accept();
    EXPECT_FALSE(dialog.WasCancelled());
    EXPECT_EQ(dialog.ResultColor().ToText(), QLatin1String(c.expected)) << c.initial;
    EXPECT_EQ(selected.count(), 1);
  }
}

TEST_F(ColorDialogTest, ExecAndGetColorRunsModallyUntilClosed) {
  KWColorDialog dialog(KWColor::FromRGB(10, 20, 30));
  dialog.Editor()->GreenBox()->setValue(200);
  // ExecAndGetColor blocks, so the accept is queued beforehand and delivered by the modal loop
  // itself.
  QMetaObject::invokeMethod(&dialog, "accept", Qt::QueuedConnection);
  EXPECT_EQ(dialog.ExecAndGetColor(), KWColor::FromRGB(10, 200, 30));
  EXPECT_FALSE(dialog.WasCancelled());
  EXPECT_FALSE(dialog.isVisible());
}

TEST_F(ColorDialogTest, ProductionRunnerShowsTheDialog) {
  // With no runner installed, CurrentColorDialogRunner() answers the one that opens a real dialog.
  ASSERT_EQ(SetCurrentColorDialogRunner(nullptr), nullptr);
  // Closes the runner's own dialog once its modal loop runs.
  QMetaObject::invokeMethod(
      qApp,
      [] {
        // The dialog is created inside Run(), so the test has no pointer to it and has to look
        // among the top-level windows. Without this queued reject, Run() would wait for a user.
        for (QWidget* widget : QApplication::topLevelWidgets()) {
          if (auto* dialog = qobject_cast<KWColorDialog*>(widget); dialog && dialog->isVisible())
            dialog->reject();
        }
      },
      Qt::QueuedConnection);
  bool cancelled = false;
  const KWColor initial = ColorOfText("HSB: 10 20 30 ");
  EXPECT_EQ(CurrentColorDialogRunner().Run(initial, nullptr, &cancelled), initial);
  EXPECT_TRUE(cancelled);
}

TEST_F(ColorDialogTest, FieldAndStripDriveTheEditor) {
  KWColorDialog dialog(KWColor::FromRGB(255, 0, 0));
  ShowExposed(&dialog);
  // Value dominant: the field is hue across, saturation up.
  SendMouse(dialog.Field(), QEvent::MouseButtonPress, {130, 1});
  EXPECT_EQ(dialog.Editor()->HueBox()->value(), 179);
  EXPECT_EQ(dialog.Editor()->SaturationBox()->value(), 100);
  EXPECT_EQ(dialog.Editor()->BrightnessBox()->value(), 100);
  const int fieldRenders = dialog.Field()->ImageRenders();
  // The layout decides the strip's height, so the expected value is worked out from the actual one
  // instead of a fixed number.
  const int value = StripValueOfRow(130, dialog.Strip()->height());
  SendMouse(dialog.Strip(), QEvent::MouseButtonPress, {15, 130});
  EXPECT_EQ(dialog.Field()->DominantValue(), value);
  EXPECT_EQ(dialog.Field()->ImageRenders(), fieldRenders + 1);
  EXPECT_EQ(dialog.Editor()->BrightnessBox()->value(), PercentOfComponent(value, 255));
  dialog.accept();
  EXPECT_EQ(dialog.ResultColor(), QColorToKWColor(QColor::fromHsv(179, 255, value)));
}

// A translator that marks every text of the dialog's context.
class MarkingTranslator : public QTranslator {
 public:
  // A translator with no file loaded reports itself empty, and installTranslator() then sends no
  // language change.
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char*, int) const override {
    // A null string tells Qt that there is no translation here, so texts from other contexts stay
    // unmarked. A dialog label looked up in the wrong context would therefore fail the test.
    if (qstrcmp(context, "KWColorDialog") != 0) return QString();
    return QStringLiteral("<%1>").arg(QLatin1String(source));
  }
};

QStringList LabelTexts(const QWidget& widget) {
  QStringList texts;
  for (const QLabel* label : widget.findChildren<QLabel*>()) texts << label->text();
  return texts;
}

TEST_F(ColorDialogTest, TextsComeFromTheDialogsContextAndFollowALanguageChange) {
  KWColorDialog dialog(KWColor::FromRGB(1, 2, 3));
  EXPECT_EQ(dialog.windowTitle(), QLatin1String("Select Color"));
  EXPECT_TRUE(LabelTexts(dialog).contains(QLatin1String("H:")));

  MarkingTranslator translator;
  QCoreApplication::installTranslator(&translator);
  QApplication::processEvents();  // the language change is posted to each window
  // Read while the translator is still installed, since removing it triggers another language
  // change that restores the plain texts.
  const QStringList texts = LabelTexts(dialog);
  QCoreApplication::removeTranslator(&translator);
  QApplication::processEvents();
  for (const char* text : {"<H:>", "<S:>", "<%>", "<B:>", "<R:>", "<G:>", "<#>"})
    EXPECT_TRUE(texts.contains(QLatin1String(text))) << text;
  // The degree sign carries no marks, so it does not pass through the translator.
  EXPECT_TRUE(texts.contains(QString(QChar(0x00B0))));
  EXPECT_EQ(dialog.windowTitle(), QLatin1String("Select Color"));  // not set again

  // The title is set only during construction, so a dialog built under the translator keeps the
  // marked title even after the translator is removed.
  QCoreApplication::installTranslator(&translator);
  KWColorDialog translated(KWColor::FromRGB(1, 2, 3));
  QCoreApplication::removeTranslator(&translator);
  EXPECT_EQ(translated.windowTitle(), QLatin1String("<Select Color>"));
}

// --- The editor -----------------------------------------------------------

TEST(ColorShowerArithmeticTest, PercentConversions) {
  // The two directions treat fractions differently: 127 of 255 is 49.8 % and reads as 50, while 50
  // % of 255 is 127.5 and is cut to 127. That lets 50 % survive the trip to a component and back.
  EXPECT_EQ(PercentOfComponent(127, 255), 50);
  EXPECT_EQ(PercentOfComponent(255, 255), 100);
  EXPECT_EQ(ComponentOfPercent(50, 255), 127);
  EXPECT_EQ(ComponentOfPercent(100, 255), 255);
  // CMYK components run against the ink: 0 is full ink and 255 is none.
  EXPECT_EQ(CmykComponentOfInkPercent(40, 255), 153);  // 255 - trunc(102)
  EXPECT_EQ(InkPercentOfCmykComponent(0, 255), 100);
  EXPECT_EQ(InkPercentOfCmykComponent(255, 255), 0);
  EXPECT_EQ(HexTextOfColor(QColor(0, 255, 127)), QLatin1String("00ff7f"));
}

// Blanks do not count, one to five digits are unfinished, and a seventh digit or a non-hex
// character is refused. An empty field is acceptable, so the user can clear it.
TEST(HexStringValidatorTest, SixDigitsWithTheMasksBlanksIgnored) {
  struct Case {
    const char* input;
    QValidator::State expected;
  };
  const Case cases[] = {
      {"", QValidator::Acceptable},        {"        ", QValidator::Acceptable},
      {"f", QValidator::Intermediate},     {"12 3    ", QValidator::Intermediate},
      {"ab cd e ", QValidator::Intermediate}, {"00 ff 7f", QValidator::Acceptable},
      {"ABCDEF", QValidator::Acceptable},  {"1234567", QValidator::Invalid},
      {"g", QValidator::Invalid},          {"12 x4 56", QValidator::Invalid},
  };
  HexStringValidator validator;
  for (const Case& c : cases) {
    // validate() takes its arguments by non-const reference, so each case needs its own copy.
    QString input = QLatin1String(c.input);
    int pos = 0;
    EXPECT_EQ(validator.validate(input, pos), c.expected) << '"' << c.input << '"';
  }
}

TEST_F(ColorDialogTest, EditorShowsEveryFormOfTheColour) {
  KWColorShower editor(nullptr, KWColor::FromRGB(0, 255, 127));
  editor.setKWColor(KWColor::FromRGB(0, 255, 127));
  EXPECT_EQ(editor.HexEdit()->text(), QLatin1String("00 ff 7f"));
  EXPECT_EQ(editor.RedBox()->value(), 0);
  EXPECT_EQ(editor.GreenBox()->value(), 255);
  EXPECT_EQ(editor.BlueBox()->value(), 127);

  editor.setColor(QColor::fromHsv(30, 127, 255));
  EXPECT_EQ(editor.SaturationBox()->value(), 50);
  // A grey has no hue and QColor reports -1 for it; the box has to show 0.
  editor.setColor(QColor(90, 90, 90));
  EXPECT_EQ(editor.HueBox()->value(), 0);

  editor.SaturationBox()->setValue(50);  // grey with hue 0, saturation 50 %
  EXPECT_EQ(editor.CurrentColor().hsvSaturation(), 127);
  editor.SaturationBox()->setValue(100);
  EXPECT_EQ(editor.CurrentColor().hsvSaturation(), 255);
}

// Clearing the hex field drops the CMYK flag but leaves the colour alone and emits nothing. A
// single digit is already read as a whole number, so "f" becomes 00000f, which is blue 15, hue 240
// and brightness 15 / 255, shown as 6 %.
TEST_F(ColorDialogTest, OneHexDigitUpdatesEveryFieldAndBlankingOnlyTheCmykFlag) {
  UseHostKind(IHostAdapter::Plugin);
  KWColorShower editor(nullptr, KWColor());
  editor.setKWColor(ColorOfText("CMYK: 0 20 40 60 "));
  editor.show();
  ASSERT_TRUE(editor.IsCmykLast());
  const QColor before = editor.CurrentColor();
  QSignalSpy changes(&editor, &KWColorShower::currentColorChanged);

  editor.HexEdit()->setFocus();
  editor.HexEdit()->selectAll();
  QTest::keyClick(editor.HexEdit(), Qt::Key_Delete);
  EXPECT_FALSE(editor.IsCmykLast());
  EXPECT_EQ(editor.CurrentColor(), before);
  EXPECT_EQ(changes.count(), 0);

  editor.HexEdit()->setCursorPosition(0);
  QTest::keyClicks(editor.HexEdit(), QStringLiteral("f"));
  ASSERT_EQ(changes.count(), 1);
  EXPECT_EQ(editor.CurrentColor(), QColor(0, 0, 15));
  EXPECT_EQ(editor.BlueBox()->value(), 15);
  EXPECT_EQ(editor.HueBox()->value(), 240);
  EXPECT_EQ(editor.SaturationBox()->value(), 100);
  EXPECT_EQ(editor.BrightnessBox()->value(), 6);
  // The local converter has no RGB to CMYK: zeros, 100 % ink.
  EXPECT_EQ(editor.CmykBox(0)->value(), 100);
}

TEST_F(ColorDialogTest, CmykFieldsKeepWhatIsTyped) {
  UseHostKind(IHostAdapter::Plugin);
  KWColorShower editor(nullptr, KWColor());
  editor.setKWColor(ColorOfText("CMYK: 0 255 255 255 "));
  ASSERT_NE(editor.CmykBox(0), nullptr);
  EXPECT_EQ(editor.CmykBox(0)->value(), 100);
  EXPECT_EQ(editor.CmykBox(1)->value(), 0);
  // 40 % ink is stored as 255 - 102 = 153. If the editor derived CMYK again from the new RGB
  // value, the local converter's zeros would turn the box to 100, so the typed values must be kept
  // as they are.
  editor.CmykBox(0)->setValue(40);
  EXPECT_EQ(editor.CmykValues()[0], 153.0f);
  EXPECT_EQ(editor.CmykBox(0)->value(), 40);
  EXPECT_TRUE(editor.IsCmykLast());
  EXPECT_EQ(editor.RedBox()->value(), 153);  // the local CMYK to RGB
}

TEST_F(ColorDialogTest, EachEditEmitsOnceAfterTheSwatchRepainted) {
  UseHostKind(IHostAdapter::Plugin);
  KWColorShower editor(nullptr, KWColor::FromRGB(10, 20, 30));
  editor.setKWColor(KWColor::FromRGB(10, 20, 30));
  editor.show();
  std::vector<bool> swatchAgreed;
  // The lambda runs during the emission, so it sees the swatch as it is at that moment. One entry
  // that is true proves both that the edit emitted once and that the swatch already had the new
  // colour.
  QObject::connect(&editor, &KWColorShower::currentColorChanged, [&](QColor color) {
    swatchAgreed.push_back(editor.Swatch()->CurrentColor() == QColorToKWColor(color));
  });
  struct Edit {
    const char* name;
    std::function<void()> run;
  };
  // Each spin box edit sets a value different from the current one, because QSpinBox emits nothing
  // when the value stays the same. The hex case raises textEdited directly, and the last case
  // clicks the lower half of the swatch.
  const Edit edits[] = {
      {"red", [&] { editor.RedBox()->setValue(99); }},
      {"hue", [&] { editor.HueBox()->setValue(200); }},
      {"brightness", [&] { editor.BrightnessBox()->setValue(40); }},
      {"cyan", [&] { editor.CmykBox(0)->setValue(30); }},
      {"hex", [&] { editor.HexEdit()->textEdited(QStringLiteral("12 34 56")); }},
      {"revert", [&] { QTest::mouseClick(editor.Swatch(), Qt::LeftButton, {}, {30, 45}); }},
  };
  for (const Edit& edit : edits) {
    swatchAgreed.clear();
    edit.run();
    EXPECT_EQ(swatchAgreed, std::vector<bool>{true}) << edit.name;
  }
  swatchAgreed.clear();
  // Setting the colour from code updates the boxes without emitting, so a receiver can call it
  // without causing a loop.
  editor.setColor(QColor(1, 2, 3));
  EXPECT_TRUE(swatchAgreed.empty());
  EXPECT_EQ(editor.RedBox()->value(), 1);
}

// After the revert the dialog must forget that the last edit was CMYK. An RGB opening colour comes
// back as RGB, and a CMYK one comes back with its own components, not converted ones.
TEST_F(ColorDialogTest, RevertAfterACmykEditAnswersTheOpeningForm) {
  UseHostKind(IHostAdapter::Plugin);
  for (const char* text : {"RGB: 10 20 30 ", "CMYK: 0 20 40 60 "}) {
    const KWColor initial = ColorOfText(text);
    KWColorDialog dialog(initial);
    dialog.show();
    dialog.Editor()->CmykBox(2)->setValue(5);
    ASSERT_TRUE(dialog.Editor()->IsCmykLast());
    QTest::mouseClick(dialog.Editor()->Swatch(), Qt::LeftButton, {}, {30, 45});
    EXPECT_EQ(dialog.Editor()->CurrentColor(), KWColorToQColor(initial)) << text;
    dialog.accept();
    EXPECT_EQ(dialog.ResultColor(), initial) << text;
  }
}

TEST_F(ColorDialogTest, UpperHalfClickAndAReleaseAfterADragChangeNothing) {
  KWColorShower editor(nullptr, KWColor::FromRGB(10, 20, 30));
  editor.setKWColor(KWColor::FromRGB(10, 20, 30));
  editor.show();
  // Moves the current colour away from the opening one, so an unwanted revert would show as red 10
  // instead of 99.
  editor.RedBox()->setValue(99);
  QSignalSpy changes(&editor, &KWColorShower::currentColorChanged);
  KWColorShowLabel* swatch = editor.Swatch();

  QTest::mouseClick(swatch, Qt::LeftButton, {}, {30, 10});
  SendMouse(swatch, QEvent::MouseButtonPress, {30, 45});
  // One pixel past the drag threshold turns the press into a drag, so the release that follows
  // must not count as a click on the revert half.
  SendMouse(swatch, QEvent::MouseMove, {30 + QApplication::startDragDistance() + 1, 45});
  SendMouse(swatch, QEvent::MouseButtonRelease, {30, 45}, Qt::NoButton);
  EXPECT_EQ(changes.count(), 0);
  EXPECT_EQ(editor.CurrentColor(), QColor(99, 20, 30));
}

TEST_F(ColorDialogTest, ADragCarriesTheCurrentColour) {
  KWColorShower editor(nullptr, KWColor::FromRGB(10, 20, 30));
  editor.setKWColor(KWColor::FromRGB(10, 20, 30));
  editor.show();
  KWColorShowLabel* swatch = editor.Swatch();
  SendMouse(swatch, QEvent::MouseButtonPress, {30, 10});
  SendMouse(swatch, QEvent::MouseMove, {30, 10 + QApplication::startDragDistance() + 1});
  // The offscreen platform ends the drag at once; the object waits for
  // deletion, so its data can still be read.
  auto* drag = swatch->findChild<QDrag*>();
  ASSERT_NE(drag, nullptr);
  EXPECT_EQ(drag->source(), swatch);
  EXPECT_EQ(drag->mimeData()->colorData().value<QColor>(), QColor(10, 20, 30));
  EXPECT_EQ(drag->pixmap().size(), QSize(30, 20));
}

TEST_F(ColorDialogTest, AValidDropSetsTheEditorAndInvalidDataIsIgnored) {
  struct Case {
    const char* name;
    std::function<void(QMimeData&)> fill;
    bool accepted;
    QColor expected;
  };
  const QColor unchanged(10, 20, 30);
  // A bad name and an invalid QColor still fill the colour format of the mime data, so the
  // presence of that format is not enough: the colour must be converted and checked for validity.
  const Case cases[] = {
      {"colour", [](QMimeData& m) { m.setColorData(QColor(1, 2, 3)); }, true, QColor(1, 2, 3)},
      {"colour name", [](QMimeData& m) { m.setColorData(QStringLiteral("#102030")); }, true,
       QColor(16, 32, 48)},
      {"bad name", [](QMimeData& m) { m.setColorData(QStringLiteral("nonsense")); }, false,
       unchanged},
      {"invalid colour", [](QMimeData& m) { m.setColorData(QColor()); }, false, unchanged},
      {"text only", [](QMimeData& m) { m.setText(QStringLiteral("red")); }, false, unchanged},
  };
  for (const Case& c : cases) {
    KWColorShower editor(nullptr, KWColor::FromRGB(10, 20, 30));
    editor.setKWColor(KWColor::FromRGB(10, 20, 30));
    QSignalSpy changes(&editor, &KWColorShower::currentColorChanged);
    QMimeData data;
    c.fill(data);
    QDragEnterEvent enter({30, 10}, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor.Swatch(), &enter);
    EXPECT_EQ(enter.isAccepted(), c.accepted) << c.name;
    // The drop is sent even where the enter was refused, so the drop handler has to check the data
    // for itself.
    QDropEvent drop(QPointF(30, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor.Swatch(), &drop);
    EXPECT_EQ(drop.isAccepted(), c.accepted) << c.name;
    EXPECT_EQ(editor.CurrentColor(), c.expected) << c.name;
    EXPECT_EQ(editor.Swatch()->CurrentColor(), QColorToKWColor(c.expected)) << c.name;
    EXPECT_EQ(editor.RedBox()->value(), c.expected.red()) << c.name;
    EXPECT_EQ(changes.count(), c.accepted ? 1 : 0) << c.name;
  }
}

TEST_F(ColorDialogTest, StandaloneHostShowsNoCmykAndIsNeverAsked) {
  host_.ResetCounters();
  {
    KWColorDialog dialog(KWColor::FromRGB(10, 20, 30));
    dialog.show();
    EXPECT_FALSE(dialog.Editor()->IsCmykShown());
    EXPECT_EQ(dialog.Editor()->CmykBox(0), nullptr);
    dialog.Editor()->RedBox()->setValue(50);
    dialog.Editor()->HexEdit()->textEdited(QStringLiteral("ab cd ef"));
    SendMouse(dialog.Field(), QEvent::MouseButtonPress, {100, 100});
    QTest::mouseClick(dialog.Editor()->Swatch(), Qt::LeftButton, {}, {30, 45});
    // grab() forces a full paint, so a host conversion made while painting would be counted as
    // well.
    dialog.grab();
    dialog.accept();
    EXPECT_EQ(dialog.ResultColor(), KWColor::FromRGB(10, 20, 30));
  }
  EXPECT_EQ(host_.ColorConversions(), 0);
}

TEST_F(ColorDialogTest, PluginHostAnswersCmykAfterACmykEdit) {
  UseHostKind(IHostAdapter::Plugin);
  // Reset before the dialog is built, so the count includes the conversions needed to fill the
  // CMYK boxes from the RGB opening colour.
  host_.ResetCounters();
  KWColorDialog dialog(KWColor::FromRGB(10, 20, 30));
  dialog.show();
  ASSERT_TRUE(dialog.Editor()->IsCmykShown());
  EXPECT_GT(host_.ColorConversions(), 0);
  dialog.Editor()->CmykBox(0)->setValue(40);
  dialog.accept();
  const KWColor result = dialog.ResultColor();
  // The last edit was an ink value, so the answer is CMYK although the dialog was opened with RGB.
  EXPECT_EQ(result.space, kColorSpaceCMYK);
  EXPECT_EQ(result.components[0], 153);
}

}  // namespace
