// The oil-paint tile task paints layers that reach only a few pixels past
// its tile: every tile gives the bytes of one painted over the whole
// working rectangle, with and without a painted area, in both depths.
#include <gtest/gtest.h>

#include "image/sample_picture.h"
#include "media/common/tile_layer_halo.h"
#include "media/paint/paint_test_support.h"
#include "media/paint/paint_tile_task.h"

namespace {

// The same medium with layers over the whole working rectangle.
struct WholeLayerPaintMedium : PaintTileMedium {
  static constexpr int kLayerHalo = -1;
};
template <typename T>
using WholeLayerPaintTask = MediumTileTaskFrame<T, WholeLayerPaintMedium>;

TEST(PaintTileLayersTest, TilesPaintAsOverTheWholeWorkingRectangle) {
  const std::vector<ParameterMap> looks = {paint_test::Defaults(), paint_test::WithArea()};
  tile_layer_halo::ExpectTilesPaintAsOverTheWorkingRectangle<unsigned char, PaintTileMedium, PaintTileTask,
                                                             WholeLayerPaintMedium, WholeLayerPaintTask>(
      *MakeSamplePicture8(300, 200), looks);
  tile_layer_halo::ExpectTilesPaintAsOverTheWorkingRectangle<unsigned short, PaintTileMedium, PaintTileTask,
                                                             WholeLayerPaintMedium, WholeLayerPaintTask>(
      *MakeSamplePicture16(300, 200), looks);
}

}  // namespace
