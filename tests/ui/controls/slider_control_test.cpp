/*
 * Checks that a SliderControl keeps its slider, its edit box and the value it reports in step,
 * whichever of them is worked. A test adds a control to a FakeFilterWindow, sets a start value
 * with SetParameter, acts on the slider, box or label, and compares the window's log of values and
 * undo steps. SetParameter leaves no entry in that log, so what is found there comes from the
 * action under test. Mouse positions are worked out by asking the slider which value each pixel
 * stands for, so the control must be shown and laid out first.
 */
#include "ui/controls/slider_control.h"

#include <memory>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include "app/base/base_graphics_application.h"
#include "controls/fake_filter_window.h"
#include "params/filter_parameter_table.h"
#include "services/fake_screen_info.h"
#include "ui/controls/custom_slider.h"
#include "ui/controls/slider_edit_box.h"
#include "widgets/widget_test_app.h"

namespace {

// Keys of this test's own; only kTableKey is in the parameter table.
constexpr int kKey = 0x53544b31;       // "STk1"
constexpr int kTableKey = 0x53544b32;  // "STk2", default 30
// Serves a second control in the same window, and also as a key that the control under test must
// ignore.
constexpr int kOtherKey = 0x53544b33;

// Being a base class, it is constructed before the fixture's members, so the application exists by
// the time the window member, a widget, is built.
struct WithApp {
  WithApp() {
    WidgetTestApp();
    FilterParameterTable::Instance().AddParameter(kTableKey, kParameterTypeInt, 30, "Test slider", 0,
                                                  true);
  }
};

// Has to match the text the fake window logs for a value, character by character, since the logs
// are compared as strings.
QString Value(int key, const QVariant& value) {
  return QStringLiteral("value %1 %2").arg(key).arg(value.toString());
}

// A window wide enough that each value of a 0..100 slider owns a few pixels.
class SliderControlTest : public testing::Test, WithApp {
 protected:
  // Hidden while whole: closing takes the focus out of an edit box, whose
  // commit must not reach a window that is half destroyed.
  ~SliderControlTest() override { window.hide(); }

  SliderControl* Add(SliderControl* control) {
    window.AddControl(control);
    window.resize(640, 80);
    window.show();
    // Lets the show and the layout take effect, so that the slider has its real width when PointOf
    // measures it.
    QApplication::processEvents();
    return control;
  }
  IntSliderControl* AddInt(int key, int min, int max, int labelWidth = 60) {
    return static_cast<IntSliderControl*>(
        Add(new IntSliderControl(key, "Length", "How long", min, max, labelWidth)));
  }

  // The middle of the pixels of the slider that stand for value, in window
  // coordinates.
  QPoint PointOf(SliderControl* control, int value) const {
    // Scans the middle row of the slider and takes the midpoint of the first and last matching
    // pixel: if x 300 to 304 stand for the value, the result is 302. When no pixel matches, the
    // test is marked failed but goes on with an x of -1.
    CustomSlider* slider = control->Slider();
    int first = -1, last = -1;
    const int y = slider->height() / 2;
    for (int x = 0; x < slider->width(); ++x) {
      if (slider->ValueAtPosition({x, y}) != value) continue;
      if (first < 0) first = x;
      last = x;
    }
    EXPECT_GE(first, 0) << "no pixel for " << value;
    return slider->mapTo(&window, QPoint((first + last) / 2, y));
  }

  // A left-button drag through every position from one value to another.
  void Drag(SliderControl* control, int from, int to) {
    // The events go to the native window rather than to the slider, so Qt itself picks the
    // receiving widget. That is why the points are in window coordinates.
    QWindow* handle = window.windowHandle();
    QTest::mousePress(handle, Qt::LeftButton, {}, PointOf(control, from));
    const int step = to > from ? 1 : -1;
    // Dragging from 50 to 47 moves over 49, 48 and 47 and stops before 46. With equal ends the
    // loop body does not run, leaving just a press and a release.
    for (int v = from + step; v != to + step; v += step) QTest::mouseMove(handle, PointOf(control, v));
    QTest::mouseRelease(handle, Qt::LeftButton, {}, PointOf(control, to));
  }

  FakeFilterWindow window;
};

TEST_F(SliderControlTest, StartsWithAnEmptyBoxAndTheSliderWhereItsRangeLeftIt) {
  SliderControl* control = AddInt(kKey, 10, 100);
  EXPECT_EQ(control->EditBox()->text(), "");
  // The slider's own value of 0 lies below the range, so setting the range has moved it to 10. The
  // box stays empty until a value is handed over or chosen.
  EXPECT_EQ(control->Slider()->value(), 10);
  EXPECT_EQ(control->Keys(), QVector<int>{kKey});
  EXPECT_EQ(control->toolTip(), "How long");
  EXPECT_EQ(control->EditBox()->toolTip(), "How long");
  EXPECT_EQ(control->Label()->text(), "Length");
  EXPECT_EQ(control->Slider()->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(control->EditBox()->minimumWidth(), SliderEditBox::WidthForMaximum(100));
  EXPECT_TRUE(window.Events().isEmpty());
}

TEST_F(SliderControlTest, KneeSetsTheDefaultAtHalfTheTravel) {
  // The knee at 0.5 splits the travel into two linear scales around the default 20: positions 0 to
  // 50 cover 0 to 20, and 50 to 100 cover 20 to 100. Position 25 therefore means 10, and 75 means
  // 20 + 80 / 2 = 60.
  SliderControl* control = Add(new SliderControl(kKey, {"Knee", "", 0, 100, 0.5, 20, 1, true, 0}));
  window.SetParameter(kKey, 10);
  EXPECT_EQ(control->Slider()->value(), 25);
  EXPECT_EQ(control->EditBox()->text(), "10");

  const struct {
    int position;
    int shown;
  } cases[] = {{50, 20}, {75, 60}, {100, 100}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.position);
    window.ClearEvents();
    // Each position differs from the one before, so the slider does change in every case. Moving
    // it from code is reported like a user's move, but adds no undo step.
    control->Slider()->setValue(c.position);
    EXPECT_DOUBLE_EQ(control->Value(), c.shown);
    EXPECT_EQ(control->EditBox()->text(), QString::number(c.shown));
    EXPECT_EQ(window.Log(), QStringList{Value(kKey, c.shown)});
  }
}

TEST_F(SliderControlTest, SetupOutsideItsBoundsFallsBack) {
  // A knee above 1 becomes one linear scale; a default outside the range
  // becomes the minimum (seen through a knee that is kept).
  SliderControl* linear = Add(new SliderControl(kKey, {"", "", 0, 100, 1.5, 20, 1, true, 0}));
  // With a single scale the default of 20 plays no part, so position 50 simply means 50.
  linear->Slider()->setValue(50);
  EXPECT_DOUBLE_EQ(linear->Value(), 50);
  SliderControl* badDefault = Add(new SliderControl(kOtherKey, {"", "", 0, 100, 0.5, 120, 1, true, 0}));
  badDefault->Slider()->setValue(50);  // the knee now stands for the minimum
  EXPECT_DOUBLE_EQ(badDefault->Value(), 0);
}

TEST_F(SliderControlTest, ShowsAHandedValueClampedAndSilently) {
  SliderControl* control = AddInt(kKey, 0, 100);
  window.SetParameter(kKey, 250);
  EXPECT_EQ(control->Slider()->value(), 100);
  EXPECT_EQ(control->EditBox()->text(), "100");
  window.SetParameter(kOtherKey, 20);
  EXPECT_EQ(control->Slider()->value(), 100);
  EXPECT_EQ(control->EditBox()->text(), "100");
  // Slider and box round separately: the slider drops the half, the box rounds it up.
  window.SetParameter(kKey, 42.5);  // halves upward in the box
  EXPECT_EQ(control->Slider()->value(), 42);
  EXPECT_EQ(control->EditBox()->text(), "43");
  // A text that is no number converts to 0, which this range contains, so 0 is shown.
  window.SetParameter(kKey, "not a number");
  EXPECT_EQ(control->Slider()->value(), 0);
  EXPECT_EQ(control->EditBox()->text(), "0");
  EXPECT_TRUE(window.Events().isEmpty());
}

TEST_F(SliderControlTest, RealModeRunsTheSliderOverAThousandPositions) {
  // The false selects real numbers, and a knee of 0 leaves one linear scale. Each of the 1000
  // positions is worth 2.5 / 1000 = 0.0025, so 1.25 sits at 500 and position 400 reports 1.0.
  SliderControl* control = Add(new SliderControl(kKey, {"", "", 0, 2.5, 0, 0, 0.1, false, 0}));
  window.SetParameter(kKey, 1.25);
  EXPECT_EQ(control->Slider()->maximum(), 1000);
  EXPECT_EQ(control->Slider()->value(), 500);
  EXPECT_EQ(control->EditBox()->text(), "1.25");
  control->Slider()->setValue(400);
  ASSERT_EQ(window.Events().size(), 1);
  EXPECT_EQ(window.Events()[0].value.userType(), QMetaType::Double);
  EXPECT_DOUBLE_EQ(window.Events()[0].value.toDouble(), 1.0);
  EXPECT_EQ(control->EditBox()->text(), "1.00");
}

TEST_F(SliderControlTest, DragAddsAnUndoStepOnlyPastAFiftiethOfTheRange) {
  // The limit is a fiftieth of the range and has to be exceeded: for 0..100 it is 2, so a drag by
  // 2 adds no undo step and one by 3 does; for -100..100 it is 4. The direction does not matter,
  // and the values are reported either way.
  const struct {
    int min, max, from, to;
    QStringList log;
  } cases[] = {
      {0, 100, 50, 52, {Value(kKey, 51), Value(kKey, 52)}},
      {0, 100, 50, 53, {Value(kKey, 51), Value(kKey, 52), Value(kKey, 53), "undo"}},
      {0, 100, 50, 47, {Value(kKey, 49), Value(kKey, 48), Value(kKey, 47), "undo"}},
      {-100, 100, 0, 4, {Value(kKey, 1), Value(kKey, 2), Value(kKey, 3), Value(kKey, 4)}},
      {-100, 100, 0, 5,
       {Value(kKey, 1), Value(kKey, 2), Value(kKey, 3), Value(kKey, 4), Value(kKey, 5), "undo"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " " << c.from << "->" << c.to);
    // Deleted at the end of each pass, so that the window does not hold two controls answering to
    // the same key.
    std::unique_ptr<SliderControl> control(AddInt(kKey, c.min, c.max));
    window.SetParameter(kKey, c.from);
    Drag(control.get(), c.from, c.to);
    EXPECT_EQ(control->Slider()->value(), c.to);
    EXPECT_EQ(window.Log(), c.log);
    window.ClearEvents();
  }
}

TEST_F(SliderControlTest, GrooveClickJumpsAndReportsBeforeAnyDrag) {
  SliderControl* control = AddInt(kKey, 0, 100);
  window.SetParameter(kKey, 10);
  QWindow* handle = window.windowHandle();
  QTest::mousePress(handle, Qt::LeftButton, {}, PointOf(control, 80));
  EXPECT_EQ(control->Slider()->value(), 80);
  EXPECT_EQ(control->EditBox()->text(), "80");
  EXPECT_EQ(window.Log(), QStringList{Value(kKey, 80)});
  QTest::mouseRelease(handle, Qt::LeftButton, {}, PointOf(control, 80));
  // The distance is measured from the value before the press jumped: 80 - 10 = 70 is past the
  // limit of 2. Measured from 80 it would be 0, and no undo step would follow.
  EXPECT_EQ(window.Log(), (QStringList{Value(kKey, 80), "undo"}));
}

TEST_F(SliderControlTest, AReleaseBeforeAnyPressMeasuresFromTheStartPosition) {
  SliderControl* control = AddInt(kKey, -100, 100);
  ASSERT_EQ(control->Slider()->value(), 0);
  // The range -100..100 contains 0, so the slider starts there and the distance is 0. Counting
  // from the minimum instead would give 100, past the limit of 4, and add an undo step.
  QTest::mouseRelease(window.windowHandle(), Qt::LeftButton, {}, PointOf(control, 0));
  EXPECT_TRUE(window.Events().isEmpty());
}

TEST_F(SliderControlTest, ACommittedBoxValueReportsThenAddsAnUndoStep) {
  SliderControl* control = AddInt(kKey, 0, 100);
  window.SetParameter(kKey, 40);
  control->EditBox()->setText("70");  // as typed: the slider follows silently
  EXPECT_EQ(control->Slider()->value(), 70);
  EXPECT_TRUE(window.Events().isEmpty());
  // Only the commit reports, and the value comes before the undo step.
  control->EditBox()->CommitText();
  EXPECT_EQ(window.Log(), (QStringList{Value(kKey, 70), "undo"}));
  EXPECT_EQ(control->Slider()->value(), 70);
}

TEST_F(SliderControlTest, DoubleClickRestoresTheTableDefaultAndAlwaysReportsIt) {
  SliderControl* control = AddInt(kTableKey, 0, 100);
  const QStringList restored{Value(kTableKey, 30), "undo"};
  // Starting at 30 the slider does not move, so the report cannot depend on a change of its
  // position. This is where a table default differs from the fallback tested below.
  for (int start : {70, 30}) {
    SCOPED_TRACE(start);
    window.SetParameter(kTableKey, start);
    window.ClearEvents();
    QTest::mouseDClick(control->Slider(), Qt::LeftButton, {}, control->Slider()->rect().center());
    EXPECT_EQ(window.Log(), restored);
    EXPECT_EQ(control->Slider()->value(), 30);
    EXPECT_EQ(control->EditBox()->text(), "30");
  }
  // On the label, too.
  window.SetParameter(kTableKey, 90);
  window.ClearEvents();
  QTest::mouseDClick(control->Label(), Qt::LeftButton);
  EXPECT_EQ(window.Log(), restored);
}

TEST_F(SliderControlTest, WithoutATableEntryTheFallbackIsAnOrdinarySliderMove) {
  SliderControl* control = AddInt(kKey, 10, 100);
  // The fallback goes through the slider, so it is reported only when the position changes, and no
  // undo step follows. The case without a fallback has to come first, because the control is
  // shared and keeps the one it is given.
  const struct {
    bool setFallback;
    int start;
    QStringList log;
  } cases[] = {
      {false, 50, {Value(kKey, 10)}},  // the minimum until a fallback is given
      {true, 70, {Value(kKey, 40)}},
      {true, 40, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.start);
    if (c.setFallback) control->SetFallbackDefault(40);
    window.SetParameter(kKey, c.start);
    window.ClearEvents();
    QTest::mouseDClick(control->Slider(), Qt::LeftButton, {}, control->Slider()->rect().center());
    EXPECT_EQ(window.Log(), c.log);
  }
}

TEST_F(SliderControlTest, WheelScrollsTheEnclosingPaneAndLeavesTheValue) {
  QScrollArea area;
  auto* content = new FakeFilterWindow;
  auto* control = new IntSliderControl(kKey, "Length", "", 0, 100, 60);
  content->AddControl(control);
  // Much taller than the 200 pixels of the area, so that the scroll bar has somewhere to go.
  content->setMinimumSize(400, 2000);
  area.setWidget(content);
  area.resize(420, 200);
  area.show();
  QApplication::processEvents();
  content->SetParameter(kKey, 50);

  for (QWidget* target : {static_cast<QWidget*>(control->Slider()), static_cast<QWidget*>(control->Label())}) {
    SCOPED_TRACE(target->metaObject()->className());
    // Back to the top for each target, or the scrolling caused by the slider would also pass for
    // the label.
    area.verticalScrollBar()->setValue(0);
    const QPoint at = target->rect().center();
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    // Only a wheel event from the window system travels up to the parents.
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    // sendEvent would reset the spontaneous flag set above, so the event is handed to notify
    // directly.
    QApplication::instance()->notify(target, &wheel);
    EXPECT_EQ(control->Slider()->value(), 50);
    EXPECT_GT(area.verticalScrollBar()->value(), 0);
  }
  EXPECT_TRUE(content->Events().isEmpty());
}

TEST_F(SliderControlTest, OnlyTheSymmetricRangeShowsTheCentreMark) {
  const QString programLook = LoadApplicationStyleSheet();
  // With an empty sheet the styled cases would merely repeat the plain ones.
  ASSERT_FALSE(programLook.isEmpty());
  // The program's style sheet paints the background again with the handle.
  for (const auto& [min, max, sheet, mark] :
       {std::tuple{-100, 100, QString(), true}, {0, 100, QString(), false},
        {-100, 100, programLook, true}, {0, 100, programLook, false}}) {
    SCOPED_TRACE(testing::Message() << min << (sheet.isEmpty() ? " plain" : " styled"));
    window.setStyleSheet(sheet);
    std::unique_ptr<SliderControl> control(AddInt(kKey, min, max));
    window.SetParameter(kKey, 0);
    const QImage image = window.grab().toImage();
    CustomSlider* slider = control->Slider();
    // The column checked lies beside the slider's middle, from 3 pixels below its top to 5 above
    // its half height. A single pixel there that is not black means there is no mark.
    const QPoint top = slider->mapTo(&window, QPoint(slider->width() / 2 - 1, 3));
    const QPoint bottom = slider->mapTo(&window, QPoint(slider->width() / 2 - 1, slider->height() / 2 - 5));
    bool black = true;
    for (int y = top.y(); y <= bottom.y(); ++y) black = black && image.pixelColor(top.x(), y) == Qt::black;
    EXPECT_EQ(black, mark);
  }
}

TEST_F(SliderControlTest, LabelMarginGrowsWithTheScreenDpi) {
  const struct {
    int dpi, margin;
  } cases[] = {{96, 6}, {120, 7}, {144, 9}};
  // The margin is 6 pixels at 96 dpi, scaled and cut to a whole number: 120 dpi gives 7.5, hence
  // 7, and 144 gives 9. The minimum width of 60 is not scaled.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dpi);
    // Must stand before the control is built: the control is not shown or added to a window, so
    // its margin is settled in the constructor.
    FakeScreenInfo screens({FakeScreenInfo::Screen(QRect(0, 0, 1920, 1080), c.dpi, 1)});
    IntSliderControl control(kKey, "Length", "", 0, 100, 60);
    EXPECT_EQ(control.Label()->contentsMargins(), QMargins(0, 0, c.margin, 0));
    EXPECT_EQ(control.Label()->minimumWidth(), 60);
    EXPECT_EQ(control.Label()->alignment(), Qt::AlignRight | Qt::AlignVCenter);
  }
}

TEST_F(SliderControlTest, LabelWidthZeroPutsTheLabelOnItsOwnRow) {
  // A width of 0 also drops the right margin, which otherwise separates the label from the slider
  // beside it.
  SliderControl* above = AddInt(kKey, 0, 100, 0);
  EXPECT_EQ(above->Label()->contentsMargins(), QMargins());
  EXPECT_LE(above->Label()->geometry().bottom(), above->Slider()->geometry().top());
  SliderControl* beside = AddInt(kOtherKey, 0, 100, 60);
  EXPECT_LT(beside->Label()->geometry().right(), beside->Slider()->geometry().left());
}

}  // namespace
