// A picture far wider than high (or the reverse) at a small zoom: its short
// side rounds to a few pixels, so the tile's two reductions differ by
// several percent. The painting must still reach every column and row of
// the placed picture, not leave the paper showing along one edge.
#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "media/media_registry.h"
#include "params/four_char_code.h"
#include "render/render_driver.h"
#include "services/canvas_off_sandbox.h"
#include "services/test_clock.h"
#include "ui/preview/tile_renderer.h"
#include "wait/bounded_wait.h"
#include "widgets/widget_test_app.h"

namespace {

// A dark picture: whatever the medium leaves unpainted shows as paper.
std::shared_ptr<Image<unsigned char>> DarkPicture(int width, int height) {
  auto picture = std::make_shared<Image<unsigned char>>(PixelFormat::RGB(),
                                                        Rect(0, 0, width, height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      unsigned char* p = picture->PixelAddress(x, y);
      p[0] = 40;
      p[1] = (unsigned char)(60 + (x + y) % 40);
      p[2] = 110;
    }
  return picture;
}

bool IsPaper(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) > 200; }

// Columns (or rows) of the shown picture with no painted pixel at all.
int UnpaintedLines(const QImage& shown, bool columns) {
  const int lines = columns ? shown.width() : shown.height();
  const int length = columns ? shown.height() : shown.width();
  int unpainted = 0;
  for (int i = 0; i < lines; ++i) {
    bool painted = false;
    for (int j = 0; j < length && !painted; ++j)
      painted = !IsPaper(columns ? shown.pixel(i, j) : shown.pixel(j, i));
    unpainted += !painted;
  }
  return unpainted;
}

class ExtremeAspectTileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    WidgetTestApp();
    RegisterMedia();
    CreateFilter(0);
  }

  void SetUp() override { ASSERT_TRUE(sandbox_.IsValid()); }

  TestClock clock_;
  CanvasOffSandbox sandbox_;
};

TEST_F(ExtremeAspectTileTest, ThePaintingCoversThePlacedPictureToItsLastColumnAndRow) {
  struct Case {
    const char* name;
    QSize picture;
    double zoom;
    QSize shown;
  };
  // 2000 x 0.556 = 1112 while 20 x 0.556 = 11.12 rounds to 11: the short
  // side is reduced 1.1 % more than the long one.
  const Case cases[] = {
      {"a panorama", {2000, 20}, 0.556, {1112, 11}},
      {"a tall strip", {20, 2000}, 0.556, {11, 1112}},
      {"a panorama whose short side rounds up", {2000, 20}, 0.58, {1160, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::shared_ptr<Image<unsigned char>> picture = DarkPicture(c.picture.width(), c.picture.height());
    InMemoryHostAdapter host;
    host.AddImage(*picture);
    IGeneralFilter* general = CreateGeneralFilter(&host, 0);
    ASSERT_NE(GeneralFilter::Instance(), nullptr);
    GeneralFilter::Instance()->CurrentParameters() = media_test::MediumDefaults(Code::FiOP, 7);
    {
      TileRenderer renderer;
      int completed = 0;
      std::vector<int> errors;
      QObject::connect(&renderer, &TileRenderer::FullResCompleted, [&] { ++completed; });
      QObject::connect(&renderer, &TileRenderer::renderingError,
                       [&](const PreviewErrorException& e) { errors.push_back(e.Code()); });
      QPoint offset;
      // A viewport larger than the picture: all of it is placed, centred.
      const QRectF whole(QPointF(0, 0), QSizeF(c.picture));
      renderer.SetGeometry(offset, whole, whole, QRectF(0, 0, 1200, 1200), c.zoom);
      renderer.Step1();
      for (int step = 0; step < 2000 && completed == 0 && errors.empty(); ++step) {
        ASSERT_TRUE(WaitUntil([&] { return !renderer.LowResTile().IsBusy() && !renderer.FullResTile().IsBusy(); },
                              120000));
        QCoreApplication::processEvents();
        clock_.Advance(5);
      }
      ASSERT_TRUE(errors.empty()) << errors.front();
      ASSERT_EQ(completed, 1);

      // The quick picture first, a third of the size each way, then the full one.
      for (PreviewTile* tile : {&renderer.LowResTile(), &renderer.FullResTile()}) {
        SCOPED_TRACE(tile->Reduction());
        EXPECT_EQ(tile->ScaledSize(), c.shown);
        QPixmap* pixmap = tile->ResultPixmap(QPoint());
        ASSERT_NE(pixmap, nullptr);
        const QImage shown = pixmap->toImage();
        EXPECT_EQ(shown.size(), tile->PixmapRect().size().toSize());
        EXPECT_EQ(shown.size(), c.shown);
        EXPECT_EQ(UnpaintedLines(shown, true), 0);
        EXPECT_EQ(UnpaintedLines(shown, false), 0);
      }
    }
    DestroyGeneralFilter(general);
  }
}

}  // namespace
