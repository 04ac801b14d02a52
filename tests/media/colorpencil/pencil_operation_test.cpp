/*
 * Checks how a pencil dab is drawn pixel by pixel and how the set of brush textures is built, at
 * both 8 and 16 bits per channel. The drawing tests put known texels into a 2 x 2 texture, set a
 * colour, call DrawPixel and compare the target with integer results worked out by hand. The last
 * test instead builds whole lists of operations from flat brushes and inspects their textures.
 * Texture values and alphas run to 32768 at either depth, while colours and target pixels use the
 * depth's own full value.
 */
#include "media/colorpencil/pencil_operation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace {

template <typename T>
class PencilOperationTest : public ::testing::Test {};
using Depths = ::testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(PencilOperationTest, Depths);

// Full scale at 16 bits is 32768, not 65535, so a product of two 16-bit values is brought back to
// scale by a shift of 15.
template <typename T>
constexpr int kFull = sizeof(T) == 1 ? 255 : 32768;

// A grey-with-alpha brush of one grey and alpha everywhere.
std::shared_ptr<Image<unsigned char>> FlatBrush(unsigned char grey, unsigned char alpha, int side = 16) {
  auto brush =
      std::make_shared<Image<unsigned char>>(PixelFormat(kColorModelGray, 1, true, 1, 1), Rect(0, 0, side, side));
  Pixel<unsigned char> p(brush->format);
  p.data[0] = grey;
  p.data[1] = alpha;
  brush->FillRect(p, brush->GetRect());
  return brush;
}

// An operation on an RGBA target whose 2 x 2 texture is set by hand.
template <typename T>
struct OneOperation {
  // Members are built in declaration order, so target must stay declared ahead of op, which is
  // constructed from it. Its pixels are then zeroed, and tests rely on untouched channels being 0.
  OneOperation() : target(PixelFormat(kColorModelRGB, 3, true, 0, 1), Rect(0, 0, 4, 4)), op(target) {
    std::memset(target.buffer.ByteAddress(0, 0), 0, size_t(target.buffer.rowBytes) * 4);
    op.texture = std::make_shared<Image<unsigned short>>(PixelFormat(kColorModelGray, 1, true, 0, 1), Rect(0, 0, 2, 2));
    // The sample is remade in the new texture's format, because DrawPixel leaves the interpolated
    // value and alpha there.
    op.sample = Pixel<unsigned short>(op.texture->format);
  }
  void Texel(int x, int y, unsigned short value, unsigned short alpha) {
    op.texture->PixelAddress(x, y)[0] = value;
    op.texture->PixelAddress(x, y)[1] = alpha;
  }
  void Color(T r, T g, T b, T a) {
    Pixel<T> c(PixelFormat(kColorModelRGB, 3, true, 0, 1));
    c.data[0] = r, c.data[1] = g, c.data[2] = b, c.data[3] = a;
    op.SetColor(c);
  }
  T* At(int x, int y) { return target.PixelAddress(x, y); }
  Image<T> target;
  PencilOperation<T> op;
};

TYPED_TEST(PencilOperationTest, AFullTexelOfAnOpaqueColourReplacesThePixelByTheShadedColour) {
  using T = TypeParam;
  const T full = T(kFull<T>);
  OneOperation<T> o;
  o.Texel(0, 0, 16384, 32768);  // half grey, full cover
  o.Color(full, T(full / 2), 0, full);
  for (int c = 0; c < 4; ++c) o.At(1, 1)[c] = T(full / 3);
  o.op.DrawPixel(Point{0, 0}, Point{1, 1});
  EXPECT_EQ(o.At(1, 1)[0], T(full / 2));
  // With full / 2 = 127 at 8 bits this is (16384 x 127) >> 15 = 63; at 16 bits it is 8192.
  EXPECT_EQ(o.At(1, 1)[1], T((16384 * int64_t(full / 2)) >> 15));
  EXPECT_EQ(o.At(1, 1)[2], 0);
  EXPECT_EQ(o.At(1, 1)[3], full);
}

TYPED_TEST(PencilOperationTest, WhereTheBrushIsEmptyNothingIsDrawn) {
  using T = TypeParam;
  OneOperation<T> o;
  o.Texel(0, 0, 0, 0);
  // The full neighbour would show in the result if it were given weight at the exact position of
  // texel (0, 0).
  o.Texel(1, 0, 32768, 32768);
  o.Color(T(kFull<T>), T(kFull<T>), T(kFull<T>), T(kFull<T>));
  o.At(2, 2)[0] = 7;
  o.op.DrawPixel(Point{0, 0}, Point{2, 2});
  EXPECT_EQ(o.At(2, 2)[0], 7);
  EXPECT_EQ(o.At(2, 2)[3], 0);
}

TYPED_TEST(PencilOperationTest, SamplesBlendTheFourTexelsWithIntegerWeights) {
  using T = TypeParam;
  OneOperation<T> o;
  o.Texel(0, 0, 0, 0);
  o.Texel(1, 0, 32768, 32768);
  o.Texel(0, 1, 0, 0);
  o.Texel(1, 1, 32768, 32768);
  o.Color(T(kFull<T>), 0, 0, T(kFull<T>));
  // Half way along x: value and alpha 16384, so half of full red and alpha
  // over an empty pixel.
  o.op.DrawPixel(Point{32768, 0}, Point{0, 0});
  EXPECT_EQ(o.op.sample.data[0], 16384);
  EXPECT_EQ(o.op.sample.data[1], 16384);
  EXPECT_EQ(o.At(0, 0)[0], T(kFull<T> / 2));
  EXPECT_EQ(o.At(0, 0)[3], T(kFull<T> / 2));
  // On the last column the neighbours beyond carry no weight.
  o.op.DrawPixel(Point{65536, 65536}, Point{1, 0});
  EXPECT_EQ(o.op.sample.data[1], 32768);
}

TYPED_TEST(PencilOperationTest, OverMixesWithWhatIsThere) {
  using T = TypeParam;
  const int64_t full = kFull<T>;
  OneOperation<T> o;
  o.Texel(0, 0, 16384, 16384);  // half cover, flat grey weight
  o.Color(T(full), T(full), T(full), T(full));
  for (int c = 0; c < 4; ++c) o.At(0, 0)[c] = T(full);
  // Green stays 0 here, so the last check sees the source term s alone.
  o.At(0, 1)[0] = T(full / 2), o.At(0, 1)[3] = T(full / 2);
  o.op.DrawPixel(Point{0, 0}, Point{0, 0});
  o.op.DrawPixel(Point{0, 0}, Point{0, 1});
  // The texel's value already includes its cover, so it scales the colour once and alpha does not
  // multiply it again. At 8 bits s = 127, and the half-filled pixel's red becomes 127 + 127 - 127
  // x 127 / 255 = 191.
  const int64_t s = (16384 * full) >> 15;
  EXPECT_EQ(o.At(0, 0)[0], T(s + full - full * s / full));
  EXPECT_EQ(o.At(0, 0)[3], T(full));
  EXPECT_EQ(o.At(0, 1)[0], T(s + full / 2 - (full / 2) * s / full));
  EXPECT_EQ(o.At(0, 1)[1], T(s));
}

TYPED_TEST(PencilOperationTest, TwentyVariantsCycleThroughTheImagesFromOneSeed) {
  using T = TypeParam;
  Image<T> target(PixelFormat(kColorModelRGB, 3, true, 0, 1), Rect(0, 0, 8, 8));
  RasterOperationList first, again, other, one;
  const BrushImageList two = {FlatBrush(128, 255), FlatBrush(128, 0)};
  BuildPencilOperations<T>(target, first, 20, 9.2f, 0.8, 7, 1.0f, two);
  BuildPencilOperations<T>(target, again, 20, 9.2f, 0.8, 7, 1.0f, two);
  BuildPencilOperations<T>(target, other, 20, 9.2f, 0.8, 8, 1.0f, two);
  ASSERT_EQ(first.size(), 20u);
  bool seedMatters = false;
  for (size_t k = 0; k < first.size(); ++k) {
    const auto& texture = *static_cast<PencilOperation<T>&>(*first[k]).texture;
    const auto& twin = *static_cast<PencilOperation<T>&>(*again[k]).texture;
    const auto& otherTexture = *static_cast<PencilOperation<T>&>(*other[k]).texture;
    // A size of 9.2 takes a texture of 10 x 10 whole pixels.
    EXPECT_EQ(texture.GetRect(), Rect(0, 0, 10, 10));
    const unsigned short alpha = texture.PixelAddress(5, 5)[1];
    // Image 1 has no cover at all; image 0 covers with 0.8 x U(0.75, 1).
    if (k % 2 == 1)
      EXPECT_EQ(alpha, 0) << k;
    else
      EXPECT_TRUE(alpha >= 0.8 * 0.75 * 32768 - 2 && alpha <= 0.8 * 32768 + 1) << k << " " << alpha;
    EXPECT_EQ(std::memcmp(texture.PixelAddress(0, 0), twin.PixelAddress(0, 0), size_t(texture.buffer.rowBytes) * 10),
              0);
    // One differing texture is enough, since variants made from the image without cover may match
    // whatever the seed.
    seedMatters = seedMatters || std::memcmp(texture.PixelAddress(0, 0), otherTexture.PixelAddress(0, 0),
                                             size_t(texture.buffer.rowBytes) * 10);
  }
  EXPECT_TRUE(seedMatters);

  // An empty image list leaves nothing to cycle through and must throw.
  EXPECT_THROW(BuildPencilOperations<T>(target, one, 20, 4.0f, 1.0, 1, 1.0f, {}), RenderException);
  // Sizes beyond the texture range keep a texture that positions address.
  BuildPencilOperations<T>(target, one, 1, 0.0f, 1.0, 1, 1.0f, {FlatBrush(0, 255)});
  EXPECT_EQ(static_cast<PencilOperation<T>&>(*one[0]).texture->GetRect(), Rect(0, 0, 1, 1));
}

}  // namespace
