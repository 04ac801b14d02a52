// The pastel tile task paints layers that reach only a few pixels past its
// tile: every tile gives the bytes of one painted over the whole working
// rectangle, with and without a painted area, in both depths.
#include <gtest/gtest.h>

#include "image/sample_picture.h"
#include "media/common/tile_layer_halo.h"
#include "media/pastel/pastel_test_support.h"
#include "media/pastel/pastel_tile_task.h"

namespace {

// The same medium with colour layers over the whole working rectangle.
struct WholeLayerPastelMedium : PastelTileMedium {
  static constexpr int kLayerHalo = -1;
};
template <typename T>
using WholeLayerPastelTask = MediumTileTaskFrame<T, WholeLayerPastelMedium>;

TEST(PastelTileLayersTest, TilesPaintAsOverTheWholeWorkingRectangle) {
  const ParameterMap defaults = pastel_test::PastelDefaults();
  const std::vector<ParameterMap> looks = {defaults, pastel_test::WithArea(defaults, {{Code::BEsi, 50}})};
  tile_layer_halo::ExpectTilesPaintAsOverTheWorkingRectangle<unsigned char, PastelTileMedium, PastelTileTask,
                                                             WholeLayerPastelMedium, WholeLayerPastelTask>(
      *MakeSamplePicture8(300, 200), looks);
  tile_layer_halo::ExpectTilesPaintAsOverTheWorkingRectangle<unsigned short, PastelTileMedium, PastelTileTask,
                                                             WholeLayerPastelMedium, WholeLayerPastelTask>(
      *MakeSamplePicture16(300, 200), looks);
}

}  // namespace
