// Awkward input through the whole preview road (renderer, tiles, a test
// medium and a real one): each change ends in a picture or in one error,
// never in a crash or a wait without end.
#include <gtest/gtest.h>

#include <QImage>
#include <QSettings>
#include <memory>
#include <string>
#include <vector>

#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "image/render_exception.h"
#include "image/sample_picture.h"
#include "media/media_registry.h"
#include "params/four_char_code.h"
#include "params/settings_keys.h"
#include "render/render_driver.h"
#include "render/test_media.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "ui/preview/tile_renderer.h"
#include "wait/bounded_wait.h"
#include "widgets/widget_test_app.h"

namespace {

struct Outcome {
  int completed = 0;
  // Renderer signals, and what Step1 threw as the preview would report it.
  std::vector<int> errors;
  QSize shown;  // of CurrentPixmap; invalid when it gives none
};

struct Case {
  const char* name;
  QSize picture;
  Rect filterRect;  // empty: the whole picture
  QRectF exposed;   // in picture coordinates
  QRectF viewport;
  double zoom;
  bool failEveryRead;
  bool progressive;
};

// The parameter is the code of the medium to render with, so the whole case table runs once with
// the pass-through test medium and once with a real one. Clock and settings sandbox belong to the
// fixture and live through all cases of one run.
class TileRendererBadInputTest : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    WidgetTestApp();
    RegisterMedia();
    test_media::RegisterTestMedia();
    CreateFilter(0);
  }

  // Builds host, filter and renderer afresh for one case and hands back plain values only, so
  // nothing in the Outcome points into objects that are gone when the caller looks at it.
  Outcome Run(const Case& c) {
    QSettings settings;
    // Stored before the renderer exists, so the choice is in place whenever the renderer reads it.
    WriteSetting(settings, SharedSettings::kUseProgressivePreview, c.progressive);
    const std::shared_ptr<Image<unsigned char>> picture = MakeSamplePicture8(c.picture.width(), c.picture.height());
    InMemoryHostAdapter host;
    InMemoryImageOptions options;
    options.filterRect = c.filterRect;
    host.AddImage(*picture, options);
    if (c.failEveryRead) host.ScriptAllReads(KWResult::kFailed);
    IGeneralFilter* general = CreateGeneralFilter(&host, 0);
    EXPECT_NE(GeneralFilter::Instance(), nullptr);
    GeneralFilter::Instance()->CurrentParameters() = media_test::MediumDefaults(GetParam(), 3);

    Outcome outcome;
    {
      // The inner block ends the renderer before DestroyGeneralFilter, because its tiles wait for
      // jobs that still read the filter.
      TileRenderer renderer;
      QObject::connect(&renderer, &TileRenderer::FullResCompleted, [&] { ++outcome.completed; });
      QObject::connect(&renderer, &TileRenderer::renderingError,
                       [&](const PreviewErrorException& e) { outcome.errors.push_back(e.Code()); });
      QPoint offset;
      renderer.SetGeometry(offset, c.exposed, QRectF(QPointF(0, 0), QSizeF(c.picture)), c.viewport, c.zoom);
      try {
        renderer.Step1();
      } catch (...) {
        // Code 0 means there is nothing to report. Thrown and signalled codes share one list, so a
        // failure reported both ways counts twice and fails the test.
        if (const int code = PreviewFailureCode(std::current_exception())) outcome.errors.push_back(code);
      }
      // Long past any retry: 200 steps of 5 ms after the tiles went idle.
      for (int step = 0; step < 200 && outcome.completed == 0; ++step) {
        const bool idle = WaitUntil(
            [&] { return !renderer.LowResTile().IsBusy() && !renderer.FullResTile().IsBusy(); }, 120000);
        EXPECT_TRUE(idle);
        // The expectation has already failed here; going on could repeat the two-minute wait for
        // each remaining step.
        if (!idle) break;
        QCoreApplication::processEvents();
        // Only this moves the timers. A failing case never completes and so runs all 200 steps,
        // 1000 ms of test time, in which a second error from a late retry would be collected.
        clock_.Advance(5);
      }
      // Only the size is copied, while the renderer still lives. Without a pixmap, shown keeps its
      // default, which is an invalid QSize.
      if (QPixmap* pixmap = renderer.CurrentPixmap(QPoint())) outcome.shown = pixmap->size();
    }
    DestroyGeneralFilter(general);
    return outcome;
  }

  TestClock clock_;
  SettingsSandbox sandbox_;
};

TEST_P(TileRendererBadInputTest, EachChangeEndsInAPictureOrOneError) {
  // The filter rectangle holds left, top, right and bottom: 450 - 150 = 300 and 330 - 90 = 240,
  // the size of the exposed part. At zoom 0.5 that needs a viewport of 150 x 120.
  const Case cases[] = {
      {"a 1 x 1 picture at zoom 1", {1, 1}, {}, {0, 0, 1, 1}, {0, 0, 300, 200}, 1.0, false, true},
      {"a 1 x 1 picture enlarged", {1, 1}, {}, {0, 0, 1, 1}, {0, 0, 300, 200}, 8.0, false, true},
      {"a filter rectangle off the origin", {600, 400}, {150, 90, 450, 330}, {0, 0, 300, 240}, {0, 0, 300, 240},
       1.0, false, true},
      {"the same, reduced", {600, 400}, {150, 90, 450, 330}, {0, 0, 300, 240}, {0, 0, 150, 120}, 0.5, false, true},
      {"an empty viewport", {600, 400}, {}, {}, {0, 0, 0, 0}, 0.5, false, true},
      {"an empty viewport, no quick pass", {600, 400}, {}, {}, {0, 0, 0, 0}, 0.5, false, false},
      {"a host failing every read", {600, 400}, {}, {0, 0, 600, 400}, {0, 0, 300, 200}, 0.5, true, true},
      {"the same, no quick pass", {600, 400}, {}, {0, 0, 600, 400}, {0, 0, 300, 200}, 0.5, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = Run(c);
    if (c.failEveryRead) {
      EXPECT_EQ(outcome.completed, 0);
      // Exactly one error, with the quick pass as without it: the quick tile's failure must not be
      // followed by another from the full tile.
      EXPECT_EQ(outcome.errors, std::vector<int>{-1});
      EXPECT_FALSE(outcome.shown.isValid());
      continue;
    }
    // GoogleTest evaluates the streamed part only when the check fails, so front() is not called
    // on an empty list.
    EXPECT_TRUE(outcome.errors.empty()) << outcome.errors.front();
    EXPECT_EQ(outcome.completed, 1);
    if (c.viewport.isEmpty()) continue;  // nothing to show, nothing shown
    EXPECT_TRUE(outcome.shown.isValid());
    EXPECT_FALSE(outcome.shown.isEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(Media, TileRendererBadInputTest, ::testing::Values(test_media::kPassThrough, Code::FiOP),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // Names must differ within the suite: a third medium would also be
                           // called PassThrough here and needs a name of its own.
                           return std::string(info.param == Code::FiOP ? "OilPaint" : "PassThrough");
                         });

}  // namespace
