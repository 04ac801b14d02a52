// The preview shows what OK saves: with the canvas texture off, the full
// preview tile at zoom 1 over the middle of a picture holds the same pixels
// as the final render of the whole picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "image/sample_picture.h"
#include "media/media_registry.h"
#include "params/four_char_code.h"
#include "render/render_driver.h"
#include "services/canvas_off_sandbox.h"
#include "services/test_clock.h"
#include "ui/preview/tile_renderer.h"
#include "wait/bounded_wait.h"
#include "widgets/widget_test_app.h"

namespace {

constexpr int kWidth = 600;
constexpr int kHeight = 400;
// A 300 x 200 view centred on the picture at zoom 1.
const Rect kView(150, 100, 450, 300);

// samples counts channel values, not pixels. Over the 300 x 200 view, more than 60000 of them
// means more than one changed value per pixel on average. largest only serves the failure message.
struct Difference {
  int samples = 0;
  int largest = 0;
};

// Both images are addressed with the same picture coordinates, and area has to lie inside both, as
// nothing is clipped here.
Difference Compare(const Image<unsigned char>& preview, const Image<unsigned char>& final, const Rect& area) {
  Difference d;
  const int channels = final.format.totalChannels;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x)
      for (int c = 0; c < channels; ++c) {
        const int delta = std::abs(int(preview.PixelAddress(x, y)[c]) - int(final.PixelAddress(x, y)[c]));
        if (delta == 0) continue;
        ++d.samples;
        d.largest = std::max(d.largest, delta);
      }
  return d;
}

class PreviewMatchesFinalTest : public ::testing::TestWithParam<int> {
 protected:
  static void SetUpTestSuite() {
    WidgetTestApp();
    RegisterMedia();
    CreateFilter(0);
  }

  void SetUp() override { ASSERT_TRUE(sandbox_.IsValid()); }

  // Time moves only when the test advances this clock, so delays between preview steps do not
  // depend on the machine's speed.
  TestClock clock_;
  CanvasOffSandbox sandbox_;
};

TEST_P(PreviewMatchesFinalTest, CentredViewAtZoomOneEqualsTheFinalRender) {
  const int medium = GetParam();
  const std::shared_ptr<Image<unsigned char>> picture = MakeSamplePicture8(kWidth, kHeight);
  const ParameterMap params = media_test::MediumDefaults(medium, 7);

  media_test::RenderDriver driver;
  media_test::RenderOptions options;
  // Matches the sandbox, which turns the canvas off for the preview. With the texture on one side
  // only the pixels could not agree.
  options.disableCanvas = true;
  const media_test::RenderOutcome<unsigned char> final = driver.Render(params, *picture, options);
  ASSERT_EQ(final.result, KWResult(KWResult::kDone));
  // The medium really painted the view.
  EXPECT_GT(Compare(*picture, *final.output, kView).samples, kView.Area());

  InMemoryHostAdapter host;
  host.AddImage(*picture);
  IGeneralFilter* general = CreateGeneralFilter(&host, 0);
  ASSERT_NE(GeneralFilter::Instance(), nullptr);
  // The same parameters, seed 7 included, as the final render used, so both place the same
  // strokes.
  GeneralFilter::Instance()->CurrentParameters() = params;
  {
    // The scope ends the renderer before the filter is destroyed. An ASSERT that fails inside it
    // leaves the test at once.
    TileRenderer renderer;
    int completed = 0;
    std::vector<int> errors;
    QObject::connect(&renderer, &TileRenderer::FullResCompleted, [&] { ++completed; });
    QObject::connect(&renderer, &TileRenderer::renderingError,
                     [&](const PreviewErrorException& e) { errors.push_back(e.Code()); });
    // SetGeometry writes to this argument; a view that fits inside the picture needs no offset.
    QPoint offset;
    renderer.SetGeometry(offset, QRectF(kView.left, kView.top, kView.Width(), kView.Height()),
                         QRectF(0, 0, kWidth, kHeight), QRectF(0, 0, kView.Width(), kView.Height()), 1.0);
    EXPECT_EQ(offset, QPoint(0, 0));
    renderer.Step1();
    // Each round waits until both tiles are idle, delivers pending events and moves the clock on
    // by 5, so timed steps can start. The loop ends on completion or on the first error, and after
    // 2000 rounds at the latest.
    for (int step = 0; step < 2000 && completed == 0 && errors.empty(); ++step) {
      ASSERT_TRUE(WaitUntil([&] { return !renderer.LowResTile().IsBusy() && !renderer.FullResTile().IsBusy(); },
                            120000));
      QCoreApplication::processEvents();
      clock_.Advance(5);
    }
    ASSERT_TRUE(errors.empty()) << errors.front();
    ASSERT_EQ(completed, 1);
    const std::shared_ptr<Image<unsigned char>>& composite = renderer.FullResTile().Composite();
    ASSERT_NE(composite, nullptr);
    Rect area = kView;
    area.Intersect(composite->GetRect());
    // The composite has to cover the whole view; otherwise the comparison would pass on a smaller
    // area.
    EXPECT_EQ(area, kView);
    const Difference d = Compare(*composite, *final.output, area);
    EXPECT_EQ(d.samples, 0) << "largest difference " << d.largest;
  }
  DestroyGeneralFilter(general);
}

// GoogleTest allows only letters, digits and underscores in these names, and they must be unique.
// A fourth medium needs its own case, or it would share the default name.
INSTANTIATE_TEST_SUITE_P(Media, PreviewMatchesFinalTest, ::testing::Values(Code::FiOP, Code::FiIN, Code::FiWA),
                         [](const ::testing::TestParamInfo<int>& info) {
                           switch (info.param) {
                             case Code::FiOP: return std::string("OilPaint");
                             case Code::FiIN: return std::string("Ink");
                             default: return std::string("Watercolor");
                           }
                         });

}  // namespace
