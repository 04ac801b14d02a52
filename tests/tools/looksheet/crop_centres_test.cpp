/*
 * Checks how crop windows are chosen for a photo, on a synthetic 200 x 120 picture whose regions
 * are known in advance. Fixture paints the regions with Fill, the picture and its Lab planes go to
 * PickCropWindows, and the windows come back in the order face, edges, flat. Large areas are
 * tested by window centre, exact positions only where the layout fixes them.
 */
#include "crop_centres.h"

#include <gtest/gtest.h>

namespace looksheet {
namespace {

// Nothing is clipped: the rectangle must lie inside the picture, or the writes run past the
// buffer.
void Fill(RgbPicture& p, int left, int top, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
  for (int y = top; y < top + h; ++y)
    for (int x = left; x < left + w; ++x) {
      uint8_t* px = p.rgb.data() + (size_t(y) * size_t(p.width) + size_t(x)) * 3;
      px[0] = r;
      px[1] = g;
      px[2] = b;
    }
}

// Grey, with a patch of skin top right, black and white bars bottom left
// and fine gravel-like texture of lower contrast bottom right.
RgbPicture Fixture(bool withSkin) {
  RgbPicture p{200, 120, std::vector<uint8_t>(200 * 120 * 3, 110)};
  if (withSkin) Fill(p, 140, 10, 50, 50, 224, 172, 140);
  for (int x = 10; x < 60; x += 10) Fill(p, x, 60, 5, 50, 250, 250, 250);
  for (int x = 10; x < 60; x += 10) Fill(p, x + 5, 60, 5, 50, 10, 10, 10);
  // Both steps are 2, so x + y is even and its remainder by 4 is 0 or 2: the red sample alternates
  // between 170 and 60 while green and blue stay at the ground's 110.
  for (int y = 70; y < 120; y += 2)
    for (int x = 110; x < 200; x += 2) Fill(p, x, y, 1, 1, (x + y) % 4 ? 60 : 170, 110, 110);
  return p;
}

bool CentreInside(const CropWindow& w, int left, int top, int right, int bottom) {
  const int cx = w.left + w.width / 2, cy = w.top + w.height / 2;
  return cx >= left && cx < right && cy >= top && cy < bottom;
}

TEST(CropCentresTest, SkinToneRuleTakesSkinAndLeavesGreysBluesAndOrangeCloth) {
  const uint8_t skin[][3] = {{224, 172, 140}, {198, 134, 66}, {141, 85, 36}};
  const uint8_t other[][3] = {{128, 128, 128}, {40, 60, 200}, {60, 40, 30}, {250, 250, 250}, {230, 100, 50}};
  // The cast prints the sample as a number; a uint8_t would be streamed as a character.
  for (const auto& c : skin) EXPECT_TRUE(IsSkinTone(c)) << int(c[0]);
  for (const auto& c : other) EXPECT_FALSE(IsSkinTone(c)) << int(c[0]);
}

TEST(CropCentresTest, WindowsLandOnSkinEdgesAndTheFlatGround) {
  const RgbPicture photo = Fixture(true);
  const std::vector<CropWindow> windows = PickCropWindows(photo, ToLab(photo), 40);
  ASSERT_EQ(windows.size(), 3u);
  EXPECT_EQ(windows[0].kind, CropKind::kFace);
  EXPECT_TRUE(CentreInside(windows[0], 140, 10, 190, 60));
  EXPECT_EQ(windows[1].kind, CropKind::kEdges);
  EXPECT_TRUE(CentreInside(windows[1], 10, 60, 60, 110));
  // Every plain grey window is equally flat: the first in scan order wins.
  EXPECT_EQ(windows[2].kind, CropKind::kFlat);
  EXPECT_EQ(windows[2].left, 0);
  EXPECT_EQ(windows[2].top, 0);
  for (const CropWindow& w : windows) {
    EXPECT_EQ(w.width, 40);
    EXPECT_EQ(w.height, 40);
  }
}

TEST(CropCentresTest, WithoutSkinTheFaceCropIsTheCentreAndSmallPhotosAreCroppedWhole) {
  const RgbPicture photo = Fixture(false);
  const std::vector<CropWindow> windows = PickCropWindows(photo, ToLab(photo), 40);
  // The centred window starts at (200 - 40) / 2 = 80 and (120 - 40) / 2 = 40.
  EXPECT_EQ(windows[0].left, 80);
  EXPECT_EQ(windows[0].top, 40);
  const std::vector<CropWindow> whole = PickCropWindows(photo, ToLab(photo), 500);
  for (const CropWindow& w : whole) {
    EXPECT_EQ(w.left, 0);
    EXPECT_EQ(w.top, 0);
    EXPECT_EQ(w.width, 200);
    EXPECT_EQ(w.height, 120);
  }
}

}  // namespace
}  // namespace looksheet
