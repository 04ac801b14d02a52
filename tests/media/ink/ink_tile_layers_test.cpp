// The ink tile task keeps its layer to a few pixels past its tile: every
// tile gives the bytes of one whose layer covers the whole working
// rectangle, with and without a painted area and with the broadest brush
// and smoothing, in both depths.
#include <gtest/gtest.h>

#include "image/sample_picture.h"
#include "media/common/tile_layer_halo.h"
#include "media/ink/ink_test_support.h"
#include "media/ink/ink_tile_task.h"

namespace {

// The same medium with its layer over the whole working rectangle.
struct WholeLayerInkMedium : InkTileMedium {
  static constexpr int kLayerHalo = -1;
};
template <typename T>
using WholeLayerInkTask = MediumTileTaskFrame<T, WholeLayerInkMedium>;

TEST(InkTileLayersTest, TilesPaintAsOverTheWholeWorkingRectangle) {
  const ParameterMap defaults = ink_test::InkDefaults();
  const std::vector<ParameterMap> looks = {
      defaults, ink_test::WithArea(defaults, {{Code::BEsi, 60}, {Code::BEco, 50}}),
      media_test::With(media_test::With(defaults, Code::PTbs, 100), Code::PTet, 100)};
  tile_layer_halo::ExpectTilesPaintAsOverTheWorkingRectangle<unsigned char, InkTileMedium, InkTileTask,
                                                             WholeLayerInkMedium, WholeLayerInkTask>(
      *MakeSamplePicture8(300, 200), looks);
  tile_layer_halo::ExpectTilesPaintAsOverTheWorkingRectangle<unsigned short, InkTileMedium, InkTileTask,
                                                             WholeLayerInkMedium, WholeLayerInkTask>(
      *MakeSamplePicture16(300, 200), looks);
}

}  // namespace
