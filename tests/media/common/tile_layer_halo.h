// The check of a medium whose tile layers reach only a halo past the tile:
// tiles of a table of places and shapes, painted with the set-up data of a
// whole render, give the bytes of tiles painted with layers over the whole
// working rectangle.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "media/common/media_test_helpers.h"
#include "media/common/medium_registration.h"
#include "params/process_task.h"
#include "render/pipeline/render_pipeline.h"
#include "render/render_driver.h"

namespace tile_layer_halo {

// One tile painted by Task over Medium with the set-up's data of a whole
// render of picture.
template <typename T, class Medium, template <class> class Task>
std::shared_ptr<Image<T>> PaintTile(const std::shared_ptr<SharedPipelineData<T>>& data, const Image<T>& picture,
                                    const ParameterMap& params, const Rect& tile) {
  DauberyRenderPipeline<T> pipeline{nullptr};
  pipeline.SetPipelineData(data);
  MediumRenderStage<T, Medium, Task> stage{&pipeline};
  RenderContext<T> context;
  context.filterRect = context.renderRect = context.imageRect = picture.GetRect();
  context.parameters = &params;
  context.scale = 1.0;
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

// Corners, inside, a strip, a column and a pixel of a 300 x 200 picture.
inline std::vector<Rect> Tiles() {
  return {Rect(0, 0, 60, 50),   Rect(120, 80, 190, 130), Rect(250, 150, 300, 200),
          Rect(0, 90, 300, 97), Rect(140, 0, 141, 200),  Rect(77, 33, 78, 34)};
}

template <typename T, class HaloMedium, template <class> class HaloTask, class WholeMedium,
          template <class> class WholeTask>
void ExpectTilesPaintAsOverTheWorkingRectangle(const Image<T>& picture, const std::vector<ParameterMap>& looks) {
  for (const ParameterMap& params : looks) {
    media_test::RenderDriver driver;
    ASSERT_EQ(driver.Render(params, picture).result, KWResult::kDone);
    const auto data = driver.PipelineData<T>();
    ASSERT_TRUE(data);
    for (const Rect& tile : Tiles()) {
      SCOPED_TRACE(testing::Message() << tile.left << "," << tile.top << " " << tile.Width() << "x" << tile.Height());
      const auto whole = PaintTile<T, WholeMedium, WholeTask>(data, picture, params, tile);
      const auto halo = PaintTile<T, HaloMedium, HaloTask>(data, picture, params, tile);
      EXPECT_TRUE(media_test::SameBytes(*halo, *whole));
      Image<T> unpainted(picture.format, tile);
      unpainted.CopyFrom(picture, tile);
      EXPECT_FALSE(media_test::SameBytes(*whole, unpainted));
    }
  }
}

}  // namespace tile_layer_halo
