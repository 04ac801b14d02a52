// The stylize tile task draws its pen work and keeps its layer only a few
// pixels past its tile: every tile gives the bytes of one whose
// layer and pen work cover the whole working rectangle, in colour and line
// art, with and without a painted area, in both depths.
#include <gtest/gtest.h>

#include "image/sample_picture.h"
#include "media/common/media_test_helpers.h"
#include "media/common/tile_layer_halo.h"
#include "media/stylize/stylize_tile_task.h"

namespace {

// The same medium with its layer and pen work over the whole working
// rectangle.
struct WholePenStylizeMedium : StylizeTileMedium {
  static int LayerHaloFor(const StrokeSettings&) { return -1; }
  template <typename T>
  static void Render(MediumTileCall<T, Data<T>>& call) {
    call.renderer->Render(call.context, call.settings, *call.strokeLayer, call.source, call.data, &call.progress);
  }
};
template <typename T>
using WholePenStylizeTask = MediumTileTaskFrame<T, WholePenStylizeMedium>;

TEST(StylizeTileLayersTest, TilesPaintAsWithPenWorkOverTheWholeLayer) {
  std::vector<ParameterMap> looks;
  for (const int mode : {Code::STcm, Code::STla}) {
    const ParameterMap defaults = media_test::With(media_test::RegisteredDefaults(Code::FiST, 5), Code::STsm, mode);
    looks.push_back(defaults);
    looks.push_back(media_test::WithArea(defaults, {{Code::BEsi, 40}, {Code::BEps, 2}}));
  }
  tile_layer_halo::ExpectTilesPaintAsOverTheWorkingRectangle<unsigned char, StylizeTileMedium, StylizeTileTask,
                                                             WholePenStylizeMedium, WholePenStylizeTask>(
      *MakeSamplePicture8(300, 200), looks);
  tile_layer_halo::ExpectTilesPaintAsOverTheWorkingRectangle<unsigned short, StylizeTileMedium, StylizeTileTask,
                                                             WholePenStylizeMedium, WholePenStylizeTask>(
      *MakeSamplePicture16(300, 200), looks);
}

}  // namespace
