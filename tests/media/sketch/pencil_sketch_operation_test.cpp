// The pencil's pixel operation and its sets: texture size and pressures, and
// the premultiplied over of a texel, 8- and 16-bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "media/sketch/pencil_sketch_operation.h"

namespace {

std::shared_ptr<Image<unsigned char>> OpaqueBrush(int side) {
  auto brush = std::make_shared<Image<unsigned char>>(PixelFormat(kColorModelGray, 1, true, 1, 1), Rect(0, 0, side, side));
  Pixel<unsigned char> p(brush->format);
  p.data[0] = 128;
  p.data[1] = 255;
  brush->FillRect(p, brush->GetRect());
  return brush;
}

template <typename T>
Image<T> GreyLayer() {
  Image<T> layer(PixelFormat(kColorModelGray, 1, true, 0, 1), Rect(0, 0, 4, 4));
  Pixel<T> zero(layer.format);
  layer.FillRect(zero, layer.GetRect());
  return layer;
}

// An operation whose texture is one texel value everywhere.
template <typename T>
PencilSketchOperation<T> OperationWithTexel(Image<T>& target, unsigned short value, unsigned short alpha) {
  // The texture is replaced by a uniform 3 x 3 one, in which 32768 stands for 1, so the result
  // does not depend on which texel a draw call reads. The operation draws into target, which must
  // therefore outlive it.
  PencilSketchOperation<T> op(target);
  op.texture = std::make_shared<Image<unsigned short>>(PencilTextureFormat(), Rect(0, 0, 3, 3));
  op.sample = Pixel<unsigned short>(PencilTextureFormat());
  Pixel<unsigned short> texel(PencilTextureFormat());
  texel.data[0] = value;
  texel.data[1] = alpha;
  op.texture->FillRect(texel, op.texture->GetRect());
  return op;
}

// Twenty operations at pressure 0.8 have to lie between 0.56 and 0.8, the upper end excluded. The
// size 2.3 gives a texture of 3 by 3 although the brush itself is 8 by 8.
TEST(PencilSketchOperationsTest, ASetHasItsSizeAndPressuresFromSeventyPercentUp) {
  Image<unsigned char> layer = GreyLayer<unsigned char>();
  RasterOperationList ops;
  const double pressure = 0.8;
  BuildPencilSketchOperations<unsigned char>(layer, ops, 20, 2.3f, pressure, 7, {OpaqueBrush(8)});
  ASSERT_EQ(ops.size(), 20u);
  double lowest = 1.0, highest = 0.0;
  for (const auto& base : ops) {
    auto* op = dynamic_cast<PencilSketchOperation<unsigned char>*>(base.get());
    ASSERT_TRUE(op && op->texture);
    EXPECT_EQ(op->texture->GetRect(), Rect(0, 0, 3, 3));
    // An opaque brush gives every texel the operation's pressure as alpha.
    const double p = double(op->texture->PixelAddress(1, 1)[1]) / 32768.0;
    lowest = std::min(lowest, p);
    highest = std::max(highest, p);
  }
  // The slack covers the pressure being stored in steps of 1 / 32768, about 0.00003.
  EXPECT_GE(lowest, 0.7 * pressure - 1e-4);
  EXPECT_LT(highest, pressure);
  EXPECT_GT(highest - lowest, 0.01);  // pressures differ from one operation to the next

  // Without a brush there is nothing to make a texture from, so building must fail instead of
  // returning operations that cannot draw.
  EXPECT_THROW(BuildPencilSketchOperations<unsigned char>(layer, ops, 20, 2.3f, pressure, 7, {}), RenderException);
}

template <typename T>
class PencilSketchOperationTest : public ::testing::Test {};
using Depths = ::testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(PencilSketchOperationTest, Depths);

TYPED_TEST(PencilSketchOperationTest, AnEmptyTexelLeavesThePixel) {
  using T = TypeParam;
  // Either zero makes a texel empty. The first pair is the special one: at full alpha a value of 0
  // would, by plain over, cover the pixel with black, yet the pixel must stay as it is.
  for (const auto& texel : {std::pair<unsigned short, unsigned short>{0, 32768}, {16384, 0}}) {
    Image<T> layer = GreyLayer<T>();
    layer.PixelAddress(1, 1)[0] = 10;
    layer.PixelAddress(1, 1)[1] = 20;
    PencilSketchOperation<T> op = OperationWithTexel(layer, texel.first, texel.second);
    Pixel<T> black(PixelFormat(kColorModelGray, 1, true, 1, 1));
    black.data[0] = 0;
    black.data[1] = sizeof(T) == 1 ? 255 : 32768;
    op.SetColor(black);
    op.DrawPixel(Point{65536, 65536}, Point{1, 1});
    EXPECT_EQ(layer.PixelAddress(1, 1)[0], 10);
    EXPECT_EQ(layer.PixelAddress(1, 1)[1], 20);
  }
}

// In the second row the texel's alpha gives a coverage of 127 of 255, and the colour adds 200 *
// 0.5 * 0.5 = 50. The old pixel keeps what the coverage leaves, 100 - 49 = 51 and 200 - 99 = 101,
// so the sums are 101 and 228. Fractions are dropped at each step, which is why half coverage is
// 127 and not 128.
TEST(PencilSketchOperationTest, HalfValueAndHalfAlphaLayPremultipliedOver) {
  // Texel value 0.5, alpha 0.5, an opaque stroke colour.
  const struct {
    int color;
    int before[2];
    int after[2];
  } eightBit[] = {{200, {0, 0}, {50, 127}}, {200, {100, 200}, {101, 228}}, {0, {100, 200}, {51, 228}}};
  for (const auto& c : eightBit) {
    Image<unsigned char> layer = GreyLayer<unsigned char>();
    layer.PixelAddress(2, 1)[0] = (unsigned char)c.before[0];
    layer.PixelAddress(2, 1)[1] = (unsigned char)c.before[1];
    PencilSketchOperation<unsigned char> op = OperationWithTexel(layer, 16384, 16384);
    Pixel<unsigned char> color(PixelFormat(kColorModelGray, 1, true, 1, 1));
    color.data[0] = (unsigned char)c.color;
    color.data[1] = 255;
    op.SetColor(color);
    op.DrawPixel(Point{65536, 65536}, Point{2, 1});
    EXPECT_EQ(layer.PixelAddress(2, 1)[0], c.after[0]) << c.color << " over " << c.before[0];
    EXPECT_EQ(layer.PixelAddress(2, 1)[1], c.after[1]) << c.color << " over " << c.before[1];
  }

  Image<unsigned short> wide = GreyLayer<unsigned short>();
  wide.PixelAddress(0, 0)[0] = 8000;
  wide.PixelAddress(0, 0)[1] = 16000;
  PencilSketchOperation<unsigned short> op = OperationWithTexel(wide, 16384, 16384);
  Pixel<unsigned short> color(PixelFormat(kColorModelGray, 1, true, 1, 1));
  color.data[0] = 25700;
  color.data[1] = 32768;
  op.SetColor(color);
  op.DrawPixel(Point{65536, 65536}, Point{0, 0});
  // At 16 bits half of full scale is exact, so nothing is lost to rounding: 25700 / 4 = 6425 plus
  // half of 8000 gives 10425, and alpha becomes 24384.
  EXPECT_EQ(wide.PixelAddress(0, 0)[0], 6425 + 8000 - 8000 / 2);
  EXPECT_EQ(wide.PixelAddress(0, 0)[1], 16384 + 16000 - 16000 / 2);
}

}  // namespace
