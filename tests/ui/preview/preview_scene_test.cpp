/*
 * Checks what a Preview scene paints and when it asks its renderer for work, by grabbing a
 * QGraphicsView over it and comparing single pixels, counters and signals. A test first gives the
 * host its image, then creates the filter over that host, then the scene and its view; SetZoom and
 * a paint follow, and that paint sets the renderer up. A scripted renderer stands behind the scene
 * until the last two tests, which run the real tiles and wait for them. The tests also share state
 * outside the scene: the filter instance with its current parameters, the sandboxed settings, and,
 * where a test creates them, a manual clock and scripted message boxes.
 */
#include "ui/preview/preview_scene.h"

#include <gtest/gtest.h>

#include <QGraphicsView>
#include <QImage>
#include <QPainter>
#include <QSettings>
#include <QSignalSpy>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <new>

#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "image/render_exception.h"
#include "image/sample_picture.h"
#include "params/four_char_code.h"
#include "params/settings_keys.h"
#include "render/test_media.h"
#include "services/fake_screen_info.h"
#include "services/scoped_interface_high_dpi.h"
#include "services/scripted_prompts.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "wait/bounded_wait.h"
#include "widgets/widget_test_app.h"

namespace {

// Pixels the test chooses; the slow pass is modelled on the clock service
// as the tile renderer's is: running and older than 1000 ms.
class FakeRenderer : public PreviewRenderer {
 public:
  void SetDevicePixelRatio(double ratio) override { dpr = ratio; }
  // The position goes back to the scene through the first argument, so a changed offset has no
  // effect until the scene calls this again.
  void SetGeometry(QPoint& where, const QRectF& exposedRect, const QRectF& sceneRect, const QRectF& viewportRect,
                   double z) override {
    ++geometryCalls;
    where = offset;
    exposed = exposedRect;
    scene = sceneRect;
    viewport = viewportRect;
    zoom = z;
  }
  QPixmap* CurrentPixmap(QPoint where) override {
    // Counted before the callback, which may throw, so that a failed attempt still shows up in the
    // count.
    ++currentCalls;
    currentWhere = where;
    if (onCurrent) onCurrent();
    return effect.isNull() ? nullptr : &effect;
  }
  QPixmap* SplitSourcePixmap(QPoint where) override {
    splitWhere = where;
    return original.isNull() ? nullptr : &original;
  }
  QPixmap* FullSourcePixmap(QPoint where) override {
    ++fullSourceCalls;
    fullSourceWhere = where;
    return original.isNull() ? nullptr : &original;
  }
  // The comparison is strict: 1000 ms after the start the pass is not yet slow, at 1001 ms it is.
  // The tests rely on both sides of that limit.
  bool IsSlow() const override { return passStart >= 0 && CurrentClock().ElapsedMs() - passStart > 1000; }
  double Progress() const override { return passStart >= 0 ? progress : 0.0; }
  bool AnyTileBusy() const override { return busy; }
  void AbortRendering() override { ++aborts; }
  void Step1() override {
    // Counted first for the same reason as in CurrentPixmap: onStep1 may throw.
    ++step1Calls;
    if (onStep1) onStep1();
  }
  void Step2() override { ++step2Calls; }

  void StartPass() { passStart = CurrentClock().ElapsedMs(); }
  void EndPass() {
    // The pass is cleared before the signals go out, so a slot that asks back already sees
    // IsSlow() false and Progress() at 0.
    passStart = -1;
    emit FullResCompleted();
    emit newPixmapAvailable();
  }

  QPoint offset{10, 10};
  // A null pixmap makes CurrentPixmap return nullptr, so a test that leaves this unset also covers
  // a renderer with nothing to show yet.
  QPixmap effect;
  QPixmap original;
  std::function<void()> onCurrent;
  std::function<void()> onStep1;
  bool busy = false;
  double progress = 0.5;
  // Negative means that no pass is running; a pass started at clock time 0 still counts as
  // running.
  int64_t passStart = -1;
  double dpr = 0.0;
  int geometryCalls = 0, currentCalls = 0, fullSourceCalls = 0, step1Calls = 0, step2Calls = 0, aborts = 0;
  QPoint currentWhere, splitWhere, fullSourceWhere;
  QRectF exposed, scene, viewport;
  double zoom = 0.0;
};

QPixmap Solid(int w, int h, QColor color) {
  QPixmap pixmap(w, h);
  pixmap.fill(color);
  return pixmap;
}

// QColor built from a QRgb drops the alpha and is opaque, so the result compares equal to the
// opaque colours the tests expect.
QColor At(const QImage& image, int x, int y) { return QColor(image.pixel(x, y)); }

// Qt's gray, the divider and the bar's fill.
const QColor kQtGray(Qt::gray);
// The background the scene uses when the settings hold none.
const QColor kGrey140(140, 140, 140);

// A prompt service whose box runs code while it is open, as a real modal
// box's own event loop would.
class PromptsWithLoop : public ScriptedPrompts {
 public:
  QMessageBox::StandardButton ShowMessage(const MessageRequest& request) override {
    // Runs before the base class handles the request, so while the callback runs the scene is
    // still waiting for the box to return.
    if (whileOpen) whileOpen();
    return ScriptedPrompts::ShowMessage(request);
  }
  std::function<void()> whileOpen;
};

// Owns the host, filter, scene and view of one test. Tests that loop over cases take these down
// and rebuild them inside the loop, so TearDown has to work at any point and more than once.
class PreviewSceneTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WidgetTestApp();
    test_media::RegisterTestMedia();
  }

  void SetUp() override { ASSERT_TRUE(sandbox_.IsValid()); }

  void TearDown() override {
    // The view goes before the scene it shows, and the scene before the filter. The null check on
    // the filter lets a test destroy it itself, provided it also clears general_. After this fake_
    // dangles until the next scene is made.
    view_.reset();
    scene_.reset();
    if (general_) DestroyGeneralFilter(general_);
    general_ = nullptr;
  }

  // Everything gone and a new host without images, for the next case.
  void Reset() {
    // The old filter was created with a pointer to the old host, so it has to go before that host
    // is replaced.
    TearDown();
    host_ = std::make_unique<InMemoryHostAdapter>();
  }

  // An image of w x h (RGBA when alpha) and the filter over it.
  void OpenImage(int w, int h, bool alpha = false, const QString& title = QStringLiteral("in-memory")) {
    Image<unsigned char> pixels(alpha ? PixelFormat::RGBA() : PixelFormat::RGB(), Rect(0, 0, w, h));
    // x counts samples, not pixels: a row holds w * pixelStride of them, so every channel becomes
    // 100, the alpha of an RGBA image included.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w * pixels.pixelStride; ++x) pixels.PixelAddress(0, y)[x] = 100;
    InMemoryHostAdapter::ImageOptions options;
    options.title = title;
    host_->AddImage(pixels, options);
    CreateFilter();
  }

  void CreateFilter() {
    // Call this after the image has been added to the host; the filter is created over host_ as it
    // is at that moment.
    general_ = CreateGeneralFilter(host_.get(), 0);
    ParameterMap& params = GeneralFilter::Instance()->CurrentParameters();
    GeneralFilter::Instance()->GetFilter()->InitParameterMap(params);
    // Set after InitParameterMap, so it replaces whatever the initialisation stored under this
    // key.
    params[Code::FiMO] = test_media::kPassThrough;
  }

  // The scene over a fake renderer, in a frameless view of vw x vh.
  Preview& NewScene(int vw = 200, int vh = 150) {
    auto fake = std::make_unique<FakeRenderer>();
    // The raw pointer is taken before the move, because the scene owns the renderer from then on.
    // It stays valid only as long as scene_ does.
    fake_ = fake.get();
    scene_ = std::make_unique<Preview>(nullptr, host_.get(), std::move(fake));
    view_ = std::make_unique<QGraphicsView>(scene_.get());
    // Without a frame and scroll bars the viewport is exactly vw x vh, so pixel (x, y) of a grab
    // is viewport point (x, y).
    view_->setFrameShape(QFrame::NoFrame);
    view_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view_->resize(vw, vh);
    return *scene_;
  }

  // Paints at once on the caller's stack, even when the view was never shown. That makes it the
  // way to force one paint at a known moment.
  QImage Grab() { return view_->grab().toImage(); }

  // Lets posted calls (the error box, pending steps) run.
  static void RunPosted() {
    // Several rounds, because a call that runs in one round may post another.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
  }

  // Declared first, so it is built before the other members and destroyed after them; they see the
  // sandboxed settings for their whole life.
  SettingsSandbox sandbox_;
  std::unique_ptr<InMemoryHostAdapter> host_ = std::make_unique<InMemoryHostAdapter>();
  IGeneralFilter* general_ = nullptr;
  std::unique_ptr<Preview> scene_;
  std::unique_ptr<QGraphicsView> view_;
  FakeRenderer* fake_ = nullptr;
};

// ---- What is painted without a zoom or an image --------------------------------

TEST_F(PreviewSceneTest, ZoomZeroPaintsNothing) {
  OpenImage(40, 30);
  Preview& scene = NewScene();
  fake_->effect = Solid(40, 30, Qt::red);
  // SetZoom is not called here. With no brush on the view, the centre can turn grey 140 only if
  // the scene paints its own background, which it must not do yet.
  view_->setBackgroundBrush(Qt::NoBrush);
  const QImage image = Grab();
  EXPECT_EQ(fake_->geometryCalls, 0);
  EXPECT_EQ(fake_->currentCalls, 0);
  EXPECT_NE(At(image, 100, 75), kGrey140);
  EXPECT_FALSE(scene.IsSetUpDone());
}

TEST_F(PreviewSceneTest, WithoutAnImageOnlyTheBackgroundIsPaintedAndTheStepsDoNothing) {
  struct Case {
    const char* name;
    // The second case has an image in the host but none that is current, and the scene must treat
    // that like an empty host.
    int images;
    bool current;
  } cases[] = {{"no image", 0, false}, {"none current", 1, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    InMemoryHostAdapter host;
    host.SetFirstImageBecomesCurrent(c.current);
    if (c.images > 0) host.AddImage(Image<unsigned char>(PixelFormat::RGB(), Rect(0, 0, 8, 8)));
    general_ = CreateGeneralFilter(&host, 0);
    TestClock clock;
    // Built by hand because NewScene would use the fixture's host, while each case here needs its
    // own local one.
    auto fake = std::make_unique<FakeRenderer>();
    fake_ = fake.get();
    fake_->effect = Solid(40, 30, Qt::red);
    scene_ = std::make_unique<Preview>(nullptr, &host, std::move(fake));
    view_ = std::make_unique<QGraphicsView>(scene_.get());
    view_->setFrameShape(QFrame::NoFrame);
    view_->resize(60, 40);
    scene_->SetZoom(1.0);

    const QImage image = Grab();
    for (QPoint p : {QPoint(0, 0), QPoint(30, 20), QPoint(59, 39)}) EXPECT_EQ(At(image, p.x(), p.y()), kGrey140);
    EXPECT_EQ(fake_->geometryCalls, 0);
    EXPECT_EQ(fake_->currentCalls, 0);

    scene_->RunFilterStep1();
    scene_->RunFilterStep2();
    RunPosted();
    EXPECT_EQ(fake_->step1Calls, 0);
    EXPECT_EQ(fake_->step2Calls, 0);
    // Without an image a step is dropped, not kept for later. This differs from a step that comes
    // before the set-up of an existing image, which stays pending.
    EXPECT_FALSE(scene_->IsStepPending());
    EXPECT_EQ(clock.ArmedTimerCount(), 0);
    // The host is local to the loop body, so scene and filter are released before it goes out of
    // scope. Clearing general_ keeps TearDown from destroying the filter twice.
    view_.reset();
    scene_.reset();
    DestroyGeneralFilter(general_);
    general_ = nullptr;
  }
}

// ---- Zoom and background ---------------------------------------------------------

TEST_F(PreviewSceneTest, SetZoomClampsKeepsThreePixelsAndAnswersChanges) {
  // The screen reports a ratio of 2; ScopedInterfaceHighDpi then decides per case whether the
  // interface uses it.
  FakeScreenInfo screens({FakeScreenInfo::Screen(QRect(0, 0, 1920, 1080), 192, 2.0)});
  struct Case {
    double dpr;
    bool image;
    double viewZoom;  // before the scale
    // For the 200 x 100 image, 0.001 is first raised to 0.01. That leaves the width 2 pixels, so
    // the zoom becomes 0.015; the height is then 1.5 pixels, so it becomes 0.03.
    double expected;
  } cases[] = {
      {1.0, true, 100.0, 32.0},
      {2.0, true, 100.0, 32.0},
      // 0.01 first, then 3 / 200 for the width, then 3 / 100 for the height.
      {1.0, true, 0.001, 0.03},
      {2.0, true, 0.001, 0.03},
      {1.0, true, 0.5, 0.5},
      {2.0, true, 0.5, 0.5},
      // An empty scene has no side to keep: the clamp alone.
      {1.0, false, 0.001, 0.01},
      {1.0, false, 1e-12, 0.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dpr " << c.dpr << " image " << c.image << " zoom " << c.viewZoom);
    TearDown();
    InMemoryHostAdapter host;
    if (c.image) host.AddImage(Image<unsigned char>(PixelFormat::RGB(), Rect(0, 0, 200, 100)));
    general_ = CreateGeneralFilter(&host, 0);
    ScopedInterfaceHighDpi highDpi(c.dpr > 1.0);
    ASSERT_EQ(InterfaceDevicePixelRatio(), c.dpr);
    Preview scene(nullptr, &host, std::make_unique<FakeRenderer>());
    QSignalSpy zoomed(&scene, &Preview::CurrentZoomChanged);

    // The argument is scaled by the device pixel ratio and the expected result is not: at ratio 2
    // a zoom of 0.5 is passed as 1.0 and must read back as 0.5.
    EXPECT_TRUE(scene.SetZoom(c.viewZoom * c.dpr));
    EXPECT_NEAR(scene.Zoom(), c.expected, 1e-12);
    EXPECT_TRUE(std::isfinite(scene.Zoom()));
    ASSERT_EQ(zoomed.count(), 1);
    EXPECT_DOUBLE_EQ(zoomed.at(0).at(0).toDouble(), scene.Zoom());

    // The same zoom again: no change, no signal.
    EXPECT_FALSE(scene.SetZoom(c.viewZoom * c.dpr));
    EXPECT_EQ(zoomed.count(), 1);
    // NaN compares unequal to everything, itself included, so a plain test for a changed value
    // would let it in. It must be refused and leave the zoom as it was.
    EXPECT_FALSE(scene.SetZoom(std::numeric_limits<double>::quiet_NaN()));
    EXPECT_NEAR(scene.Zoom(), c.expected, 1e-12);
    DestroyGeneralFilter(general_);
    general_ = nullptr;
  }
}

TEST_F(PreviewSceneTest, BackgroundComesFromTheSettingsAndIsStoredAsAName) {
  OpenImage(40, 30);
  {
    Preview& scene = NewScene();
    EXPECT_EQ(scene.BackgroundColor(), kGrey140);  // nothing stored
  }
  {
    QSettings settings;
    WriteSetting(settings, SharedSettings::kPreviewBackground, QStringLiteral("#000000"));
  }
  // A new scene, made after the setting was written, has to start with the stored colour.
  Preview& scene = NewScene();
  EXPECT_EQ(scene.BackgroundColor(), QColor(Qt::black));
  scene.SetZoom(1.0);
  EXPECT_EQ(At(Grab(), 199, 149), QColor(Qt::black));

  // Both effects are checked: the next paint uses the colour, and the settings receive it as hex
  // text. 180 is 11 * 16 + 4, hence b4 for each component.
  scene.setBackgroundColor(QColor(180, 180, 180));
  EXPECT_EQ(At(Grab(), 199, 149), QColor(180, 180, 180));
  const QSettings settings;
  EXPECT_EQ(ReadTextSetting(settings, SharedSettings::kPreviewBackground), QStringLiteral("#b4b4b4"));
}

// ---- The picture, its shadow, the split view ---------------------------------

TEST_F(PreviewSceneTest, ThePictureIsSetUpAtTheRendererOffsetWithItsShadow) {
  OpenImage(40, 30);
  Preview& scene = NewScene();
  fake_->effect = Solid(40, 30, Qt::red);
  QSignalSpy footprints(&scene, &Preview::CurrentRectangleChanged);
  scene.SetZoom(1.0);
  const QImage image = Grab();

  EXPECT_TRUE(scene.IsSetUpDone());
  EXPECT_EQ(fake_->geometryCalls, 1);
  EXPECT_EQ(fake_->scene, QRectF(0, 0, 40, 30));
  EXPECT_EQ(fake_->viewport, QRectF(0, 0, 200, 150));
  EXPECT_EQ(fake_->zoom, 1.0);
  // The renderer gets the picture's position in global screen coordinates, not in viewport ones.
  EXPECT_EQ(fake_->currentWhere, view_->viewport()->mapToGlobal(QPoint(10, 10)));
  EXPECT_EQ(At(image, 10, 10), QColor(Qt::red));
  // The picture's last pixel: 10 + 40 - 1 and 10 + 30 - 1. The shadow probes below lie two pixels
  // beyond the right and bottom edges.
  EXPECT_EQ(At(image, 49, 39), QColor(Qt::red));
  // The shadow darkens the background just outside the picture, not far off.
  EXPECT_LT(At(image, 51, 25).red(), 140);
  EXPECT_LT(At(image, 25, 41).red(), 140);
  EXPECT_EQ(At(image, 120, 25), kGrey140);
  // The visible part of the image, in filter-rectangle pixels.
  ASSERT_EQ(footprints.count(), 1);
  EXPECT_EQ(footprints.at(0).at(0).toRectF(), QRectF(0, 0, 40, 30));

  // Without a geometry change the renderer keeps its set-up.
  Grab();
  EXPECT_EQ(fake_->geometryCalls, 1);
  EXPECT_EQ(footprints.count(), 1);
  scene.GeometryHasChanged();
  Grab();
  EXPECT_EQ(fake_->geometryCalls, 2);

  // A pass still running for the old geometry is run again.
  QSignalSpy reruns(&scene, &Preview::forcePipelineRerun);
  // With busy set, the fake reports tiles still at work when the new geometry arrives; that is
  // what makes the scene ask for another pipeline run.
  fake_->busy = true;
  scene.GeometryHasChanged();
  Grab();
  EXPECT_EQ(reruns.count(), 1);

  // The whole original comes from FullSourcePixmap. It has to be requested at the same position as
  // the effect, or the picture would jump when the user switches between the two.
  scene.setShowOriginal(true);
  fake_->original = Solid(40, 30, Qt::blue);
  EXPECT_EQ(At(Grab(), 30, 20), QColor(Qt::blue));
  EXPECT_EQ(fake_->fullSourceWhere, view_->viewport()->mapToGlobal(QPoint(10, 10)));
}

TEST_F(PreviewSceneTest, SplitModesShowTheOriginalOnTheNamedSide) {
  // A 40 x 30 picture at (10, 10): the horizontal divider is row 25, the
  // vertical one column 30.
  struct Probe {
    int x, y;
    QColor color;
  };
  const QColor red(Qt::red), blue(Qt::blue);
  struct Case {
    SPLITMODE mode;
    // A swapped half keeps its size but starts after the divider. In a 30-row picture the lower
    // half is 15 rows, so from row 26 it reaches row 40, one below the picture's own last row 39.
    // In the same way 20 columns from 31 reach column 50.
    std::vector<Probe> probes;
  } cases[] = {
      {HORIZONTAL, {{30, 10, blue}, {30, 24, blue}, {30, 25, kQtGray}, {30, 26, red}, {30, 39, red}}},
      {VERTICAL, {{10, 20, blue}, {29, 20, blue}, {30, 20, kQtGray}, {31, 20, red}, {49, 20, red}}},
      // The swapped halves start one pixel past the divider.
      {HORIZONTAL_BA,
       {{30, 10, red}, {30, 24, red}, {30, 25, kQtGray}, {30, 26, blue}, {30, 39, blue}, {30, 40, blue}}},
      {VERTICAL_BA,
       {{10, 20, red}, {29, 20, red}, {30, 20, kQtGray}, {31, 20, blue}, {49, 20, blue}, {50, 20, blue}}},
      {NO_SPLIT, {{10, 10, red}, {30, 25, red}, {30, 20, red}, {49, 39, red}}},
  };
  OpenImage(40, 30);
  Preview& scene = NewScene();
  scene.SetZoom(1.0);
  // Pixmaps rendered at twice the pixels draw at the same place and size.
  for (int ratio : {1, 2}) {
    fake_->effect = Solid(40 * ratio, 30 * ratio, red);
    // Without the ratio an 80 x 60 pixmap would be drawn at twice the size, and the probes would
    // miss the picture's edges.
    fake_->effect.setDevicePixelRatio(ratio);
    fake_->original = Solid(40 * ratio, 30 * ratio, blue);
    fake_->original.setDevicePixelRatio(ratio);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << SplitModeName(c.mode).toStdString() << " ratio " << ratio);
      scene.setSplitMode(c.mode);
      const QImage image = Grab();
      for (const Probe& p : c.probes) EXPECT_EQ(At(image, p.x, p.y), p.color) << p.x << ", " << p.y;
    }
  }
  EXPECT_EQ(fake_->splitWhere, view_->viewport()->mapToGlobal(QPoint(10, 10)));
}

TEST_F(PreviewSceneTest, AnRgbaImageShowsTheCheckerboardOrTheMatte) {
  struct Case {
    const char* name;
    bool alpha;
    int matte;  // -1: nothing stored
    // The colours of the even and odd squares; a plain matte has the same colour for both. The
    // last case stores a matte but has no alpha channel, so the background must show through
    // instead.
    QColor first, second;
  } cases[] = {
      {"checkerboard", true, -1, QColor(204, 204, 204), QColor(255, 255, 255)},
      {"white matte", true, 3, Qt::white, Qt::white},
      {"black matte", true, 1, Qt::black, Qt::black},
      {"no alpha", false, 3, kGrey140, kGrey140},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    {
      QSettings settings;
      // The sandbox lasts for the whole test, so a matte stored by the previous case has to be
      // removed before this one.
      settings.remove(SharedSettings::kPreviewMatte.Path());
      if (c.matte >= 0) WriteSetting(settings, SharedSettings::kPreviewMatte, c.matte);
    }
    OpenImage(32, 32, c.alpha);
    Preview& scene = NewScene();
    // Neither 20 nor 12 is a multiple of 8, so a checkerboard counted from the viewport's corner
    // would fail the probes. Counted from the picture, (29, 13) is pixel (9, 1), in square (1, 0),
    // an odd one; (51, 43) is pixel (31, 31), in square (3, 3), an even one.
    fake_->offset = QPoint(20, 12);
    fake_->effect = Solid(32, 32, Qt::transparent);
    scene.SetZoom(1.0);
    const QImage image = Grab();
    // 8-pixel squares from the picture's corner.
    EXPECT_EQ(At(image, 21, 13), c.first);
    EXPECT_EQ(At(image, 27, 19), c.first);
    EXPECT_EQ(At(image, 29, 13), c.second);
    EXPECT_EQ(At(image, 21, 21), c.second);
    EXPECT_EQ(At(image, 29, 21), c.first);
    EXPECT_EQ(At(image, 51, 43), c.first);
    DestroyGeneralFilter(general_);
    general_ = nullptr;
  }
}

// ---- The caption ---------------------------------------------------------------

TEST_F(PreviewSceneTest, TheCaptionIsDrawnUpToItsBoundaryRowInTheBackgroundsContrastColour) {
  struct Case {
    QColor background;
    // The product is cut off, not rounded: 140 gives 0.8 * 12 = 9.6 and so 9; 200 gives 57.6 and
    // so 57; 255 gives 101.6 and so 101.
    QColor caption;  // 0.8 |128 - c| per component
    int below;       // picture bottom below the boundary row
    bool drawn;
  } cases[] = {
      {kGrey140, QColor(9, 9, 9), 0, true},
      {kGrey140, QColor(9, 9, 9), 1, false},
      {QColor(40, 200, 128), QColor(70, 57, 0), 0, true},
      {QColor(40, 200, 128), QColor(70, 57, 0), 1, false},
      {QColor(255, 0, 20), QColor(101, 102, 86), 0, true},
  };
  OpenImage(20, 20, false, QStringLiteral("MMMMWWWW"));
  Preview& scene = NewScene(200, 150);
  ASSERT_GT(scene.CaptionSize().height(), 0);
  const int boundary = 149 - scene.CaptionSize().height();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.background.name().toStdString() << " below " << c.below);
    scene.setBackgroundColor(c.background);
    fake_->effect = Solid(20, 20 + c.below, Qt::red);
    // The picture fills the rows from boundary - 20 to boundary - 1 + below. With below at 0 the
    // boundary row is still free; with 1 the picture covers it and the caption must disappear.
    fake_->offset = QPoint(0, boundary - 20);
    // The fake's new offset reaches the scene only through SetGeometry, and the zoom stays at 1.0
    // after the first case, so the change has to be announced here.
    scene.GeometryHasChanged();
    scene.SetZoom(1.0);
    const QImage image = Grab();
    int captionPixels = 0;
    // Counting starts at column 40, well to the right of the 20-pixel-wide picture at column 0.
    for (int y = boundary; y < 150; ++y)
      for (int x = 40; x < 200; ++x) {
        const QColor p = At(image, x, y);
        // Antialiased glyph edges blend with the background, so only pixels within 2 levels of the
        // pure caption colour count. How many there are depends on the font, so the check asks
        // only whether there are any.
        if (std::abs(p.red() - c.caption.red()) <= 2 && std::abs(p.green() - c.caption.green()) <= 2 &&
            std::abs(p.blue() - c.caption.blue()) <= 2)
          ++captionPixels;
      }
    EXPECT_EQ(captionPixels > 0, c.drawn) << captionPixels;
  }
}

// ---- The progress bar ------------------------------------------------------------

TEST_F(PreviewSceneTest, TheProgressBarHasItsSizeForTheViewport) {
  struct Case {
    int vw, vh;
    // The bar starts at nine tenths of the height (540 of 600, 45 of 50) and at two fifths of the
    // width, and is one fifth of the width long (320 and 160 of 800). The thickness does not
    // shrink in proportion: 12 rows of 600, but still 2 of 50.
    int top, thick, left, length, radius;
  } cases[] = {
      {800, 600, 540, 12, 320, 160, 3},
      {100, 50, 45, 2, 40, 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vh);
    Reset();
    TestClock clock;
    OpenImage(40, 30);
    Preview& scene = NewScene(c.vw, c.vh);
    fake_->offset = QPoint(0, 0);
    scene.SetZoom(1.0);
    fake_->StartPass();
    // One millisecond past the limit at which the fake calls a pass slow.
    clock.Advance(1001);
    const QImage image = Grab();
    EXPECT_TRUE(scene.IsProgressBarShown());
    const int mid = c.left + c.length - c.radius - 4;  // past the gray half
    auto black = [&](int x, int y) { return At(image, x, y) == QColor(Qt::black); };
    // Fully covered rows: the bar's thickness from its top row.
    EXPECT_FALSE(black(mid, c.top - 1));
    for (int y = c.top; y < c.top + c.thick; ++y) EXPECT_TRUE(black(mid, y)) << y;
    EXPECT_FALSE(black(mid, c.top + c.thick));
    // A rounded corner covers its corner pixel only in part.
    const QColor corner = At(image, c.left, c.top);
    // Partial coverage mixes the bar with the background, so a rounded corner is neither pure
    // black nor pure gray. With radius 0 the corner pixel is solid.
    EXPECT_EQ(corner == QColor(Qt::black) || corner == kQtGray, c.radius == 0) << corner.name().toStdString();
    if (c.thick - 2 * c.radius > 0) {
      // Half done: the gray fill inside the outline, up to half its length.
      const int y = c.top + c.thick / 2;
      EXPECT_EQ(At(image, c.left + c.radius + 1, y), kQtGray);
      // The fake's progress is 0.5. In the 800 x 600 view the inner length is 160 - 6 = 154, so
      // the fill takes 77 columns from 323: column 324 is gray and column 401 is black again.
      EXPECT_TRUE(black(c.left + c.radius + (c.length - 2 * c.radius) / 2 + 1, y));
    }
    // scene_ belongs to the fixture but the clock to this loop body, so the scene is released
    // here, before its clock goes.
    view_.reset();
    scene_.reset();
    DestroyGeneralFilter(general_);
    general_ = nullptr;
  }
}

TEST_F(PreviewSceneTest, TheBarShowsAfterOneSecondOfASlowPassAndGoesOneHundredMillisecondsAfterIt) {
  TestClock clock;
  OpenImage(40, 30);
  Preview& scene = NewScene(200, 150);
  // Timer-driven repaints reach only a visible view, and this test waits for them instead of
  // grabbing.
  view_->show();
  scene.SetZoom(1.0);
  Grab();
  int paints = 0;
  // Counts the paints that get as far as asking for the picture. barDrawn grabs and so adds to
  // this count, which is why paints is reset before each wait.
  fake_->onCurrent = [&paints] { ++paints; };
  // In a 200 x 150 view the bar begins at row 135 and spans the columns from 80 to 119, so (100,
  // 137) lies near its middle.
  auto barDrawn = [this] { return At(Grab(), 100, 137) == QColor(Qt::black); };
  QSignalSpy done(&scene, &Preview::PreviewProcessingDone);

  scene.RunFilterStep1();
  scene.RunFilterStep2();
  fake_->StartPass();
  clock.Advance(1000);
  RunPosted();
  // Exactly 1000 ms have passed, which is not yet slow.
  EXPECT_FALSE(barDrawn());
  EXPECT_FALSE(scene.IsProgressBarShown());

  // The progress timer's next tick finds the pass slow and repaints.
  paints = 0;
  clock.Advance(100);
  ASSERT_TRUE(WaitUntil([&paints] { return paints > 0; }, 5000));
  EXPECT_TRUE(scene.IsProgressBarShown());
  EXPECT_TRUE(barDrawn());

  // The pass ends: one more paint with the bar full, then it goes 100 ms on.
  fake_->EndPass();
  EXPECT_EQ(done.count(), 1);
  // The fake itself reports 0 once its pass has ended, so the full bar has to come from the scene.
  EXPECT_EQ(scene.ProgressShown(), 1.0);
  // The flag falls with the paint that shows the full bar. That bar stays on screen until the
  // repaint 100 ms later, which the steps of 99 and 1 ms pin down exactly.
  ASSERT_TRUE(WaitUntil([&scene] { return !scene.IsProgressBarShown(); }, 5000));
  RunPosted();
  paints = 0;
  clock.Advance(99);
  RunPosted();
  EXPECT_EQ(paints, 0);
  clock.Advance(1);
  ASSERT_TRUE(WaitUntil([&paints] { return paints > 0; }, 5000));
  EXPECT_FALSE(barDrawn());
  // Nothing is left ticking once the pass is over.
  EXPECT_EQ(clock.ArmedTimerCount(), 0);
}

TEST_F(PreviewSceneTest, NoProgressTicksOutliveThePass) {
  TestClock clock;
  OpenImage(40, 30);
  Preview& scene = NewScene();
  scene.SetZoom(1.0);
  Grab();
  struct Case {
    const char* name;
    std::function<void()> between;  // after the quick step, before the full one
    std::function<void()> after;
  } cases[] = {
      {"ended before the full step", [this] { fake_->EndPass(); }, [] {}},
      {"ended after it", [] {}, [this] { fake_->EndPass(); }},
      {"aborted", [] {}, [&scene] { scene.abortRendering(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    scene.RunFilterStep1();
    fake_->StartPass();
    // In the first case the pass is already over when the full step comes, and that step must not
    // start ticks that nothing would stop.
    c.between();
    scene.RunFilterStep2();
    // On an abort the fake only counts the call and keeps its pass marked as started, so the ticks
    // must stop because of the abort itself, not because the renderer reports an end.
    c.after();
    clock.Advance(100);
    RunPosted();
    EXPECT_EQ(clock.ArmedTimerCount(), 0);
  }
}

// ---- Failures --------------------------------------------------------------------

TEST_F(PreviewSceneTest, AFailedPaintShowsOneBoxAfterThePaintAndIsNotRetriedUntilSomethingChanges) {
  struct Case {
    const char* name;
    // Thrown from CurrentPixmap, so the exception comes up in the middle of the scene's paint.
    std::function<void()> fail;
    int code;  // 0: nothing shown
  } cases[] = {
      {"preview error", [] { throw PreviewErrorException(-1); }, -1},
      {"out of memory", [] { throw std::bad_alloc(); }, -108},
      {"render failure", [] { throw RenderException(); }, -1},
      {"abort", [] { throw RenderAbortException(); }, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Reset();
    ScriptedPrompts prompts;
    OpenImage(40, 30);
    Preview& scene = NewScene();
    fake_->effect = Solid(40, 30, Qt::red);
    fake_->onCurrent = c.fail;
    scene.SetZoom(1.0);

    Grab();
    EXPECT_EQ(prompts.Calls().size(), 0);  // never inside the paint
    // An abort is not a failure: it sets no flag and posts no box.
    EXPECT_EQ(scene.LastRenderFailed(), c.code != 0);
    RunPosted();
    if (c.code == 0) {
      EXPECT_EQ(prompts.Calls().size(), 0);
      // The scene and filter are left for Reset or TearDown to release.
      continue;
    }
    ASSERT_EQ(prompts.Calls().size(), 1);
    EXPECT_EQ(prompts.Calls()[0].message.icon, QMessageBox::Critical);
    EXPECT_EQ(prompts.Calls()[0].message.text, PreviewErrorException(c.code).Message());
    EXPECT_FALSE(scene.IsErrorShowing());

    // The painting flag fell: with nothing changed the paint just returns.
    const int tries = fake_->currentCalls;
    Grab();
    Grab();
    RunPosted();
    EXPECT_EQ(fake_->currentCalls, tries);
    EXPECT_EQ(prompts.Calls().size(), 1);

    // A changed parameter tries again, and so does a geometry change.
    GeneralFilter::Instance()->CurrentParameters()[Code::FiMO] = test_media::kInvert;
    Grab();
    EXPECT_EQ(fake_->currentCalls, tries + 1);
    RunPosted();
    EXPECT_EQ(prompts.Calls().size(), 2);
    scene.GeometryHasChanged();
    Grab();
    EXPECT_EQ(fake_->currentCalls, tries + 2);
    // The last failed paint has posted another box. The scene is destroyed before that call can
    // run, and RunPosted then shows that the leftover call does no harm.
    view_.reset();
    scene_.reset();
    RunPosted();
    DestroyGeneralFilter(general_);
    general_ = nullptr;
  }
}

TEST_F(PreviewSceneTest, FailuresWhileTheBoxIsDueOrOpenAreNotShownAgain) {
  PromptsWithLoop prompts;
  OpenImage(40, 30);
  Preview& scene = NewScene();
  fake_->effect = Solid(40, 30, Qt::red);
  scene.SetZoom(1.0);
  Grab();

  // The box's own loop repaints and the renderer reports again.
  int paintsWhileOpen = 0;
  prompts.whileOpen = [&] {
    EXPECT_TRUE(scene.IsErrorShowing());
    // Marking the geometry as changed makes the nested grab a real paint rather than one that
    // finds nothing to do.
    scene.GeometryHasChanged();
    Grab();
    ++paintsWhileOpen;
    emit fake_->renderingError(PreviewErrorException(-1));
  };
  // The first error decides the text of the box; the second arrives while the box is already due
  // and is dropped. IsErrorShowing() is true from the report on, not just from the moment the box
  // opens.
  emit fake_->renderingError(PreviewErrorException(-108));
  emit fake_->renderingError(PreviewErrorException(-1));
  EXPECT_TRUE(scene.IsErrorShowing());
  EXPECT_EQ(prompts.Calls().size(), 0);
  RunPosted();
  ASSERT_EQ(prompts.Calls().size(), 1);
  EXPECT_EQ(prompts.Calls()[0].message.text, PreviewErrorException(-108).Message());
  EXPECT_EQ(paintsWhileOpen, 1);
  EXPECT_FALSE(scene.IsErrorShowing());

  // The next failure gets its own box; a view change it came after still
  // reaches the renderer.
  prompts.whileOpen = nullptr;
  Grab();
  const int setUps = fake_->geometryCalls;
  scene.GeometryHasChanged();
  fake_->onStep1 = [] { throw std::bad_alloc(); };
  scene.RunFilterStep1();
  EXPECT_TRUE(scene.LastRenderFailed());
  RunPosted();
  EXPECT_EQ(prompts.Calls().size(), 2);
  // The step failed between the view change and this paint. The failure must not swallow the
  // change, so the renderer is set up exactly once more.
  Grab();
  EXPECT_EQ(fake_->geometryCalls, setUps + 1);
}

// ---- The steps -------------------------------------------------------------------

TEST_F(PreviewSceneTest, AStepBeforeTheSetUpWaitsForThePaintWithoutATimer) {
  TestClock clock;
  OpenImage(40, 30);
  Preview& scene = NewScene();
  fake_->effect = Solid(40, 30, Qt::red);
  scene.SetZoom(1.0);
  ASSERT_FALSE(scene.IsSetUpDone());

  // Hidden: nothing paints, so nothing may tick.
  scene.RunFilterStep1();
  scene.RunFilterStep2();
  EXPECT_TRUE(scene.IsStepPending());
  // Time and events both pass while the view is hidden. The steps must neither run nor poll; only
  // the pending mark remains.
  RunPosted();
  clock.Advance(1000);
  RunPosted();
  EXPECT_EQ(clock.ArmedTimerCount(), 0);
  EXPECT_EQ(fake_->step1Calls, 0);
  EXPECT_EQ(fake_->step2Calls, 0);
  EXPECT_EQ(fake_->geometryCalls, 0);

  // The paint that sets the renderer up lets the steps run, once each.
  view_->show();
  ASSERT_TRUE(WaitUntil([this] { return fake_->step2Calls > 0; }, 5000));
  RunPosted();
  EXPECT_EQ(fake_->step1Calls, 1);
  EXPECT_EQ(fake_->step2Calls, 1);
  EXPECT_FALSE(scene.IsStepPending());

  // Set up: a step runs at once.
  scene.RunFilterStep1();
  EXPECT_EQ(fake_->step1Calls, 2);
  // A new image waits for its set-up again.
  scene.RefreshImageInfo();
  view_->hide();
  RunPosted();
  scene.RunFilterStep1();
  EXPECT_EQ(fake_->step1Calls, 2);
  EXPECT_TRUE(scene.IsStepPending());
}

TEST_F(PreviewSceneTest, TheRendererDrivesTheRepaintsAndTheEndOfThePass) {
  OpenImage(40, 30);
  Preview& scene = NewScene();
  QSignalSpy reruns(&scene, &Preview::forcePipelineRerun);
  QSignalSpy done(&scene, &Preview::PreviewProcessingDone);
  // Emitted without a zoom, a paint or a pass: the scene must hand these signals on whatever state
  // it is in.
  emit fake_->forcePipelineRerun();
  EXPECT_EQ(reruns.count(), 1);
  emit fake_->FullResCompleted();
  EXPECT_EQ(done.count(), 1);
  scene.abortRendering();
  EXPECT_EQ(fake_->aborts, 1);
}

// ---- With the program's tile renderer -------------------------------------------

TEST_F(PreviewSceneTest, TheTileRendererPaintsTheEffectOnceTheStepsRan) {
  constexpr int kW = 120, kH = 80;
  const std::shared_ptr<Image<unsigned char>> picture = MakeSamplePicture8(kW, kH);
  host_->AddImage(*picture);
  CreateFilter();
  GeneralFilter::Instance()->CurrentParameters()[Code::FiMO] = test_media::kInvert;
  // Without a renderer argument the scene makes its own.
  Preview scene(nullptr, host_.get());
  QGraphicsView view(&scene);
  view.setFrameShape(QFrame::NoFrame);
  view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  view.resize(200, 150);
  QSignalSpy done(&scene, &Preview::PreviewProcessingDone);
  scene.SetZoom(1.0);

  // The window's steps come first; the first paint sets up and runs them.
  scene.RunFilterStep1();
  scene.RunFilterStep2();
  view.grab();
  // A picture smaller than the view is centred: (200 - 120) / 2 = 40 and (150 - 80) / 2 = 35.
  EXPECT_EQ(scene.ImageOffset(), QPoint((200 - kW) / 2, (150 - kH) / 2));
  // The end of the pass and idle tiles are waited for separately, so that the grab below shows
  // finished pixels only.
  ASSERT_TRUE(WaitUntil([&done] { return done.count() > 0; }, 30000));
  ASSERT_TRUE(WaitUntil([&scene] { return !scene.AnyTileBusy(); }, 30000));

  // The inverted picture, centred.
  const QImage image = view.grab().toImage();
  const QPoint at = scene.ImageOffset();
  double difference = 0;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const unsigned char* source = picture->PixelAddress(x, y);
      const QColor shown = At(image, at.x() + x, at.y() + y);
      difference += std::abs(shown.red() - (255 - source[0])) + std::abs(shown.green() - (255 - source[1])) +
                    std::abs(shown.blue() - (255 - source[2]));
    }
  // The mean error over 120 * 80 * 3 = 28800 samples may be almost two levels, which leaves room
  // for rounding but not for a shifted or uninverted picture.
  EXPECT_LT(difference / (kW * kH * 3), 2.0);
  EXPECT_EQ(At(image, at.x() - 20, at.y() + kH / 2), kGrey140);

  // Before: the source itself.
  scene.setShowOriginal(true);
  const QImage original = view.grab().toImage();
  const unsigned char* source = picture->PixelAddress(kW / 2, kH / 2);
  const QColor shown = At(original, at.x() + kW / 2, at.y() + kH / 2);
  EXPECT_NEAR(shown.red(), source[0], 2);
  EXPECT_NEAR(shown.green(), source[1], 2);
  EXPECT_NEAR(shown.blue(), source[2], 2);
}

// Opaque blue around a transparent green hole, full being the sample's 1.0.
template <typename T>
void AddHoledPicture(InMemoryHostAdapter& host, int width, int height, const Rect& hole, T full) {
  // The colour under the transparent hole is a strong green on purpose: if the alpha is ignored
  // anywhere, the probes see it at once.
  const T around[4] = {0, 0, full, full}, inside[4] = {0, full, 0, 0};
  Image<T> pixels(PixelFormat::RGBA(), Rect(0, 0, width, height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const T* rgba = hole.Contains(Point{x, y}) ? inside : around;
      std::copy(rgba, rgba + 4, pixels.PixelAddress(x, y));
    }
  host.AddImage(pixels);
}

// An opaque blue picture with a transparent green hole, through the real
// tiles in both sample sizes: the hole shows the matte after the render and
// before it, never the green under it.
TEST_F(PreviewSceneTest, TheTileRendererShowsTheMatteThroughTransparentPixels) {
  constexpr int kW = 64, kH = 48;
  // Left, top, right and bottom edges: columns 16 up to 48 and rows 16 up to 32, so the probe at
  // (60, 40) lies in the blue part.
  const Rect hole(16, 16, 48, 32);
  struct Case {
    int bytesPerSample;
    int matte;  // -1: nothing stored
    QColor first, second;
  } const cases[] = {
      {2, -1, QColor(204, 204, 204), QColor(255, 255, 255)},
      {1, -1, QColor(204, 204, 204), QColor(255, 255, 255)},
      {2, 1, Qt::black, Qt::black},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bytesPerSample * 8 << "-bit, matte " << c.matte);
    Reset();
    {
      QSettings settings;
      settings.remove(SharedSettings::kPreviewMatte.Path());
      if (c.matte >= 0) WriteSetting(settings, SharedSettings::kPreviewMatte, c.matte);
    }
    if (c.bytesPerSample == 2)
      AddHoledPicture<unsigned short>(*host_, kW, kH, hole, 32768);
    else
      AddHoledPicture<unsigned char>(*host_, kW, kH, hole, 255);
    // CreateFilter selects the pass-through filter, so the rendered picture and the original must
    // give the same colours and one set of probes serves both.
    CreateFilter();
    {
      // This scope ends the view and the scene before the filter below them is destroyed.
      Preview scene(nullptr, host_.get());
      QGraphicsView view(&scene);
      view.setFrameShape(QFrame::NoFrame);
      view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
      view.resize(200, 150);
      QSignalSpy done(&scene, &Preview::PreviewProcessingDone);
      scene.SetZoom(1.0);
      scene.RunFilterStep1();
      scene.RunFilterStep2();
      view.grab();
      ASSERT_TRUE(WaitUntil([&done] { return done.count() > 0; }, 30000));
      ASSERT_TRUE(WaitUntil([&scene] { return !scene.AnyTileBusy(); }, 30000));
      const QPoint at = scene.ImageOffset();
      for (bool before : {false, true}) {
        SCOPED_TRACE(before ? "before" : "after");
        scene.setShowOriginal(before);
        const QImage image = view.grab().toImage();
        // 8-pixel squares from the picture's corner: (16, 16) starts an even one.
        EXPECT_EQ(At(image, at.x() + 20, at.y() + 20), c.first);
        EXPECT_EQ(At(image, at.x() + 28, at.y() + 20), c.second);
        EXPECT_EQ(At(image, at.x() + 36, at.y() + 28), c.second);
        EXPECT_EQ(At(image, at.x() + 44, at.y() + 28), c.first);
        EXPECT_EQ(At(image, at.x() + 4, at.y() + 4), QColor(0, 0, 255));
        EXPECT_EQ(At(image, at.x() + 60, at.y() + 40), QColor(0, 0, 255));
      }
    }
    DestroyGeneralFilter(general_);
    general_ = nullptr;
  }
}

}  // namespace
