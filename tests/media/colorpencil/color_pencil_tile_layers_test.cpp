// The colour pencil tile task paints a layer that reaches only a few pixels
// past its tile: every tile gives the bytes of one painted over the whole
// working rectangle, with and without a painted area, in both depths.
#include <gtest/gtest.h>

#include "image/sample_picture.h"
#include "media/colorpencil/color_pencil_tile_task.h"
#include "media/common/media_test_helpers.h"
#include "media/common/tile_layer_halo.h"

namespace {

// The same medium with its layer over the whole working rectangle.
struct WholeLayerColorPencilMedium : ColorPencilTileMedium {
  static constexpr int kLayerHalo = -1;
};
template <typename T>
using WholeLayerColorPencilTask = MediumTileTaskFrame<T, WholeLayerColorPencilMedium>;

TEST(ColorPencilTileLayersTest, TilesPaintAsOverTheWholeWorkingRectangle) {
  const ParameterMap defaults = media_test::RegisteredDefaults(Code::FiCP, 5);
  const std::vector<ParameterMap> looks = {
      defaults, media_test::WithArea(defaults, {{Code::BEsi, -40}, {Code::BEbs, 2}, {Code::BEpr, 60}})};
  tile_layer_halo::ExpectTilesPaintAsOverTheWorkingRectangle<unsigned char, ColorPencilTileMedium, ColorPencilTileTask,
                                                             WholeLayerColorPencilMedium, WholeLayerColorPencilTask>(
      *MakeSamplePicture8(300, 200), looks);
  tile_layer_halo::ExpectTilesPaintAsOverTheWorkingRectangle<unsigned short, ColorPencilTileMedium,
                                                             ColorPencilTileTask, WholeLayerColorPencilMedium,
                                                             WholeLayerColorPencilTask>(*MakeSamplePicture16(300, 200),
                                                                                        looks);
}

}  // namespace
