// The pointillism tile task paints a layer that reaches only a few pixels
// past its tile: every tile gives the bytes of one painted over the whole
// working rectangle, with and without a painted area, in both depths.
#include <gtest/gtest.h>

#include "image/sample_picture.h"
#include "media/common/media_test_helpers.h"
#include "media/common/tile_layer_halo.h"
#include "media/pointillism/pointillism_tile_task.h"

namespace {

// The same medium with its layer over the whole working rectangle.
struct WholeLayerPointillismMedium : PointillismTileMedium {
  static constexpr int kLayerHalo = -1;
};
template <typename T>
using WholeLayerPointillismTask = MediumTileTaskFrame<T, WholeLayerPointillismMedium>;

TEST(PointillismTileLayersTest, TilesPaintAsOverTheWholeWorkingRectangle) {
  const ParameterMap defaults = media_test::RegisteredDefaults(Code::FiPO, 5);
  const std::vector<ParameterMap> looks = {
      defaults, media_test::WithArea(defaults, {{Code::BEsi, -40}, {Code::BEbs, 2}, {Code::BEpr, 60}})};
  tile_layer_halo::ExpectTilesPaintAsOverTheWorkingRectangle<unsigned char, PointillismTileMedium, PointillismTileTask,
                                                             WholeLayerPointillismMedium, WholeLayerPointillismTask>(
      *MakeSamplePicture8(300, 200), looks);
  tile_layer_halo::ExpectTilesPaintAsOverTheWorkingRectangle<unsigned short, PointillismTileMedium,
                                                             PointillismTileTask, WholeLayerPointillismMedium,
                                                             WholeLayerPointillismTask>(*MakeSamplePicture16(300, 200),
                                                                                        looks);
}

}  // namespace
