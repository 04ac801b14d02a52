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
// and an area's own lines blur at the reduced rate, on tiles over the
// picture's textured ground, its corners and thin strips: the passes that
// work out only what the later ones read still give the whole rectangle's
// tiles.
template <typename T>
void ExpectWideBrushTilesAsOverTheWholeRectangle(const Image<T>& picture) {
  const Rect tiles[] = {Rect(300, 380, 420, 470), Rect(520, 430, 650, 540), Rect(0, 560, 90, 640),
                        Rect(700, 0, 800, 70),    Rect(0, 450, 800, 458),   Rect(400, 0, 401, 640)};
  for (const int mode : {Code::CObm, Code::COcm}) {
    const ParameterMap wide = media_test::With(
        media_test::With(media_test::RegisteredDefaults(Code::FiCO, 5), Code::COsm, mode), Code::PTbs, 100);
    const ParameterMap params = media_test::WithArea(wide, {{Code::BEsi, 40}, {Code::BEpr, 60}});
    media_test::RenderDriver driver;
    ASSERT_EQ(driver.Render(params, picture).result, KWResult::kDone);
    const auto data = driver.PipelineData<T>();
    ASSERT_TRUE(data);
    for (const Rect& tile : tiles) {
      SCOPED_TRACE(testing::Message() << (mode == Code::COcm ? "colour" : "black and white") << " tile " << tile.left << "," << tile.top);
      const auto whole = tile_layer_halo::PaintTile<T, WholeLayerComicsMedium, WholeLayerComicsTask>(data, picture,
                                                                                                     params, tile);
      const auto halo = tile_layer_halo::PaintTile<T, ComicsTileMedium, ComicsTileTask>(data, picture, params, tile);
      EXPECT_TRUE(media_test::SameBytes(*halo, *whole));
    }
  }
}

TEST(ComicsTileLayersTest, WideBrushTilesPaintAsOverTheWholeWorkingRectangle) {
  ExpectWideBrushTilesAsOverTheWholeRectangle(*MakeSamplePicture8(800, 640));
  ExpectWideBrushTilesAsOverTheWholeRectangle(*MakeSamplePicture16(800, 640));
}

}  // namespace
