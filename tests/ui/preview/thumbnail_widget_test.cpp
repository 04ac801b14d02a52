/*
 * Exercises the navigator thumbnail against an in-memory host: where it places the picture, what
 * it paints, how pointer events become a relative centre, and when it renders again. A picture
 * goes into the host, NewImage takes it at the current screen ratio, PreviewRenderingDone starts a
 * worker job if one is due, and Settle waits until the result has arrived. Screens and scripted
 * read failures therefore have to be in place before NewImage. The current filter parameters and
 * the test media hooks live outside the fixture, so SetUp fills them and TearDown releases them in
 * a fixed order.
 */
#include "ui/preview/thumbnail_widget.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QImage>
#include <QMouseEvent>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>

#include "app/base/usage_maps.h"
#include "filter/filter.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "image/sample_picture.h"
#include "params/four_char_code.h"
#include "render/task_gate.h"
#include "render/test_media.h"
#include "services/fake_screen_info.h"
#include "services/scoped_interface_high_dpi.h"
#include "services/scripted_prompts.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "ui/preview/nested_host_read.h"
#include "ui/preview/single_thread_thumb_renderer.h"
#include "wait/bounded_wait.h"
#include "widgets/widget_test_app.h"

namespace {

using test_media::TaskGate;

using Image8 = Image<unsigned char>;

// 200 wide: a 198 x 148 contents rectangle inside the 1-pixel box, so the
// work area is 197 x 147 at ratio 1, 296 x 221 at 1.5 and 394 x 294 at 2.
constexpr int kNavigatorWidth = 200;
// The three channels differ, so a swapped channel order fails the colour checks. Inverting the
// picture turns red 200 into 55, which the rendering tests look for.
const QColor kPictureColor(200, 100, 50);

// The in-memory host with two ways to fail the navigator needs: a display
// correction that writes nothing into the ARGB block, and a pyramid read
// that runs out of memory.
class NavigatorHost : public InMemoryHostAdapter {
 public:
  // Both switches are read at the moment of the call, so a test can set them after the host is
  // built but before NewImage.
  bool silentArgb = false;
  bool readThrowsBadAlloc = false;

  // Only a call that passes an ARGB block is silenced. With a null block the base class still does
  // its work, even while silentArgb is set.
  void ColorCorrectForDisplay(Image8& image, Point origin, unsigned char* argbOut) override {
    if (argbOut && silentArgb) return;
    InMemoryHostAdapter::ColorCorrectForDisplay(image, origin, argbOut);
  }
  // An exception takes a different path through the navigator than a failed KWResult: this one
  // ends in a message box, while a scripted kFailed status ends in a grey picture.
  KWResult ReadPyramidPixels(Image8& dst, Point scaledSize, bool usePyramid) override {
    if (readThrowsBadAlloc) throw std::bad_alloc();
    return InMemoryHostAdapter::ReadPyramidPixels(dst, scaledSize, usePyramid);
  }
};

// Writes three colour channels without looking at the format, so it suits RGB and RGBA but not a
// one-channel format. Where there is alpha it is set to 255; a test that wants transparency clears
// it afterwards.
Image8 FlatPicture(int width, int height, const PixelFormat& format = PixelFormat::RGB()) {
  Image8 picture(format, Rect(0, 0, width, height));
  Pixel<unsigned char> value(format);
  value[0] = uchar(kPictureColor.red());
  value[1] = uchar(kPictureColor.green());
  value[2] = uchar(kPictureColor.blue());
  if (format.hasAlpha) *value.Alpha() = 255;
  picture.FillRect(value, picture.GetRect());
  return picture;
}

// Compares colour channels only and leaves alpha out. Walks the image's own rectangle, which need
// not start at 0, 0; right and bottom are exclusive, and an empty rectangle gives true.
bool AllPixelsAre(const Image8& image, int value) {
  const Rect& r = image.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      for (int c = 0; c < image.format.colorChannels; ++c)
        if (image.PixelAddress(x, y)[c] != value) return false;
  return true;
}

// The tolerance is inclusive and applies to each channel separately: for red 200, 203 passes and
// 204 does not. Alpha is not compared.
bool Near(QRgb pixel, const QColor& expected, int tolerance = 3) {
  return std::abs(qRed(pixel) - expected.red()) <= tolerance &&
         std::abs(qGreen(pixel) - expected.green()) <= tolerance &&
         std::abs(qBlue(pixel) - expected.blue()) <= tolerance;
}

// The picture under the inner frame line: black at alpha 128 over it.
QColor Darkened(const QColor& c) { return QColor(c.red() * 127 / 255, c.green() * 127 / 255, c.blue() * 127 / 255); }

// For a move Qt expects no causing button, only the set of held ones, so button is NoButton there.
// For a press the held set is cast to the causing button, which works only while it holds a single
// button. sendEvent delivers at once, so the widget has reacted when this returns.
void Press(QWidget& widget, QPoint where, Qt::MouseButtons buttons = Qt::LeftButton,
           QEvent::Type type = QEvent::MouseButtonPress) {
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::MouseButton(int(buttons));
  QMouseEvent event(type, QPointF(where), button, buttons, Qt::NoModifier);
  QApplication::sendEvent(&widget, &event);
}

class ThumbnailWidgetTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Comes before any widget is built, because a QWidget needs a running QApplication.
    WidgetTestApp();
    test_media::RegisterTestMedia();
  }

  void SetUp() override {
    // The general filter has to exist before Parameters() can be used, since that reads the map
    // through GeneralFilter::Instance().
    general_ = CreateGeneralFilter(&host_, 0);
    ASSERT_NE(GeneralFilter::Instance(), nullptr);
    ParameterMap& params = Parameters();
    GeneralFilter::Instance()->GetFilter()->InitParameterMap(params);
    params[Code::FiMO] = test_media::kPassThrough;
    // The hook counts tasks of the render stage only. It captures this, so it must be cleared
    // before the fixture goes away.
    test_media::GetHooks().onTask = [this](int stage, int, AbortTester*) {
      if (stage == test_media::kRender) ++renders_;
    };
  }

  void TearDown() override {
    // A worker may still be held at the gate. Opening it first lets that worker finish; otherwise
    // resetting the navigator, which waits for the worker, could block forever. The hooks and the
    // filter go last because the worker uses them until then.
    gate_.Open();
    navigator_.reset();  // waits for its worker, which reads the filter's registry
    test_media::GetHooks().Clear();
    DestroyGeneralFilter(general_);
  }

  // Returns the live map, not a copy: a change made through the reference is what the navigator
  // compares with at its next PreviewRenderingDone.
  static ParameterMap& Parameters() { return GeneralFilter::Instance()->CurrentParameters(); }

  // An empty filterRect stands for the whole image.
  int AddPicture(const Image8& picture, Rect filterRect = Rect()) {
    InMemoryImageOptions options;
    options.filterRect = filterRect;
    return host_.AddImage(picture, options);
  }

  // Add the picture and set the screens and host kind before calling this, because by default it
  // takes the image straight away. The reference stays valid until TearDown or the next call,
  // which replaces the navigator.
  ThumbnailWidget& MakeNavigator(bool takeImage = true) {
    navigator_ = std::make_unique<ThumbnailWidget>(&host_, kNavigatorWidth);
    if (takeImage) navigator_->NewImage();
    return *navigator_;
  }

  // Until the worker has reported and the navigator has taken the result.
  void Settle() {
    // The limit keeps a stuck job from hanging the run. A failed ASSERT here leaves only Settle,
    // not the calling test, so the checks after it still run.
    ASSERT_TRUE(WaitUntil([this] { return !navigator_->IsRendering(); }, 20000));
    QCoreApplication::sendPostedEvents();
  }

  // The gate counts nothing; renders are counted by the default hook only.
  void UseGate() { gate_.Arm(test_media::kRender, true); }

  // Members are destroyed in reverse order, so the navigator, declared last, goes before the host,
  // the clock and the prompts it may use.
  SettingsSandbox sandbox_;  // the transparency brush reads the settings
  TestClock clock_;
  FakeScreenInfo screens_;
  ScriptedPrompts prompts_;
  NavigatorHost host_;
  IGeneralFilter* general_ = nullptr;
  // Atomic because the hook adds to it while a job runs on the worker, and the test thread reads
  // it.
  std::atomic<int> renders_{0};
  TaskGate gate_;
  std::unique_ptr<ThumbnailWidget> navigator_;
};

// ---- Geometry ---------------------------------------------------------------

TEST_F(ThumbnailWidgetTest, PictureFitsTheWorkAreaAtTheDevicePixelRatio) {
  // Work area 197 x 147 times r, rounded. A document that does not fit at one
  // document pixel per device pixel (size / r) is reduced by
  // f = max((dw / r) / 197, (dh / r) / 147), each side capped at the work
  // area; the picture is centred by truncated halves; the box divides by r,
  // so at r 1.5 too the picture keeps its shape and the frame lies on it.
  struct Case {
    const char* what;
    int imageWidth, imageHeight;
    Rect filterRect;
    double ratio;
    Rect workArea, source;
    // A QRect built from two corners includes both of them, so (48, 48)-(148, 98) is 101 wide and
    // 51 high, while the Rect with the same numbers is 100 x 50. The 101 and 51 in the frame and
    // recentring tests come from here.
    QRect box;  // x1, y1, x2, y2
  };
  // Traced for 300 x 120 at 1.5: 300 / 1.5 = 200 exceeds 197, so f = 200 / 197 and the height is
  // 120 / f = 118. The top is (221 - 118) / 2 = 51, truncated, and the bottom 169. Divided by 1.5
  // and rounded, these give the box edges 34 and 113.
  const Case cases[] = {
      {"394 x 147, r 1: f 2, 197 x 73", 394, 147, Rect(), 1.0, Rect(0, 0, 197, 147), Rect(0, 37, 197, 110),
       QRect(QPoint(0, 37), QPoint(197, 110))},
      {"394 x 147, r 1.5: f 4/3, 295 x 110, the shape kept", 394, 147, Rect(), 1.5, Rect(0, 0, 296, 221),
       Rect(0, 55, 295, 165), QRect(QPoint(0, 37), QPoint(197, 110))},
      {"100 x 50, r 1: fits, centred", 100, 50, Rect(), 1.0, Rect(0, 0, 197, 147), Rect(48, 48, 148, 98),
       QRect(QPoint(48, 48), QPoint(148, 98))},
      {"100 x 50, r 1.5: fits, centred, box / 1.5", 100, 50, Rect(), 1.5, Rect(0, 0, 296, 221),
       Rect(98, 85, 198, 135), QRect(QPoint(65, 57), QPoint(132, 90))},
      {"300 x 120, r 1.5: 200 > 197, f 200/197", 300, 120, Rect(), 1.5, Rect(0, 0, 296, 221),
       Rect(0, 51, 295, 169), QRect(QPoint(0, 34), QPoint(197, 113))},
      {"250 x 120, r 1.5: fits at 166.7, inside the work area", 250, 120, Rect(), 1.5,
       Rect(0, 0, 296, 221), Rect(23, 50, 273, 170), QRect(QPoint(15, 33), QPoint(182, 113))},
      {"394 x 294, r 2: fits the doubled work area", 394, 294, Rect(), 2.0, Rect(0, 0, 394, 294),
       Rect(0, 0, 394, 294), QRect(QPoint(0, 0), QPoint(197, 147))},
      {"a 100 x 50 filter rectangle off the origin is centred too", 300, 200, Rect(40, 20, 140, 70), 1.0,
       Rect(0, 0, 197, 147), Rect(48, 48, 148, 98), QRect(QPoint(48, 48), QPoint(148, 98))},
  };
  // The ratio is the interface's: the screen's while high DPI is on.
  const ScopedInterfaceHighDpi highDpi(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NavigatorHost host;
    InMemoryImageOptions options;
    options.filterRect = c.filterRect;
    const auto picture = MakeSamplePicture8(c.imageWidth, c.imageHeight);
    host.AddImage(*picture, options);
    // The screen is replaced before the navigator is built, so both its construction and NewImage
    // see this case's ratio. The widget size stays 200 x 150 at all the ratios; only the pixel
    // rectangles grow.
    screens_.SetScreens({FakeScreenInfo::Screen(QRect(0, 0, 1920, 1080), 96 * c.ratio, c.ratio)});
    ThumbnailWidget navigator(&host, kNavigatorWidth);
    EXPECT_EQ(navigator.size(), QSize(200, 150));
    navigator.NewImage();
    ASSERT_TRUE(navigator.HasImage());
    EXPECT_EQ(navigator.DevicePixelRatioUsed(), c.ratio);
    EXPECT_EQ(navigator.WorkArea(), c.workArea);
    EXPECT_EQ(navigator.SourceRect(), c.source);
    EXPECT_EQ(navigator.ThumbnailRect(), Rect(0, 0, c.source.Width(), c.source.Height()));
    EXPECT_EQ(navigator.ThumbnailBox(), c.box);
    EXPECT_EQ(navigator.DisplayImage().size(), QSize(c.workArea.Width(), c.workArea.Height()));
    // The picture's first pixel is the document's first one.
    const Rect filter = host.GetFilterRect();
    // Only an unreduced picture can be compared exactly, since a reduced one holds resampled
    // pixels. The filter rectangle's corner must land on the source rectangle's corner, which also
    // catches a read that starts at the image origin instead.
    if (c.source.Width() == filter.Width()) {
      const Image8& source = *navigator.SourcePicture();
      for (int channel = 0; channel < 3; ++channel)
        EXPECT_EQ(source.PixelAddress(c.source.left, c.source.top)[channel],
                  picture->PixelAddress(filter.left, filter.top)[channel]);
    }
  }
}

TEST_F(ThumbnailWidgetTest, TheJobsMaskRectangleIsTheSelectionAtTheNavigatorsScale) {
  // The job's pixels start at the filter rectangle's corner, and so must the
  // selection: each edge relative to that corner, times s = w / dw, rounded.
  struct Case {
    const char* what;
    Rect filterRect, selection;
    Rect thumbnail, mask;
  };
  // Traced for the second case, s = 0.49: left (150 - 100) * 0.49 = 24.5 gives 25, top (80 - 50) *
  // 0.49 = 14.7 gives 15, right 350 * 0.49 = 171.5 gives 172 and bottom 240 * 0.49 = 117.6 gives
  // 118. Without subtracting the corner, left would be 74.
  const Case cases[] = {
      {"800 x 600 whole image, s 196 / 800", Rect(), Rect(10, 24, 790, 496), Rect(0, 0, 196, 147),
       Rect(2, 6, 194, 122)},
      {"400 x 300 filter rectangle at (100, 50), s 196 / 400", Rect(100, 50, 500, 350), Rect(150, 80, 450, 290),
       Rect(0, 0, 196, 147), Rect(25, 15, 172, 118)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NavigatorHost host;
    InMemoryImageOptions options;
    options.filterRect = c.filterRect;
    options.mask = std::make_shared<Image8>(PixelFormat::OneChannel(), c.selection);
    host.AddImage(FlatPicture(800, 600), options);
    // Declared before the navigator so that they outlive it: the hook writes to them from the
    // worker through references. The lock covers the handover between the two threads.
    std::mutex lock;
    Rect renderRect, mask;
    double scale = 0.0;
    test_media::GetHooks().onTask = [&](int stage, int, AbortTester* abort) {
      // The abort tester passed to the hook is the renderer itself when the navigator started the
      // job. The cast gives access to its context, and tasks from elsewhere are skipped.
      const auto* worker = dynamic_cast<SingleThreadThumbRenderer*>(abort);
      if (stage != test_media::kRender || !worker || !worker->Context()) return;
      std::lock_guard<std::mutex> guard(lock);
      renderRect = worker->Context()->renderRect;
      mask = worker->Context()->scaledMaskRect;
      scale = worker->Context()->scale;
    };
    ThumbnailWidget navigator(&host, kNavigatorWidth);
    navigator.NewImage();
    ASSERT_EQ(navigator.ThumbnailRect(), c.thumbnail);
    navigator.PreviewRenderingDone();
    ASSERT_TRUE(WaitUntil([&navigator] { return !navigator.IsRendering(); }, 20000));
    QCoreApplication::sendPostedEvents();
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(renderRect, c.thumbnail);
    EXPECT_EQ(mask, c.mask);
    // The context's scale is the inverse of s, document pixels per thumbnail pixel: 800 / 196 in
    // the first case and 400 / 196 in the second.
    EXPECT_DOUBLE_EQ(scale, double(host.GetFilterRect().Width()) / c.thumbnail.Width());
  }
}

TEST_F(ThumbnailWidgetTest, RatioIsTheInterfacesAtEveryNewImage) {
  // With high DPI off a 2x screen still gets the 1x pictures the preview
  // gets; turned on, the next image is taken at the screen's ratio.
  AddPicture(FlatPicture(800, 600));
  screens_.SetScreens({FakeScreenInfo::Screen(QRect(0, 0, 1920, 1080), 192, 2.0)});
  const ScopedInterfaceHighDpi off(false);
  ThumbnailWidget& navigator = MakeNavigator();
  EXPECT_EQ(navigator.DevicePixelRatioUsed(), 1.0);
  EXPECT_EQ(navigator.WorkArea(), Rect(0, 0, 197, 147));
  const ScopedInterfaceHighDpi on(true);
  navigator.NewImage();
  EXPECT_EQ(navigator.DevicePixelRatioUsed(), 2.0);
  EXPECT_EQ(navigator.WorkArea(), Rect(0, 0, 394, 294));
  EXPECT_EQ(navigator.DisplayImage().size(), QSize(394, 294));
}

// The host holds no image here, so NewImage finds nothing to take. A finished preview must then
// start no job, and a click in the middle of the widget must not emit a centre.
TEST_F(ThumbnailWidgetTest, NoImageGivesNothingAndIgnoresTheMouse) {
  ThumbnailWidget& navigator = MakeNavigator();
  EXPECT_FALSE(navigator.HasImage());
  EXPECT_FALSE(navigator.IsRendering());
  navigator.PreviewRenderingDone();
  EXPECT_FALSE(navigator.IsRendering());
  int emitted = 0;
  QObject::connect(&navigator, &ThumbnailWidget::viewRecentered, [&emitted](double, double) { ++emitted; });
  Press(navigator, QPoint(100, 75));
  EXPECT_EQ(emitted, 0);
}

// ---- Painting ---------------------------------------------------------------

TEST_F(ThumbnailWidgetTest, StandAloneDrawsNothingBeforeTheFirstRectangle) {
  AddPicture(FlatPicture(100, 50));
  // The reference is a navigator that never took an image. Its grab is what an empty widget looks
  // like, so equality shows that the picture itself is held back, not just the frame.
  const QImage empty = ThumbnailWidget(&host_, kNavigatorWidth).grab().toImage();
  ThumbnailWidget& navigator = MakeNavigator();
  ASSERT_TRUE(navigator.HasImage());
  EXPECT_EQ(navigator.Frame(), QRectF());
  EXPECT_EQ(navigator.grab().toImage(), empty);
}

TEST_F(ThumbnailWidgetTest, PlugInFramesTheWholePictureAtOnce) {
  host_.SetHostKind(IHostAdapter::Plugin);
  AddPicture(FlatPicture(100, 50));
  ThumbnailWidget& navigator = MakeNavigator();
  // The box (48, 48)-(148, 98), without the contents offset.
  EXPECT_EQ(navigator.Frame(), QRectF(48, 48, 101, 51));
  const QImage shot = navigator.grab().toImage();
  // A row halfway down the picture, away from the frame's top and bottom lines. Along it come
  // background, white line, dark line and plain picture. Picture pixels start at widget column 49,
  // so the white line at 48 lies just outside them.
  const int y = 73;
  EXPECT_TRUE(Near(shot.pixel(46, y), QColor(41, 41, 41)));
  EXPECT_EQ(shot.pixel(48, y), qRgb(255, 255, 255));
  EXPECT_TRUE(Near(shot.pixel(49, y), Darkened(kPictureColor)));
  EXPECT_TRUE(Near(shot.pixel(51, y), kPictureColor));
}

TEST_F(ThumbnailWidgetTest, GrabShowsTheWhiteFrameWithItsDarkInnerLine) {
  AddPicture(FlatPicture(100, 50));
  ThumbnailWidget& navigator = MakeNavigator();
  // The right half: sx = 101 / 100, sy = 51 / 50, plus box and contents offsets.
  navigator.setCurrentRectangle(QRectF(50, 0, 50, 50));
  EXPECT_EQ(navigator.Frame(), QRectF(50 * 1.01 + 49, 49, 50.5, 51));
  const QImage shot = navigator.grab().toImage();
  const QRectF frame = navigator.Frame();
  const int midY = int(frame.center().y());
  int white = -1;
  for (int x = 0; x < shot.width() && white < 0; ++x)
    if (shot.pixel(x, midY) == qRgb(255, 255, 255)) white = x;
  // The frame's left edge is at 99.5, so the line may fall on either neighbouring column. The test
  // searches for it and accepts a distance of up to 1. The pixels on both sides then show that the
  // dark line is one pixel wide and lies inside.
  ASSERT_GE(white, 0);
  EXPECT_LE(std::abs(white - frame.left()), 1.0);
  EXPECT_TRUE(Near(shot.pixel(white - 2, midY), kPictureColor));
  EXPECT_TRUE(Near(shot.pixel(white + 1, midY), Darkened(kPictureColor)));
  EXPECT_TRUE(Near(shot.pixel(white + 2, midY), kPictureColor));
  // The top edge, clamped into the picture's inner area.
  const int midX = int(frame.center().x());
  EXPECT_EQ(shot.pixel(midX, 49), qRgb(255, 255, 255));
  EXPECT_TRUE(Near(shot.pixel(midX, 50), Darkened(kPictureColor)));
  EXPECT_TRUE(Near(shot.pixel(midX, 47), QColor(41, 41, 41)));
}

TEST_F(ThumbnailWidgetTest, PaintingInsideAHostReadWaits) {
  AddPicture(FlatPicture(100, 50));
  ThumbnailWidget& navigator = MakeNavigator();
  navigator.setCurrentRectangle(QRectF(0, 0, 100, 50));
  const QImage painted = navigator.grab().toImage();
  {
    // Lives only for this block. While it exists a paint must not show the normal picture, and
    // after its destructor the same grab must work again, with the depth back at 0.
    const NestedHostRead read;
    EXPECT_NE(navigator.grab().toImage(), painted);
  }
  EXPECT_EQ(navigator.grab().toImage(), painted);
  EXPECT_EQ(NestedHostRead::Depth(), 0);
}

TEST_F(ThumbnailWidgetTest, SameRectangleSchedulesOneUpdate) {
  AddPicture(FlatPicture(100, 50));
  ThumbnailWidget& navigator = MakeNavigator();
  struct Step {
    QRectF footprint;
    QRectF frame;
    int armed;
  };
  // The last row changes the footprint but not the resulting frame, and expects no update: the
  // frame is what decides, not the rectangle passed in. The rows build on each other, so their
  // order matters.
  const Step steps[] = {
      {QRectF(0, 0, 100, 50), QRectF(49, 49, 101, 51), 1},
      {QRectF(0, 0, 100, 50), QRectF(49, 49, 101, 51), 0},  // unchanged: no update
      {QRectF(0, 0, 0, 50), QRectF(49, 49, 0, 0), 1},       // no width: no size
      {QRectF(0, 0, 50, 0), QRectF(49, 49, 0, 0), 0},
  };
  for (const Step& step : steps) {
    navigator.setCurrentRectangle(step.footprint);
    EXPECT_EQ(navigator.Frame(), step.frame);
    EXPECT_EQ(clock_.ArmedTimerCount(), step.armed);
    // Fires the zero-delay update, so that the next step's count starts from 0.
    clock_.Advance(0);
    EXPECT_EQ(clock_.ArmedTimerCount(), 0);
  }
}

// ---- Recentring -------------------------------------------------------------

TEST_F(ThumbnailWidgetTest, PointerGivesTheRelativeCentreOnceAPosition) {
  AddPicture(FlatPicture(100, 50));
  ThumbnailWidget& navigator = MakeNavigator();
  // Box (48, 48)-(148, 98): centre (98, 73), 101 x 51.
  QList<QPair<double, double>> emitted;
  QObject::connect(&navigator, &ThumbnailWidget::viewRecentered,
                   [&emitted](double x, double y) { emitted.append({x, y}); });
  int& used = UsageCounters()[QStringLiteral("NavigatorUsed")];
  // The counter may already hold uses from earlier, so only the difference counts. It must rise
  // together with the signal, once per emission.
  const int usedBefore = used;
  struct Case {
    const char* what;
    QPoint where;
    Qt::MouseButtons buttons;
    QEvent::Type type;
    bool emits;
    double x, y;
  };
  // The offset from the centre is divided by the box size and added to 0.5: the corner gives 0.5 +
  // 50 / 101 across. At x = 10 the sum is 0.5 - 88 / 101, below 0, so it is clamped to 0. The rows
  // without the left button must not change the remembered position. Otherwise the last row, which
  // lies at the same spot, would emit nothing.
  const Case cases[] = {
      {"the centre", {98, 73}, Qt::LeftButton, QEvent::MouseButtonPress, true, 0.5, 0.5},
      {"the same spot again", {98, 73}, Qt::LeftButton, QEvent::MouseButtonPress, false, 0.5, 0.5},
      {"dragged to the box corner", {148, 98}, Qt::LeftButton, QEvent::MouseMove, true, 0.5 + 50.0 / 101,
       0.5 + 25.0 / 51},
      {"left of the box", {10, 98}, Qt::LeftButton, QEvent::MouseMove, true, 0.0, 0.5 + 25.0 / 51},
      {"right of and below the box", {195, 140}, Qt::LeftButton, QEvent::MouseMove, true, 1.0, 1.0},
      {"a move without the button", {98, 73}, Qt::NoButton, QEvent::MouseMove, false, 0, 0},
      {"the right button", {98, 73}, Qt::RightButton, QEvent::MouseButtonPress, false, 0, 0},
      {"the left one there", {98, 73}, Qt::LeftButton, QEvent::MouseButtonPress, true, 0.5, 0.5},
  };
  int expected = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Press(navigator, c.where, c.buttons, c.type);
    if (c.emits) {
      ++expected;
      ASSERT_EQ(emitted.size(), expected);
      EXPECT_DOUBLE_EQ(emitted.last().first, c.x);
      EXPECT_DOUBLE_EQ(emitted.last().second, c.y);
    }
    EXPECT_EQ(emitted.size(), expected);
    EXPECT_EQ(UsageCounters()[QStringLiteral("NavigatorUsed")] - usedBefore, expected);
  }
}

// ---- Rendering --------------------------------------------------------------

TEST_F(ThumbnailWidgetTest, RendersOnlyWhenTheParametersChanged) {
  AddPicture(FlatPicture(100, 50));
  ThumbnailWidget& navigator = MakeNavigator();
  // Taking an image starts no job by itself; only a finished preview does.
  EXPECT_FALSE(navigator.IsRendering());
  const Rect sourceRect = navigator.SourceRect();

  navigator.PreviewRenderingDone();
  EXPECT_TRUE(navigator.IsRendering());
  Settle();
  EXPECT_EQ(renders_.load(), 1);
  EXPECT_TRUE(ParameterMapsEqual(navigator.LastParameters(), Parameters()));
  // The result lies at the centred source rectangle, not at 0, 0, so it can be drawn in place of
  // the source picture.
  EXPECT_EQ(navigator.CurrentPicture()->GetRect(), sourceRect);

  navigator.PreviewRenderingDone();  // idle, unchanged
  EXPECT_FALSE(navigator.IsRendering());
  EXPECT_EQ(renders_.load(), 1);

  Parameters()[Code::FiMO] = test_media::kInvert;
  navigator.PreviewRenderingDone();
  Settle();
  EXPECT_EQ(renders_.load(), 2);
  const Image8& current = *navigator.CurrentPicture();
  ASSERT_EQ(current.GetRect(), sourceRect);
  const Rect& r = current.GetRect();
  EXPECT_EQ(current.PixelAddress(r.left, r.top)[0], 255 - kPictureColor.red());
  // The display shows it at the centred place.
  EXPECT_EQ(QColor(navigator.DisplayImage().pixel(r.left + 2, r.top + 2)),
            QColor(255 - kPictureColor.red(), 255 - kPictureColor.green(), 255 - kPictureColor.blue()));

  // A new image forgets the parameters and renders again.
  navigator.NewImage();
  navigator.PreviewRenderingDone();
  Settle();
  EXPECT_EQ(renders_.load(), 3);
}

TEST_F(ThumbnailWidgetTest, FailedOrCancelledJobForgetsItsParameters) {
  AddPicture(FlatPicture(100, 50));
  ThumbnailWidget& navigator = MakeNavigator();
  // Holding the pointer keeps the old picture alive, so an equal pointer later really means that
  // the same picture is still shown and not a new one at a reused address.
  const std::shared_ptr<Image8> shownBefore = navigator.CurrentPicture();

  // A failing render: -1.
  test_media::GetHooks().onTask = [this](int stage, int, AbortTester*) {
    if (stage != test_media::kRender) return;
    ++renders_;
    throw RenderException("failed");
  };
  navigator.PreviewRenderingDone();
  Settle();
  EXPECT_EQ(navigator.CurrentPicture(), shownBefore);
  EXPECT_TRUE(ParameterMapsEqual(navigator.LastParameters(), NewParameterMap()));
  // The same parameters render again at the next completion.
  navigator.PreviewRenderingDone();
  Settle();
  // Two renders of unchanged parameters are possible only because the failure cleared the
  // remembered ones. After a success the second completion would have started nothing.
  EXPECT_EQ(renders_.load(), 2);

  // A cancelled render: 1.
  UseGate();
  navigator.PreviewRenderingDone();
  // Cancelling before the render has begun would test another path, so the test waits until the
  // worker is at the gate. The gate is not opened before Settle, so the job has to end through the
  // cancellation.
  ASSERT_TRUE(WaitUntil([this] { return gate_.entered.load() > 0; }, 20000));
  navigator.IncomingPreviewRendering();
  Settle();
  EXPECT_EQ(navigator.CurrentPicture(), shownBefore);
  EXPECT_TRUE(ParameterMapsEqual(navigator.LastParameters(), NewParameterMap()));
}

TEST_F(ThumbnailWidgetTest, CompletionWhileBusyIsCheckedWhenTheJobReports) {
  AddPicture(FlatPicture(100, 50));
  ThumbnailWidget& navigator = MakeNavigator();
  UseGate();
  navigator.PreviewRenderingDone();
  ASSERT_TRUE(WaitUntil([this] { return gate_.entered.load() > 0; }, 20000));

  // The user moved on while the navigator rendered the old parameters.
  Parameters()[Code::FiMO] = test_media::kInvert;
  // The worker is still held at the gate, so this completion arrives while the navigator is busy.
  // It can only be noted, and the new parameters are looked at once the running job reports.
  navigator.PreviewRenderingDone();
  gate_.Open();
  Settle();
  // The job reported 0 and the noted completion started the new parameters.
  Settle();
  EXPECT_TRUE(ParameterMapsEqual(navigator.LastParameters(), Parameters()));
  const Image8& current = *navigator.CurrentPicture();
  EXPECT_EQ(current.PixelAddress(current.GetRect().left, current.GetRect().top)[0], 255 - kPictureColor.red());

  // A noted completion with unchanged parameters renders nothing more.
  test_media::GetHooks().onTask = [this](int stage, int, AbortTester*) {
    if (stage == test_media::kRender) ++renders_;
  };
  Parameters()[Code::FiMO] = test_media::kPassThrough;
  navigator.PreviewRenderingDone();
  navigator.PreviewRenderingDone();  // noted while busy, same parameters
  Settle();
  EXPECT_FALSE(navigator.IsRendering());
  EXPECT_EQ(renders_.load(), 1);
}

// ---- Failures ---------------------------------------------------------------

TEST_F(ThumbnailWidgetTest, FailedReadShowsGreyAndSilentCorrectionShowsBlack) {
  struct Case {
    const char* what;
    PixelFormat format;
    bool failRead;
    bool silentArgb;
    QRgb centre;  // the display image in the picture's middle
  };
  // A failed read fills the whole source picture with grey, so the centre looks like the
  // background. A silent correction leaves the whole display image black, background included,
  // which is why the pixel at (5, 5) changes as well.
  const Case cases[] = {
      {"RGB, failed read: grey 41", PixelFormat::RGB(), true, false, qRgb(41, 41, 41)},
      {"RGBA, failed read: grey 41", PixelFormat::RGBA(), true, false, qRgb(41, 41, 41)},
      {"RGBA, correction wrote nothing: black at the image's alpha", PixelFormat::RGBA(), false, true, qRgb(0, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NavigatorHost host;
    host.AddImage(FlatPicture(100, 50, c.format));
    if (c.failRead) host.ScriptStatus(InMemoryHostAdapter::kPyramidRead, KWResult::kFailed);
    host.silentArgb = c.silentArgb;
    ThumbnailWidget navigator(&host, kNavigatorWidth);
    navigator.NewImage();
    ASSERT_TRUE(navigator.HasImage());
    if (c.failRead) {
      EXPECT_TRUE(AllPixelsAre(*navigator.SourcePicture(), ThumbnailWidget::kBackgroundGrey));
    }
    // In display image coordinates, which have no contents offset, the picture covers 48 to 148 by
    // 48 to 98. (98, 73) is its middle and (5, 5) is background.
    EXPECT_EQ(navigator.DisplayImage().pixel(98, 73), c.centre);
    EXPECT_EQ(navigator.DisplayImage().pixel(5, 5), c.silentArgb ? qRgb(0, 0, 0) : qRgb(41, 41, 41));
  }
}

TEST_F(ThumbnailWidgetTest, TransparentPixelsShowTheCheckerboard) {
  // The left half of the picture is transparent. At one document pixel per
  // device pixel the 100 x 50 picture sits at (49, 49) of the widget.
  Image8 picture = FlatPicture(100, 50, PixelFormat::RGBA());
  // Clears the alpha byte, which follows the three colour channels, and leaves the colours alone.
  // If alpha were ignored, the left half would still show the picture colour.
  for (int y = 0; y < 50; ++y)
    for (int x = 0; x < 50; ++x) *(picture.PixelAddress(x, y) + 3) = 0;
  AddPicture(picture);
  ThumbnailWidget& navigator = MakeNavigator();
  navigator.setCurrentRectangle(QRectF(0, 0, 100, 50));
  const QImage shot = navigator.grab().toImage();
  const int row = 74;
  bool grey = false, white = false;
  // The transparent half covers widget columns 49 to 98. Scanning 52 to 96 stays clear of the
  // frame lines and of the border between the halves, and the loop over 101 to 145 does the same
  // for the opaque half.
  for (int x = 52; x < 97; ++x) {
    const QRgb shown = shot.pixel(x, row);
    grey = grey || shown == qRgb(204, 204, 204);
    white = white || shown == qRgb(255, 255, 255);
    EXPECT_TRUE(shown == qRgb(204, 204, 204) || shown == qRgb(255, 255, 255)) << "x " << x;
  }
  EXPECT_TRUE(grey && white);
  for (int x = 101; x < 146; ++x) EXPECT_TRUE(Near(shot.pixel(x, row), kPictureColor)) << "x " << x;
}

TEST_F(ThumbnailWidgetTest, OutOfMemoryTakingTheImageShowsOneBox) {
  AddPicture(FlatPicture(100, 50));
  host_.readThrowsBadAlloc = true;
  ThumbnailWidget& navigator = MakeNavigator();
  // Stops the test if there is no box, because first() on an empty list is not allowed.
  ASSERT_EQ(prompts_.Calls().size(), 1);
  const MessageRequest& box = prompts_.Calls().first().message;
  EXPECT_EQ(box.icon, QMessageBox::Critical);
  EXPECT_EQ(box.title, QStringLiteral("Daubery"));
  EXPECT_EQ(box.text, QStringLiteral("The filter ran out of available memory while rendering the preview image."));
  EXPECT_EQ(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
  EXPECT_TRUE(navigator.DisplayImage().isNull());
  // Nothing is painted from a half-made image.
  navigator.setCurrentRectangle(QRectF(0, 0, 100, 50));
  // The navigator compared with never calls NewImage, so it reads nothing from the host, which
  // would still throw.
  EXPECT_EQ(navigator.grab().toImage(), ThumbnailWidget(&host_, kNavigatorWidth).grab().toImage());
}

}  // namespace
