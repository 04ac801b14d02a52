// Comics tiles keep their layer only a few pixels past the tile: every tile
// gives the bytes of one whose layer covers the whole working rectangle, in
// both modes, with and without a painted area, in both depths.
#include <gtest/gtest.h>

#include "image/sample_picture.h"
#include "media/comics/comics_tile_task.h"
#include "media/common/media_test_helpers.h"
#include "media/common/tile_layer_halo.h"

namespace {

// The same medium with its layer over the whole working rectangle.
struct WholeLayerComicsMedium : ComicsTileMedium {
  static int LayerHaloFor(const StrokeSettings&) { return -1; }
};
template <typename T>
using WholeLayerComicsTask = MediumTileTaskFrame<T, WholeLayerComicsMedium>;

TEST(ComicsTileLayersTest, TilesPaintAsOverTheWholeWorkingRectangle) {
  std::vector<ParameterMap> looks;
  for (const int mode : {Code::CObm, Code::COcm}) {
    const ParameterMap defaults = media_test::With(media_test::RegisteredDefaults(Code::FiCO, 5), Code::COsm, mode);
    looks.push_back(defaults);
    looks.push_back(media_test::WithArea(defaults, {{Code::BEsi, 40}, {Code::BEpr, 60}}));
  }
  tile_layer_halo::ExpectTilesPaintAsOverTheWorkingRectangle<unsigned char, ComicsTileMedium, ComicsTileTask,
                                                             WholeLayerComicsMedium, WholeLayerComicsTask>(
      *MakeSamplePicture8(300, 200), looks);
  tile_layer_halo::ExpectTilesPaintAsOverTheWorkingRectangle<unsigned short, ComicsTileMedium, ComicsTileTask,
                                                             WholeLayerComicsMedium, WholeLayerComicsTask>(
      *MakeSamplePicture16(300, 200), looks);
}

// Brushes wide enough that the colour softening, the tones, the line mask
// and an area's own lines blur at the reduced rate: the passes that work
// out only what the later ones read still give the whole rectangle's tiles.
TEST(ComicsTileLayersTest, WideBrushTilesPaintAsOverTheWholeWorkingRectangle) {
  std::vector<ParameterMap> looks;
  for (const int mode : {Code::CObm, Code::COcm}) {
    const ParameterMap wide = media_test::With(
        media_test::With(media_test::RegisteredDefaults(Code::FiCO, 5), Code::COsm, mode), Code::PTbs, 100);
    looks.push_back(media_test::WithArea(wide, {{Code::BEsi, 40}, {Code::BEpr, 60}}));
  }
  tile_layer_halo::ExpectTilesPaintAsOverTheWorkingRectangle<unsigned char, ComicsTileMedium, ComicsTileTask,
                                                             WholeLayerComicsMedium, WholeLayerComicsTask>(
      *MakeSamplePicture8(800, 640), looks);
  tile_layer_halo::ExpectTilesPaintAsOverTheWorkingRectangle<unsigned short, ComicsTileMedium, ComicsTileTask,
                                                             WholeLayerComicsMedium, WholeLayerComicsTask>(
      *MakeSamplePicture16(800, 640), looks);
}

}  // namespace
