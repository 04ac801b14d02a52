// The oil-paint tile task paints layers that reach only a few pixels past
// its tile: every tile gives the bytes of one painted over the whole
// working rectangle, with and without a painted area, in both depths.
#include <gtest/gtest.h>

#include <memory>

#include "image/sample_picture.h"
#include "media/common/media_test_helpers.h"
#include "media/common/medium_registration.h"
#include "media/paint/paint_test_support.h"
#include "media/paint/paint_tile_task.h"
#include "params/process_task.h"
#include "render/pipeline/render_pipeline.h"
#include "render/render_driver.h"

namespace {

// The same medium with layers over the whole working rectangle.
struct WholeLayerPaintMedium : PaintTileMedium {
  static constexpr int kLayerHalo = -1;
};
template <typename T>
using WholeLayerPaintTask = MediumTileTaskFrame<T, WholeLayerPaintMedium>;

template <typename T>
std::shared_ptr<Image<T>> Picture();
template <>
std::shared_ptr<Image<unsigned char>> Picture<unsigned char>() {
  return MakeSamplePicture8(300, 200);
}
template <>
std::shared_ptr<Image<unsigned short>> Picture<unsigned short>() {
  return MakeSamplePicture16(300, 200);
}

// One tile painted by Task's medium with the set-up's data of a whole render.
template <typename T, class Medium, template <class> class Task>
std::shared_ptr<Image<T>> PaintTile(const std::shared_ptr<SharedPipelineData<T>>& data, const Image<T>& picture,
                                    const ParameterMap& params, const Rect& tile) {
  DauberyRenderPipeline<T> pipeline{nullptr};
  pipeline.SetPipelineData(data);
  MediumRenderStage<T, Medium, Task> stage{&pipeline};
  RenderContext<T> context;
  paint_test::SetUpContext(context, picture.GetRect(), params, nullptr);
  auto source = std::make_shared<Image<T>>(picture.format, picture.GetRect());
  source->CopyFrom(picture);
  auto output = std::make_shared<Image<T>>(picture.format, picture.GetRect());
  context.inputImage = source;
  context.outputImage = output;
  auto task = std::make_shared<Task<T>>(&stage, &context);
  task->tileImage = Image<T>::ViewOf(*output, tile);
  EXPECT_EQ(ProcessTask<T>()(task), KWResult::kDone);
  auto painted = std::make_shared<Image<T>>(picture.format, tile);
  painted->CopyFrom(*output, tile);
  return painted;
}

template <typename T>
class PaintTileLayersTest : public testing::Test {};
using Depths = testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(PaintTileLayersTest, Depths);

TYPED_TEST(PaintTileLayersTest, TilesPaintAsOverTheWholeWorkingRectangle) {
  using T = TypeParam;
  const auto picture = Picture<T>();
  const Rect tiles[] = {
      Rect(0, 0, 60, 50),        // corner
      Rect(120, 80, 190, 130),   // inside
      Rect(250, 150, 300, 200),  // the opposite corner
      Rect(0, 90, 300, 97),      // a strip across
      Rect(140, 0, 141, 200),    // one column
      Rect(77, 33, 78, 34),      // one pixel
  };
  for (const ParameterMap& params : {paint_test::Defaults(), paint_test::WithArea()}) {
    media_test::RenderDriver driver;
    ASSERT_EQ(driver.Render(params, *picture).result, KWResult::kDone);
    const auto data = driver.PipelineData<T>();
    ASSERT_TRUE(data);
    for (const Rect& tile : tiles) {
      SCOPED_TRACE(testing::Message() << tile.left << "," << tile.top << " " << tile.Width() << "x" << tile.Height());
      const auto whole = PaintTile<T, WholeLayerPaintMedium, WholeLayerPaintTask>(data, *picture, params, tile);
      const auto halo = PaintTile<T, PaintTileMedium, PaintTileTask>(data, *picture, params, tile);
      EXPECT_TRUE(media_test::SameBytes(*halo, *whole));
      Image<T> unpainted(picture->format, tile);
      unpainted.CopyFrom(*picture, tile);
      EXPECT_FALSE(media_test::SameBytes(*whole, unpainted));
    }
  }
}

}  // namespace
