// The pencil-sketch tile task keeps its layer to a few pixels past its
// tile: every tile gives the bytes of one whose layer covers the whole
// working rectangle, with and without a painted area and with the broadest
// brush, in both depths.
#include <gtest/gtest.h>

#include "image/sample_picture.h"
#include "media/common/tile_layer_halo.h"
#include "media/sketch/sketch_test_support.h"
#include "media/sketch/sketch_tile_task.h"

namespace {

// The same medium with its layer over the whole working rectangle.
struct WholeLayerSketchMedium : SketchTileMedium {
  static constexpr int kLayerHalo = -1;
};
template <typename T>
using WholeLayerSketchTask = MediumTileTaskFrame<T, WholeLayerSketchMedium>;

TEST(SketchTileLayersTest, TilesPaintAsOverTheWholeWorkingRectangle) {
  const ParameterMap defaults = sketch_test::SketchDefaults();
  const std::vector<ParameterMap> looks = {defaults,
                                           sketch_test::WithArea(defaults, {{Code::BEsi, 60}, {Code::BEco, 50}}),
                                           media_test::With(defaults, Code::PTbs, 100)};
  tile_layer_halo::ExpectTilesPaintAsOverTheWorkingRectangle<unsigned char, SketchTileMedium, SketchTileTask,
                                                             WholeLayerSketchMedium, WholeLayerSketchTask>(
      *MakeSamplePicture8(300, 200), looks);
  tile_layer_halo::ExpectTilesPaintAsOverTheWorkingRectangle<unsigned short, SketchTileMedium, SketchTileTask,
                                                             WholeLayerSketchMedium, WholeLayerSketchTask>(
      *MakeSamplePicture16(300, 200), looks);
}

}  // namespace
