#include "ui/preview/preview_tile.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QImage>
#include <QThread>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <vector>

#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "image/resample.h"
#include "image/sample_picture.h"
#include "params/four_char_code.h"
#include "render/task_gate.h"
#include "render/test_media.h"
#include "services/fake_screen_info.h"
#include "ui/preview/nested_host_read.h"
#include "wait/bounded_wait.h"
#include "widgets/widget_test_app.h"

namespace {

using test_media::TaskGate;

constexpr int kWidth = 600;
constexpr int kHeight = 400;
// A medium code without a row in the table: its pipeline has no stages.
constexpr int kStageless = FourCC("TsNO");

struct SignalCounts {
  int done = 0;
  int reruns = 0;
  std::vector<int> errors;
};

void Count(PreviewTile& tile, SignalCounts& counts) {
  QObject::connect(&tile, &PreviewTile::processDone, [&counts] { ++counts.done; });
  QObject::connect(&tile, &PreviewTile::forcePipelineRerun, [&counts] { ++counts.reruns; });
  QObject::connect(&tile, &PreviewTile::renderingError,
                   [&counts](const PreviewErrorException& e) { counts.errors.push_back(e.Code()); });
}

QSize Scaled(double zoom) { return QSize(int(kWidth * zoom + 0.5), int(kHeight * zoom + 0.5)); }

// The whole picture in view at that zoom.
void ShowWhole(PreviewTile& tile, double zoom) {
  const QSize size = Scaled(zoom);
  tile.SetGeometry(QRectF(0, 0, kWidth, kHeight), QRectF(0, 0, size.width(), size.height()), size, zoom);
}

bool WaitIdle(const PreviewTile& tile) {
  return WaitUntil([&tile] { return !tile.IsBusy(); }, 20000);
}

class PreviewTileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WidgetTestApp();
    test_media::RegisterTestMedia();
  }

  void SetUp() override {
    picture_ = MakeSamplePicture8(kWidth, kHeight);
    host_ = std::make_unique<InMemoryHostAdapter>();
    host_->AddImage(*picture_);
    general_ = CreateGeneralFilter(host_.get(), 0);
    ASSERT_NE(GeneralFilter::Instance(), nullptr);
    ParameterMap& params = GeneralFilter::Instance()->CurrentParameters();
    GeneralFilter::Instance()->GetFilter()->InitParameterMap(params);
    SetMedium(test_media::kPassThrough);
  }

  void TearDown() override {
    gate_.Open();
    tiles_.clear();  // each waits for its job, which reads the filter's pipeline
    test_media::GetHooks().Clear();
    DestroyGeneralFilter(general_);
  }

  void SetMedium(int medium) { GeneralFilter::Instance()->CurrentParameters()[Code::FiMO] = medium; }

  PreviewTile& NewTile(double reduction, int filter, double dpr = 1.0) {
    tiles_.push_back(std::make_unique<PreviewTile>(reduction, filter));
    tiles_.back()->SetDevicePixelRatio(dpr);
    return *tiles_.back();
  }
  PreviewTile& FullTile() { return NewTile(1.0, 5); }

  // Starts tile with its job held at stage until the gate opens.
  ::testing::AssertionResult StartHeldAt(PreviewTile& tile, int stage) {
    gate_.Arm(stage);
    if (!tile.Start()) return ::testing::AssertionFailure() << "the tile refused to start";
    if (!WaitUntil([this] { return gate_.entered.load() > 0; }, 20000))
      return ::testing::AssertionFailure() << "the job never reached the gate";
    return ::testing::AssertionSuccess();
  }
  PreviewTile& QuickTile() { return NewTile(3.0, 1); }

  std::shared_ptr<Image<unsigned char>> picture_;
  std::unique_ptr<InMemoryHostAdapter> host_;
  IGeneralFilter* general_ = nullptr;
  TaskGate gate_;
  std::vector<std::unique_ptr<PreviewTile>> tiles_;
};

// ---- Completed renders ------------------------------------------------------

TEST_F(PreviewTileTest, CompletedRenderLaysTheMediumOverTheSource) {
  struct Case {
    const char* name;
    int medium;
    bool inverted;
    bool doneInsideStart;  // no job to wait for
  };
  const Case cases[] = {
      {"no stages: the source itself", kStageless, false, true},
      {"pass-through", test_media::kPassThrough, false, false},
      {"inverse", test_media::kInvert, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetMedium(c.medium);
    PreviewTile& tile = FullTile();
    SignalCounts counts;
    Count(tile, counts);
    ShowWhole(tile, 0.5);
    ASSERT_TRUE(tile.RefreshSource());
    ASSERT_TRUE(tile.Start());
    EXPECT_EQ(counts.done, c.doneInsideStart ? 1 : 0);
    ASSERT_TRUE(WaitUntil([&] { return counts.done == 1; }, 20000));
    EXPECT_TRUE(WaitIdle(tile));
    EXPECT_TRUE(counts.errors.empty());
    EXPECT_EQ(counts.reruns, 0);
    EXPECT_FALSE(tile.IsResultPending());

    const Image<unsigned char>& source = *tile.Source();
    ASSERT_NE(tile.Composite(), nullptr);
    const Image<unsigned char>& composite = *tile.Composite();
    EXPECT_EQ(composite.GetRect(), Rect(0, 0, 300, 200));
    EXPECT_EQ(composite.GetRect(), tile.VisibleRect());
    int wrong = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 300; ++x)
        for (int ch = 0; ch < 3; ++ch) {
          const int s = source.PixelAddress(x, y)[ch];
          if (composite.PixelAddress(x, y)[ch] != (c.inverted ? 255 - s : s)) ++wrong;
        }
    EXPECT_EQ(wrong, 0);

    // Display size equals tile size here, so the pixmap holds the composite.
    QPixmap* pixmap = tile.ResultPixmap(QPoint());
    ASSERT_NE(pixmap, nullptr);
    const QImage shown = pixmap->toImage();
    ASSERT_EQ(shown.size(), QSize(300, 200));
    const unsigned char* p = composite.PixelAddress(123, 45);
    EXPECT_EQ(shown.pixel(123, 45), qRgb(p[0], p[1], p[2]));
  }
}

TEST_F(PreviewTileTest, GeometryChangeMidStageDropsTheRenderAndTheNextStartUsesTheNewGeometry) {
  PreviewTile& tile = FullTile();
  SignalCounts counts;
  Count(tile, counts);
  ShowWhole(tile, 0.5);
  ASSERT_TRUE(tile.RefreshSource());
  ASSERT_TRUE(StartHeldAt(tile, test_media::kSetup));

  ShowWhole(tile, 0.25);
  EXPECT_TRUE(tile.IsSourceDirty());
  EXPECT_TRUE(tile.IsResultPending());
  ASSERT_TRUE(WaitIdle(tile));
  QCoreApplication::processEvents();
  EXPECT_EQ(counts.done, 0);
  EXPECT_EQ(counts.reruns, 0);
  EXPECT_TRUE(counts.errors.empty());

  gate_.Open();
  ASSERT_TRUE(tile.RefreshSource());
  ASSERT_TRUE(tile.Start());
  ASSERT_TRUE(WaitUntil([&] { return counts.done == 1; }, 20000));
  EXPECT_EQ(tile.Context().renderRect, Rect(0, 0, 150, 100));
  ASSERT_NE(tile.Composite(), nullptr);
  EXPECT_EQ(tile.Composite()->GetRect(), Rect(0, 0, 150, 100));
  EXPECT_EQ(counts.reruns, 0);
}

TEST_F(PreviewTileTest, SourceReadMidRenderAsksForARerunAtTheStageBoundary) {
  PreviewTile& tile = FullTile();
  SignalCounts counts;
  Count(tile, counts);
  ShowWhole(tile, 0.5);
  ASSERT_TRUE(tile.RefreshSource());
  ShowWhole(tile, 0.5);  // idle: only marks the source dirty
  ASSERT_TRUE(StartHeldAt(tile, test_media::kSetup));

  // A repaint builds the source pixmap on the dirty source.
  EXPECT_NE(tile.SourcePixmap(QPoint()), nullptr);
  EXPECT_FALSE(tile.IsSourceDirty());
  EXPECT_EQ(counts.reruns, 0);
  gate_.Open();
  ASSERT_TRUE(WaitUntil([&] { return counts.reruns == 1; }, 20000));
  ASSERT_TRUE(WaitIdle(tile));
  QCoreApplication::processEvents();
  EXPECT_EQ(counts.done, 0);
  EXPECT_EQ(counts.reruns, 1);
  EXPECT_TRUE(counts.errors.empty());
}

// ---- Failures -----------------------------------------------------------------

TEST_F(PreviewTileTest, FailedTasksAreReportedOncePerRenderAndAbortsNever) {
  struct Case {
    const char* name;
    bool setupToo;
    void (*fail)();
    std::vector<int> errorsPerRender;
  };
  const Case cases[] = {
      {"every tile task fails", false, [] { throw RenderException("test"); }, {-1}},
      {"set-up and tiles fail", true, [] { throw RenderException("test"); }, {-1}},
      {"tiles run out of memory", false, [] { throw std::bad_alloc(); }, {-108}},
      {"tiles abort", false, [] { throw RenderAbortException(); }, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> failures{0};
    test_media::GetHooks().onTask = [&](int stage, int, AbortTester*) {
      if (stage != test_media::kRender && !(c.setupToo && stage == test_media::kSetup)) return;
      ++failures;
      c.fail();
    };
    PreviewTile& tile = FullTile();
    SignalCounts counts;
    Count(tile, counts);
    ShowWhole(tile, 0.5);
    ASSERT_TRUE(tile.RefreshSource());
    std::vector<int> expected;
    for (int render = 0; render < 2; ++render) {
      ASSERT_TRUE(tile.Start());
      ASSERT_TRUE(WaitIdle(tile));
      QCoreApplication::processEvents();
      expected.insert(expected.end(), c.errorsPerRender.begin(), c.errorsPerRender.end());
    }
    EXPECT_EQ(counts.errors, expected);
    EXPECT_EQ(counts.done, 0);
    EXPECT_EQ(counts.reruns, 0);
    EXPECT_EQ(tile.ResultPixmap(QPoint()), nullptr);
    // More than one task failed in each render where the pool has threads.
    if (QThread::idealThreadCount() > 1 && !c.setupToo) {
      EXPECT_GE(failures.load(), 4);
    }
    test_media::GetHooks().Clear();
  }
}

TEST_F(PreviewTileTest, FailuresMapToPreviewCodes) {
  struct Case {
    const char* name;
    std::exception_ptr failure;
    int code;
  };
  const Case cases[] = {
      {"out of memory", std::make_exception_ptr(std::bad_alloc()), -108},
      {"render failure", std::make_exception_ptr(RenderException("x")), -1},
      {"abort", std::make_exception_ptr(RenderAbortException()), 0},
      {"anything else", std::make_exception_ptr(std::runtime_error("x")), 0},
      {"nothing", std::exception_ptr(), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(PreviewFailureCode(c.failure), c.code);
  }
}

TEST_F(PreviewTileTest, RefreshAndStartFailuresAreReportedOnceUntilTheNextStart) {
  SetMedium(kStageless);
  PreviewTile& tile = FullTile();
  SignalCounts counts;
  Count(tile, counts);
  EXPECT_EQ(tile.ReportFailure(std::make_exception_ptr(RenderAbortException())), 0);
  EXPECT_EQ(tile.ReportFailure(std::make_exception_ptr(RenderException("x"))), -1);
  EXPECT_EQ(tile.ReportFailure(std::make_exception_ptr(std::bad_alloc())), -108);
  EXPECT_EQ(counts.errors, std::vector<int>{-1});

  ShowWhole(tile, 0.5);
  ASSERT_TRUE(tile.RefreshSource());
  ASSERT_TRUE(tile.Start());
  tile.ReportFailure(std::make_exception_ptr(std::bad_alloc()));
  EXPECT_EQ(counts.errors, (std::vector<int>{-1, -108}));
}

TEST_F(PreviewTileTest, FailedSourceReadRestoresTheReadCountAndKeepsTheSourceDirty) {
  struct Case {
    const char* name;
    int status;
    int code;  // what PreviewFailureCode makes of the throw
  };
  const Case cases[] = {
      {"out of memory", KWResult::kOutOfMemory, -108},
      {"failure", KWResult::kFailed, -1},
      {"abort", KWResult::kAborted, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreviewTile& tile = QuickTile();
    ShowWhole(tile, 0.5);
    // The refresh below and the one inside SourcePixmap fail.
    host_->ScriptStatus(InMemoryHostAdapter::kPyramidRead, c.status, 2);
    std::exception_ptr failure;
    try {
      tile.RefreshSource();
    } catch (...) {
      failure = std::current_exception();
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(PreviewFailureCode(failure), c.code);
    EXPECT_EQ(NestedHostRead::Depth(), 0);
    EXPECT_TRUE(tile.IsSourceDirty());
    // Never read, the new source has no picture to show.
    EXPECT_EQ(tile.SourcePixmap(QPoint()), nullptr);
    EXPECT_EQ(tile.Source(), nullptr);

    host_->ClearScripts();
    EXPECT_TRUE(tile.RefreshSource());
    EXPECT_FALSE(tile.IsSourceDirty());
    EXPECT_FALSE(tile.RefreshSource());
  }
}

TEST_F(PreviewTileTest, RefreshInsideAnotherHostReadIsSkipped) {
  PreviewTile& tile = QuickTile();
  ShowWhole(tile, 0.5);
  const int reads = host_->ReadCount(InMemoryHostAdapter::kPyramidRead);
  {
    const NestedHostRead outer;
    EXPECT_TRUE(outer.IsOutermost());
    EXPECT_TRUE(tile.RefreshSource());
    EXPECT_TRUE(tile.IsSourceDirty());
    EXPECT_EQ(NestedHostRead::Depth(), 1);
  }
  EXPECT_EQ(host_->ReadCount(InMemoryHostAdapter::kPyramidRead), reads);
  EXPECT_TRUE(tile.RefreshSource());
  EXPECT_FALSE(tile.IsSourceDirty());
  EXPECT_EQ(host_->ReadCount(InMemoryHostAdapter::kPyramidRead), reads + 1);
}

// ---- Geometry -------------------------------------------------------------------

TEST_F(PreviewTileTest, ModeFollowsZoomAndDevicePixelRatio) {
  // The picture is 600 x 400; the device rectangle handed in is
  // (10, 20, 100, 50). Display-size mode divides the scaled size by the
  // reduction; full-size mode renders the whole image.
  struct Case {
    const char* name;
    double dpr, zoom, reduction;
    Rect tile, display, region;
    QRectF device;
  };
  const Rect image(0, 0, 600, 400);
  const QRectF given(10, 20, 100, 50);
  const Case cases[] = {
      {"dpr 1, zoom 1/dpr, full tile", 1, 1.0, 1, image, image, image, given},
      {"dpr 1, zoom 1/dpr, quick tile", 1, 1.0, 3, Rect(0, 0, 200, 133), image, Rect(0, 0, 200, 133), given},
      {"dpr 1, zoom 1.5, full tile", 1, 1.5, 1, image, Rect(0, 0, 900, 600), image, given},
      {"dpr 1, zoom 1.5, quick tile", 1, 1.5, 3, Rect(0, 0, 300, 200), Rect(0, 0, 900, 600), Rect(0, 0, 300, 200),
       given},
      {"dpr 1, zoom 2/dpr, full tile", 1, 2.0, 1, image, Rect(0, 0, 1200, 800), image, given},
      {"dpr 1, zoom 2/dpr, quick tile", 1, 2.0, 3, image, Rect(0, 0, 1200, 800), image, given},
      // At zoom <= 1/dpr the device rectangle and the scaled size double.
      {"dpr 2, zoom 1/dpr, full tile", 2, 0.5, 1, image, image, image, QRectF(20, 40, 200, 100)},
      {"dpr 2, zoom 1/dpr, quick tile", 2, 0.5, 3, Rect(0, 0, 200, 133), image, Rect(0, 0, 200, 133),
       QRectF(20, 40, 200, 100)},
      {"dpr 2, zoom 0.75, full tile", 2, 0.75, 1, image, Rect(0, 0, 450, 300), image, given},
      {"dpr 2, zoom 0.75, quick tile", 2, 0.75, 3, Rect(0, 0, 150, 100), Rect(0, 0, 450, 300),
       Rect(0, 0, 150, 100), given},
      {"dpr 2, zoom 2/dpr, full tile", 2, 1.0, 1, image, image, image, given},
      {"dpr 2, zoom 2/dpr, quick tile", 2, 1.0, 3, image, image, image, given},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PreviewTile& tile = NewTile(c.reduction, c.reduction < 2 ? 5 : 1, c.dpr);
    const int generation = tile.Generation();
    tile.SetGeometry(QRectF(0, 0, 600, 400), given, Scaled(c.zoom), c.zoom);
    EXPECT_EQ(tile.Generation(), generation + 1);
    EXPECT_EQ(tile.TileRect(), c.tile);
    EXPECT_EQ(tile.DisplayRect(), c.display);
    EXPECT_EQ(tile.RenderRegion(), c.region);
    EXPECT_EQ(tile.DeviceRect(), c.device);
    EXPECT_TRUE(tile.IsSourceDirty());
    EXPECT_TRUE(tile.IsResultPending());
  }
}

TEST_F(PreviewTileTest, PixmapsCarryTheRatioTheyWereRenderedAt) {
  // Rendered in device pixels (zoom <= 1 / dpr) the pixmap has the integer
  // ratio of its scaled size, so it draws at the logical size asked for.
  struct Case {
    double dpr, zoom;
    double pixmapRatio;
    QSize pixels;
  } const cases[] = {
      {1, 0.5, 1, {300, 200}},   {1.5, 0.5, 1, {300, 200}}, {2, 0.5, 2, {600, 400}},
      {2, 0.25, 2, {300, 200}},  {2, 0.75, 1, {450, 300}},  {1.5, 0.75, 1, {450, 300}},
  };
  SetMedium(kStageless);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "dpr " << c.dpr << ", zoom " << c.zoom);
    PreviewTile& tile = NewTile(1.0, 5, c.dpr);
    ShowWhole(tile, c.zoom);
    EXPECT_EQ(tile.PixmapRatio(), c.pixmapRatio);
    const QPixmap* source = tile.SourcePixmap(QPoint());
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->size(), c.pixels);
    EXPECT_EQ(source->devicePixelRatio(), c.pixmapRatio);
    ASSERT_TRUE(tile.Start());
    ASSERT_TRUE(WaitUntil([&tile] { return !tile.IsResultPending(); }, 20000));
    const QPixmap* result = tile.ResultPixmap(QPoint());
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->size(), c.pixels);
    EXPECT_EQ(result->devicePixelRatio(), c.pixmapRatio);
  }
}

TEST_F(PreviewTileTest, PixmapsHoldTheSourceResampledInOnePass) {
  // The pixmaps are built in bands of rows on the pool; every filter must
  // give the pixels of one whole resampling of the tile's image.
  struct Case {
    int filter;
    double reduction, zoom, dpr;
  } const cases[] = {
      {kResampleNearest, 1, 0.75, 1}, {kResampleLinear, 3, 0.75, 1}, {kResampleCubic, 1, 0.3, 1},
      {kResampleLobeWidened, 1, 0.75, 2}, {kResampleLobe, 3, 0.9, 1}, {kResampleNearestTable, 1, 0.5, 2},
  };
  SetMedium(kStageless);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "filter " << c.filter << ", zoom " << c.zoom << ", dpr " << c.dpr);
    PreviewTile& tile = NewTile(c.reduction, c.filter, c.dpr);
    ShowWhole(tile, c.zoom);
    const QPixmap* pixmap = tile.SourcePixmap(QPoint());
    ASSERT_NE(pixmap, nullptr);
    const Image<unsigned char>& source = *tile.Source();
    Image<unsigned char> whole(source.format, tile.DisplayRect());
    whole.Resample(source, tile.RenderRegion(), tile.DisplayRect(), c.filter);
    const QImage expected = QImage(whole.buffer.pixels, whole.Width(), whole.Height(), whole.buffer.rowBytes,
                                   QImage::Format_RGB888)
                                .convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(pixmap->toImage().convertToFormat(QImage::Format_RGB32), expected);
  }
}

TEST_F(PreviewTileTest, PluginCorrectsDevicePixelsForDisplayOneScreenSizedPieceAtATime) {
  // At zoom 1/2 on ratio-2 screens of 250 x 150 the 600 x 400 device
  // pixels go to the plug-in's host in 3 x 3 pieces; what comes back must
  // be the one-pass correction's picture, on the direct path (RGB) and the
  // ARGB path (alpha).
  FakeScreenInfo screens({FakeScreenInfo::Screen(QRect(0, 0, 250, 150), 96, 2),
                          FakeScreenInfo::Screen(QRect(250, 0, 250, 150), 96, 2)});
  Image<unsigned char> withAlpha(PixelFormat::RGBA(), Rect(0, 0, kWidth, kHeight));
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x) {
      std::memcpy(withAlpha.PixelAddress(x, y), picture_->PixelAddress(x, y), 3);
      withAlpha.PixelAddress(x, y)[3] = 255;
    }
  struct Case {
    const char* name;
    const Image<unsigned char>* document;
  } const cases[] = {{"RGB", picture_.get()}, {"RGB with alpha", &withAlpha}};
  SetMedium(kStageless);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(host_->SelectImage(host_->AddImage(*c.document), false));
    QImage onePass;
    for (int kind : {int(IHostAdapter::Standalone), int(IHostAdapter::Plugin)}) {
      host_->SetHostKind(kind);
      PreviewTile& tile = NewTile(1.0, 5, 2.0);
      const int before = host_->DisplayCorrections(), argbBefore = host_->ArgbDisplayCorrections();
      ShowWhole(tile, 0.5);
      const QPixmap* pixmap = tile.SourcePixmap(QPoint());
      ASSERT_NE(pixmap, nullptr);
      ASSERT_EQ(pixmap->size(), QSize(600, 400));
      const int passes = kind == IHostAdapter::Plugin ? 9 : 1;
      EXPECT_EQ(host_->DisplayCorrections() - before, passes);
      EXPECT_EQ(host_->ArgbDisplayCorrections() - argbBefore, c.document == &withAlpha ? passes : 0);
      const QImage shown = pixmap->toImage().convertToFormat(QImage::Format_ARGB32);
      if (kind == IHostAdapter::Standalone)
        onePass = shown;
      else
        EXPECT_EQ(shown, onePass);
    }
  }
}

TEST_F(PreviewTileTest, PassCodeFollowsTheReduction) {
  SetMedium(kStageless);
  for (double reduction : {1.0, 3.0}) {
    PreviewTile& tile = NewTile(reduction, 1);
    ShowWhole(tile, 0.5);
    ASSERT_TRUE(tile.RefreshSource());
    ASSERT_TRUE(tile.Start());
    EXPECT_EQ(tile.Context().passCode, reduction < 2 ? kPassPreviewFull : kPassPreviewReduced);
    EXPECT_TRUE(tile.Context().isPreview);
    EXPECT_EQ(tile.Context().blockCount, 1);
    EXPECT_EQ(tile.Context().imageSeed, host_->GetImageSeed(host_->GetCurrentImageID()));
  }
}

TEST_F(PreviewTileTest, TinySelectionKeepsAOnePixelMaskRectangle) {
  // Quick tile at zoom 0.1: display 60 x 40, tile 20 x 13, so the scale is
  // 600 / 20 = 30 across and (int)(400 / 13) = 30 down.
  struct Case {
    const char* name;
    Rect selection;
    Rect mask;  // in tile pixels
  };
  const Case cases[] = {
      // (5 / 30, 5 / 30) and one pixel on.
      {"near the origin", Rect(5, 5, 6, 6), Rect(0, 0, 1, 1)},
      {"in the middle", Rect(300, 200, 301, 201), Rect(10, 6, 11, 7)},
      // The first guess (19, 13) lies below the tile: the pixel before
      // (591 / 30, min(13, 391 / 30)) is taken.
      {"at the far corner", Rect(590, 390, 591, 391), Rect(18, 12, 19, 13)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InMemoryImageOptions options;
    options.mask = std::make_shared<Image<unsigned char>>(PixelFormat::OneChannel(), c.selection);
    Pixel<unsigned char> selected(PixelFormat::OneChannel());
    selected.Fill(255);
    options.mask->FillRect(selected, c.selection);
    const int id = host_->AddImage(*picture_, options);
    ASSERT_TRUE(host_->SelectImage(id, false));

    PreviewTile& tile = QuickTile();
    SignalCounts counts;
    Count(tile, counts);
    ShowWhole(tile, 0.1);
    ASSERT_TRUE(tile.RefreshSource());
    ASSERT_TRUE(tile.Start());
    EXPECT_EQ(tile.Context().scaledMaskRect, c.mask);
    ASSERT_NE(tile.Context().hostMask, nullptr);
    EXPECT_EQ(tile.Context().hostMask->GetRect(), c.mask);
    ASSERT_NE(tile.Context().fullHostMask, nullptr);
    EXPECT_EQ(tile.Context().fullHostMask->GetRect(), c.selection);
    ASSERT_TRUE(WaitUntil([&] { return counts.done == 1; }, 20000));
    EXPECT_TRUE(counts.errors.empty());
  }
}

TEST_F(PreviewTileTest, MasksAreFetchedAgainOnlyWhenTheImageOrTheMaskRectangleChanges) {
  auto imageWithMask = [this](const Rect& selection) {
    InMemoryImageOptions options;
    options.mask = std::make_shared<Image<unsigned char>>(PixelFormat::OneChannel(), selection);
    Pixel<unsigned char> selected(PixelFormat::OneChannel());
    selected.Fill(255);
    options.mask->FillRect(selected, selection);
    return host_->AddImage(*picture_, options);
  };
  const int first = imageWithMask(Rect(60, 40, 300, 200));
  const int second = imageWithMask(Rect(300, 200, 540, 360));
  PreviewTile& tile = FullTile();
  SignalCounts counts;
  Count(tile, counts);
  struct Step {
    const char* name;
    int image;
    double zoom;
    int scaledMaskReads;  // new reads at this start
    Rect scaledMask, fullMask;
  } const steps[] = {
      {"first start", first, 0.5, 1, Rect(30, 20, 150, 100), Rect(60, 40, 300, 200)},
      {"the same again: both kept", first, 0.5, 0, Rect(30, 20, 150, 100), Rect(60, 40, 300, 200)},
      {"another zoom: the scaled mask again", first, 0.25, 1, Rect(15, 10, 75, 50), Rect(60, 40, 300, 200)},
      {"another image: both again", second, 0.25, 1, Rect(75, 50, 135, 90), Rect(300, 200, 540, 360)},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    ASSERT_TRUE(host_->SelectImage(step.image, false));
    ShowWhole(tile, step.zoom);
    ASSERT_TRUE(tile.RefreshSource());
    const int reads = host_->ReadCount(InMemoryHostAdapter::kScaledMaskRead);
    const int done = counts.done;
    ASSERT_TRUE(tile.Start());
    EXPECT_EQ(host_->ReadCount(InMemoryHostAdapter::kScaledMaskRead) - reads, step.scaledMaskReads);
    ASSERT_NE(tile.Context().hostMask, nullptr);
    EXPECT_EQ(tile.Context().hostMask->GetRect(), step.scaledMask);
    ASSERT_NE(tile.Context().fullHostMask, nullptr);
    EXPECT_EQ(tile.Context().fullHostMask->GetRect(), step.fullMask);
    ASSERT_TRUE(WaitUntil([&] { return counts.done == done + 1; }, 20000));
    ASSERT_TRUE(WaitIdle(tile));
  }
}

// ---- Images and cancel --------------------------------------------------------------

TEST(EnsureImageTest, ReusesEqualSizesReplacesOthersAndReleasesOnEmpty) {
  std::shared_ptr<Image<unsigned char>> holder;
  EnsureImage(holder, PixelFormat::RGB(), Rect(0, 0, 4, 3));
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->GetRect(), Rect(0, 0, 4, 3));
  holder->PixelAddress(2, 1)[0] = 77;
  Image<unsigned char>* first = holder.get();

  // Equal size: moved, pixels and format kept (the format is not consulted).
  EnsureImage(holder, PixelFormat::RGBA(), Rect(10, 20, 14, 23));
  EXPECT_EQ(holder.get(), first);
  EXPECT_EQ(holder->GetRect(), Rect(10, 20, 14, 23));
  EXPECT_EQ(holder->PixelAddress(12, 21)[0], 77);
  EXPECT_EQ(holder->format.totalChannels, 3);

  EnsureImage(holder, PixelFormat::RGBA(), Rect(0, 0, 5, 3));
  ASSERT_NE(holder, nullptr);
  EXPECT_EQ(holder->GetRect(), Rect(0, 0, 5, 3));
  EXPECT_EQ(holder->format.totalChannels, 4);

  EnsureImage(holder, PixelFormat::RGB(), Rect(3, 3, 3, 9));
  EXPECT_EQ(holder, nullptr);
}

TEST_F(PreviewTileTest, CancelOnAnIdleTileReturnsOneAndChangesNothing) {
  PreviewTile& fresh = FullTile();
  EXPECT_EQ(fresh.Cancel(), 1);
  EXPECT_FALSE(fresh.IsBusy());
  EXPECT_EQ(fresh.Generation(), 1);

  PreviewTile& done = FullTile();
  SignalCounts counts;
  Count(done, counts);
  ShowWhole(done, 0.5);
  ASSERT_TRUE(done.RefreshSource());
  ASSERT_TRUE(done.Start());
  ASSERT_TRUE(WaitUntil([&] { return counts.done == 1; }, 20000));
  ASSERT_TRUE(WaitIdle(done));
  const int generation = done.Generation();
  EXPECT_EQ(done.Cancel(), 1);
  EXPECT_EQ(done.Generation(), generation);
  EXPECT_FALSE(done.IsResultPending());
  EXPECT_NE(done.ResultPixmap(QPoint()), nullptr);
}

TEST_F(PreviewTileTest, StartWhileBusyCancelsAndRefuses) {
  PreviewTile& tile = FullTile();
  SignalCounts counts;
  Count(tile, counts);
  ShowWhole(tile, 0.5);
  ASSERT_TRUE(tile.RefreshSource());
  ASSERT_TRUE(StartHeldAt(tile, test_media::kSetup));
  EXPECT_TRUE(tile.IsBusy());
  EXPECT_FALSE(tile.Start());
  ASSERT_TRUE(WaitIdle(tile));
  QCoreApplication::processEvents();
  EXPECT_EQ(counts.done, 0);
  EXPECT_TRUE(counts.errors.empty());
  EXPECT_EQ(counts.reruns, 0);
}

}  // namespace
