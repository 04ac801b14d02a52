/*
 * Sends synthetic mouse and wheel events to a horizontal slider and watches its value, its signals
 * and its painted pixels. ValueAtPosition supplies the value expected under a point, and the press
 * test checks that a left press lands on that same value. The fixture's slider is never shown:
 * events are delivered to it directly, and grab() renders it off screen. Only the wheel test opens
 * a window, because it needs a laid-out scroll area around a slider of its own.
 */
#include "ui/controls/custom_slider.h"

#include <QImage>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "widgets/widget_test_app.h"

namespace {

// Bases are constructed before members, so the application exists by the time the fixture builds
// its slider. Qt aborts when a widget is made without one.
struct WithApp {
  WithApp() { WidgetTestApp(); }
};

// A slider wide enough that each value owns a few pixels.
class CustomSliderTest : public testing::Test, WithApp {
 protected:
  CustomSliderTest() : slider(Qt::Horizontal) {
    slider.setTickPosition(QSlider::TicksAbove);
    slider.setRange(0, 100);
    slider.resize(520, 30);
  }

  CustomSlider slider;
};

TEST_F(CustomSliderTest, LeftPressJumpsToTheClickAfterReportingThePress) {
  slider.setValue(10);
  QStringList order;
  // Reads the value at the moment of the signal, so "down 10" proves the press is reported while
  // the old value still stands.
  QObject::connect(&slider, &CustomSlider::mouseWentDown, [&] { order << "down " + QString::number(slider.value()); });
  QObject::connect(&slider, &QSlider::valueChanged, [&](int v) { order << "value " + QString::number(v); });

  // 520 * 3 / 4 = 390, three quarters along the widget, hence a value near 75.
  const int x = slider.width() * 3 / 4;
  const int expected = slider.ValueAtPosition({x, 15});
  EXPECT_NEAR(expected, 75, 2);
  QTest::mousePress(&slider, Qt::LeftButton, {}, {x, 15});
  EXPECT_EQ(order, (QStringList{"down 10", "value " + QString::number(expected)}));
  EXPECT_TRUE(slider.isSliderDown());  // the handle under the cursor is being dragged

  QSignalSpy released(&slider, &CustomSlider::mouseWasReleased);
  QSignalSpy undo(&slider, &CustomSlider::AddUndoStep);
  QTest::mouseRelease(&slider, Qt::LeftButton, {}, {x, 15});
  EXPECT_EQ(released.count(), 1);
  EXPECT_EQ(undo.count(), 1);
  EXPECT_FALSE(slider.isSliderDown());
}

TEST_F(CustomSliderTest, OtherButtonsNeitherJumpNorReportAPress) {
  slider.setValue(10);
  QSignalSpy down(&slider, &CustomSlider::mouseWentDown);
  QTest::mousePress(&slider, Qt::RightButton, {}, {slider.width() - 20, 15});
  EXPECT_EQ(slider.value(), 10);
  EXPECT_EQ(down.count(), 0);
  QTest::mouseRelease(&slider, Qt::RightButton, {}, {slider.width() - 20, 15});
}

TEST_F(CustomSliderTest, TheEndsOfTheGrooveReachTheEndsOfTheRange) {
  EXPECT_EQ(slider.ValueAtPosition({0, 15}), 0);
  EXPECT_EQ(slider.ValueAtPosition({slider.width() - 1, 15}), 100);
  EXPECT_NEAR(slider.ValueAtPosition({slider.width() / 2, 15}), 50, 1);
}

TEST_F(CustomSliderTest, DoubleClickIsReportedAndNotHandled) {
  slider.setValue(30);
  QSignalSpy doubleClicked(&slider, &CustomSlider::doubleClicked);
  QSignalSpy changed(&slider, &QSlider::valueChanged);
  // The double-click event alone, at a place a press would jump to.
  QTest::mouseEvent(QTest::MouseDClick, &slider, Qt::LeftButton, {}, {slider.width() - 20, 15});
  EXPECT_EQ(doubleClicked.count(), 1);
  EXPECT_EQ(slider.value(), 30);
  EXPECT_EQ(changed.count(), 0);
}

TEST_F(CustomSliderTest, WheelPassesToTheScrollingPane) {
  QScrollArea area;
  auto* content = new QWidget;
  auto* layout = new QVBoxLayout(content);
  auto* inner = new CustomSlider(Qt::Horizontal);
  inner->setRange(0, 100);
  inner->setValue(50);
  layout->addWidget(inner);
  content->setMinimumSize(300, 2000);
  area.setWidget(content);
  area.resize(320, 200);
  area.show();
  QApplication::processEvents();

  const QPoint at = inner->rect().center();
  // An angle delta of -120 is one notch towards the user, which scrolls down and raises the scroll
  // bar from 0.
  QWheelEvent wheel(at, inner->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                    Qt::NoModifier, Qt::NoScrollPhase, false);
  // Only a wheel event from the window system travels up to the parents.
  QSpontaneKeyEvent::setSpontaneous(&wheel);
  // Calls notify() directly because sendEvent() would clear the spontaneous flag just set.
  QApplication::instance()->notify(inner, &wheel);
  EXPECT_EQ(inner->value(), 50);
  EXPECT_GT(area.verticalScrollBar()->value(), 0);
}

// Whether the centre mark's column holds black pixels in the upper half.
bool HasCentreMark(CustomSlider& slider) {
  // Widget and image coordinates agree only at a device pixel ratio of 1. For the 520 x 30 slider
  // this reads column 259, rows 3 to 10; a slider lower than 16 pixels would leave no rows to read
  // and yield true.
  const QImage image = slider.grab().toImage();
  const int x = slider.width() / 2 - 1;
  for (int y = 3; y <= slider.height() / 2 - 5; ++y)
    if (image.pixelColor(x, y) != Qt::black) return false;
  return true;
}

TEST_F(CustomSliderTest, OnlyASymmetricRangeShowsTheCentreMark) {
  struct Case {
    int minimum, maximum, value;
    bool mark;
  } const cases[] = {
      {-100, 100, -100, true},
      {-100, 100, 0, true},  // the handle sits below the mark
      {0, 100, 0, false},
      {-50, 100, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.minimum << ".." << c.maximum << " at " << c.value);
    // The range goes first, since setValue() clamps to the current one: -100 set under 0..100
    // would end up as 0.
    slider.setRange(c.minimum, c.maximum);
    slider.setValue(c.value);
    EXPECT_EQ(HasCentreMark(slider), c.mark);
  }
}

}  // namespace
