#include "ui/controls/rotation_control.h"

#include <gtest/gtest.h>

#include <QCursor>
#include <QHBoxLayout>
#include <QImage>
#include <QMouseEvent>
#include <QtTest/QTest>
#include <memory>

#include "controls/fake_filter_window.h"
#include "params/four_char_code.h"
#include "params/qt_printers.h"
#include "ui/controls/slider_edit_box.h"
#include "widgets/widget_test_app.h"

namespace {

// Another widget of the window: counts the mouse events that reach it.
class Bystander : public QWidget {
 public:
  Bystander() {
    setFixedSize(100, 100);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
  }
  int moves = 0;
  int releases = 0;

 protected:
  void mouseMoveEvent(QMouseEvent*) override { ++moves; }
  void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
};

// A window holding one dial, connected to a fake filter window, and a
// bystander beside it. The cursor is set by the test; presses and releases
// go through the window, as the platform delivers them.
class DialFixture : public ::testing::Test {
 protected:
  void Build(bool inclination) {
    WidgetTestApp();
    key_ = inclination ? Code::INcl : Code::PIsd;
    window_ = std::make_unique<QWidget>();
    auto* layout = new QHBoxLayout(window_.get());
    filter_window_ = new FakeFilterWindow();
    control_ = new RotationControl(key_, "Direction", "Where the strokes go", inclination);
    filter_window_->AddControl(control_);
    layout->addWidget(filter_window_);
    bystander_ = new Bystander();
    layout->addWidget(bystander_);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    QApplication::setActiveWindow(window_.get());
    dial_ = control_->findChild<RotationCanvas*>();
    box_ = control_->findChild<SliderEditBox*>();
    ASSERT_TRUE(dial_ && box_);
  }

  void TearDown() override {
    // A drag that lost its release leaves the button held as Qt sees it.
    if (window_ && QGuiApplication::mouseButtons() != Qt::NoButton)
      QTest::mouseRelease(window_->windowHandle(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
  }

  // The dial's pivot in its own pixels.
  QPoint Pivot() const {
    return key_ == Code::INcl ? QPoint(12, dial_->height() - 13)
                        : QPoint((dial_->width() - 1) / 2, (dial_->height() - 1) / 2);
  }

  void MoveCursorTo(QWidget* widget, QPoint local) {
    QCursor::setPos(widget->mapToGlobal(local));
    QCoreApplication::processEvents();
  }
  void PressAt(QWidget* widget, QPoint local) {
    MoveCursorTo(widget, local);
    QTest::mousePress(window_->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(window_.get(), local));
  }
  void ReleaseAt(QWidget* widget, QPoint local) {
    MoveCursorTo(widget, local);
    QTest::mouseRelease(window_->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                        widget->mapTo(window_.get(), local));
  }
  // A move that carries no button, as the platform reports one after a
  // release that went to another program.
  void SendButtonlessMove(QWidget* widget) {
    const QPoint local(50, 50);
    QMouseEvent move(QEvent::MouseMove, local, widget->mapToGlobal(local), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
  }

  QString Value(int angle) const { return QString("value %1 %2").arg(key_).arg(angle); }

  int key_ = 0;
  std::unique_ptr<QWidget> window_;
  FakeFilterWindow* filter_window_ = nullptr;
  RotationControl* control_ = nullptr;
  RotationCanvas* dial_ = nullptr;
  SliderEditBox* box_ = nullptr;
  Bystander* bystander_ = nullptr;
};

struct CursorCase {
  const char* name;
  bool inclination;
  QPoint offset;  // the cursor from the pivot, screen y downward
  int angle;      // reported, shown in the box and drawn by the needle
};

void PrintTo(const CursorCase& c, std::ostream* os) { *os << c.name; }

class DialCursorTest : public DialFixture, public ::testing::WithParamInterface<CursorCase> {};

TEST_P(DialCursorTest, PressAndReleaseReportTheCursorsAngle) {
  const CursorCase& c = GetParam();
  Build(c.inclination);
  PressAt(dial_, Pivot() + c.offset);
  ReleaseAt(dial_, Pivot() + c.offset);
  EXPECT_EQ(filter_window_->Log(), (QStringList{Value(c.angle), Value(c.angle), "undo"}));
  EXPECT_EQ(dial_->Angle(), c.angle);
  EXPECT_EQ(box_->text(), QString::number(c.angle));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DialCursorTest,
    ::testing::Values(
        // The dial's pi is a little above the true one: down gives 269, not
        // 270, and the exact right 359.
        CursorCase{"FullDown", false, {0, 20}, 269}, CursorCase{"FullLeft", false, {-20, 0}, 180},
        CursorCase{"FullUp", false, {0, -20}, 90}, CursorCase{"FullRight", false, {20, 0}, 359},
        CursorCase{"FullUpRight", false, {18, -18}, 45}, CursorCase{"FullDownRight", false, {18, 18}, 314},
        // Past its quarter the needle pins to an end: 269 and 359 to 0, 180 to 90.
        CursorCase{"QuarterBelow", true, {0, 10}, 0}, CursorCase{"QuarterLeft", true, {-10, 0}, 90},
        CursorCase{"QuarterUpRight", true, {10, -10}, 45}, CursorCase{"QuarterRight", true, {20, 0}, 0}),
    [](const ::testing::TestParamInfo<CursorCase>& info) { return std::string(info.param.name); });

enum class Entry { kHanded, kTypedAndLeft, kArrowUp, kTypedAndReturn };

struct ValueCase {
  const char* name;
  bool inclination;
  Entry entry;
  int value;                        // handed in, typed, or the start of the arrow step
  std::vector<const char*> heard;   // "v" stands for a ValueChanged of the needle's angle
  int needle;
  const char* box;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

class DialValueTest : public DialFixture, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(DialValueTest, ShowsAndReportsTheNormalisedAngle) {
  const ValueCase& c = GetParam();
  Build(c.inclination);
  switch (c.entry) {
    case Entry::kHanded:
      filter_window_->SetParameter(key_, c.value);
      break;
    case Entry::kTypedAndLeft:
    case Entry::kTypedAndReturn:
      box_->setFocus();
      QTest::keyClicks(box_, QString::number(c.value));
      if (c.entry == Entry::kTypedAndLeft) {
        bystander_->setFocus();
      } else {
        QTest::keyClick(box_, Qt::Key_Return);
      }
      break;
    case Entry::kArrowUp:
      filter_window_->SetParameter(key_, c.value);
      box_->setFocus();
      QTest::keyClick(box_, Qt::Key_Up);
      break;
  }
  QStringList expected;
  for (const char* h : c.heard) expected << (QString(h) == "v" ? Value(c.needle) : QString(h));
  EXPECT_EQ(filter_window_->Log(), expected);
  EXPECT_EQ(dial_->Angle(), c.needle);
  EXPECT_EQ(box_->text(), QString(c.box));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DialValueTest,
    ::testing::Values(
        // The box's range is 0..360, so it keeps 360 while the dial reports 0.
        ValueCase{"TypedFullTurnReportsZero", false, Entry::kTypedAndLeft, 360, {"v", "undo"}, 0, "360"},
        // The remainder keeps the sign; the box clamps to its range.
        ValueCase{"HandedNegativeTurnsBelowTheRight", false, Entry::kHanded, -30, {}, -30, "0"},
        ValueCase{"HandedBeyondATurnWraps", false, Entry::kHanded, 725, {}, 5, "5"},
        ValueCase{"QuarterHandedPastTheTopPinsToIt", true, Entry::kHanded, 100, {}, 90, "90"},
        ValueCase{"QuarterHandedFarPastPinsToTheRight", true, Entry::kHanded, 300, {}, 0, "0"},
        ValueCase{"ArrowStepsAndFinishesOnRelease", false, Entry::kArrowUp, 10, {"v", "undo"}, 11, "11"},
        // Return commits nothing; the box still finishes its editing.
        ValueCase{"ReturnOnlyFinishes", false, Entry::kTypedAndReturn, 20, {"undo"}, 0, "20"}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

class DialDragTest : public DialFixture {};

TEST_F(DialDragTest, SwallowsTheWindowsMouseUntilTheReleaseAnywhere) {
  Build(false);
  PressAt(dial_, Pivot() + QPoint(20, 0));
  EXPECT_EQ(QWidget::mouseGrabber(), dial_);
  bystander_->moves = 0;

  MoveCursorTo(bystander_, {50, 50});
  ReleaseAt(bystander_, {50, 50});
  const int towardBystander = dial_->Angle();
  EXPECT_EQ(filter_window_->Log(),
            (QStringList{Value(359), Value(towardBystander), Value(towardBystander), "undo"}));
  EXPECT_EQ(bystander_->moves, 0);
  EXPECT_EQ(bystander_->releases, 0);

  // The drag is over: the mouse is free and reaches the bystander again.
  EXPECT_FALSE(dial_->IsDragging());
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  SendButtonlessMove(bystander_);
  EXPECT_EQ(bystander_->moves, 1);
}

// The release may never reach the program: the window lost activation or
// the button came up over another program's window.
enum class LostRelease { kButtonlessMove, kDeactivation };

class DialLostReleaseTest : public DialFixture, public ::testing::WithParamInterface<LostRelease> {};

TEST_P(DialLostReleaseTest, EndsTheDragAsARelease) {
  Build(false);
  PressAt(dial_, Pivot() + QPoint(20, 0));
  EXPECT_EQ(QWidget::mouseGrabber(), dial_);
  bystander_->moves = 0;

  if (GetParam() == LostRelease::kButtonlessMove) {
    SendButtonlessMove(bystander_);
  } else {
    // What the platform sends when the focus goes to another program.
    QEvent deactivation(QEvent::ApplicationDeactivate);
    QApplication::sendEvent(qApp, &deactivation);
  }
  EXPECT_EQ(filter_window_->Log(), (QStringList{Value(359), Value(359), "undo"}));
  EXPECT_FALSE(dial_->IsDragging());
  EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
  EXPECT_EQ(bystander_->moves, 0);
  SendButtonlessMove(bystander_);
  EXPECT_EQ(bystander_->moves, 1);
  EXPECT_EQ(filter_window_->Log().size(), 3);
}

INSTANTIATE_TEST_SUITE_P(Ends, DialLostReleaseTest,
                         ::testing::Values(LostRelease::kButtonlessMove, LostRelease::kDeactivation),
                         [](const ::testing::TestParamInfo<LostRelease>& info) {
                           return std::string(info.param == LostRelease::kButtonlessMove ? "ButtonlessMove"
                                                                                         : "Deactivation");
                         });

// Counts the pixels of exactly one colour; the 2-pixel pen covers whole
// pixels along the circle's sides and the horizontal needle.
int PixelsOf(const QImage& image, QRgb colour) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
  return count;
}

class DialLookTest : public DialFixture, public ::testing::WithParamInterface<bool> {};

TEST_P(DialLookTest, DrawsGreyWhileDisabled) {
  Build(GetParam());
  const QRgb light = QColor("#e0e0e0").rgb();
  const QRgb grey = QColor("#999999").rgb();
  const QImage enabled = dial_->grab().toImage();
  EXPECT_GT(PixelsOf(enabled, light), 0);
  EXPECT_EQ(PixelsOf(enabled, grey), 0);
  control_->setEnabled(false);
  const QImage disabled = dial_->grab().toImage();
  EXPECT_EQ(PixelsOf(disabled, light), 0);
  EXPECT_GT(PixelsOf(disabled, grey), 0);
}

INSTANTIATE_TEST_SUITE_P(Dials, DialLookTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "Quarter" : "Full");
                         });

}  // namespace
