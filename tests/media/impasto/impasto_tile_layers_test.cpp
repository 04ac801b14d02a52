// The impasto tile task paints layers that reach only a few pixels past
// its tile: every tile gives the bytes of one painted over the whole
// working rectangle, with and without a painted area, in both depths.
#include <gtest/gtest.h>

#include "image/sample_picture.h"
#include "media/common/tile_layer_halo.h"
#include "media/impasto/impasto_test_support.h"
#include "media/impasto/impasto_tile_task.h"

namespace {

// The same medium with layers over the whole working rectangle.
struct WholeLayerImpastoMedium : ImpastoTileMedium {
  static constexpr int kLayerHalo = -1;
};
template <typename T>
using WholeLayerImpastoTask = MediumTileTaskFrame<T, WholeLayerImpastoMedium>;

TEST(ImpastoTileLayersTest, TilesPaintAsOverTheWholeWorkingRectangle) {
  const std::vector<ParameterMap> looks = {impasto_test::Defaults(), impasto_test::WithArea()};
  tile_layer_halo::ExpectTilesPaintAsOverTheWorkingRectangle<unsigned char, ImpastoTileMedium, ImpastoTileTask,
                                                             WholeLayerImpastoMedium, WholeLayerImpastoTask>(
      *MakeSamplePicture8(300, 200), looks);
  tile_layer_halo::ExpectTilesPaintAsOverTheWorkingRectangle<unsigned short, ImpastoTileMedium, ImpastoTileTask,
                                                             WholeLayerImpastoMedium, WholeLayerImpastoTask>(
      *MakeSamplePicture16(300, 200), looks);
}

}  // namespace
