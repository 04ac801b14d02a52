/*
 * Draws single pixels through ImpastoOperation at both channel depths and compares the colour and
 * height left behind with values worked out by hand. The harness joins a one-pixel colour image, a
 * one-pixel height image and a uniform texture, so a test sets the texel, then the stroke and
 * pickup colours, then draws once and reads both images back. Other tests look at the pickup
 * colour and mix that the setters leave in the operation, without drawing. The last test swaps the
 * uniform texture for a random one and takes Image::SampleBilinearFixed as its reference.
 */
#include "media/impasto/impasto_operation.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "image/random_generator.h"

namespace {

// Opaque is 32768 in 16-bit images, not 65535, so expected values are written in terms of this
// scale and hold at both depths.
template <typename T>
constexpr int kFull = sizeof(T) == 1 ? 255 : 32768;

// An operation over one transparent colour pixel and one empty height pixel
// at (3, 4), with a 2 x 2 texture of one texel value.
template <typename T>
struct OperationHarness {
  OperationHarness()
      : color(PixelFormat(kColorModelRGB, 3, true, 0, 1), Rect(3, 4, 4, 5)),
        height(PixelFormat(kColorModelGray, 1, true, 0, 1), Rect(3, 4, 4, 5)),
        op(color, height) {
    color.FillRect(Pixel<T>(color.format), color.GetRect());
    height.FillRect(Pixel<unsigned short>(height.format), height.GetRect());
    // With equal texels any bilinear blend gives the texel itself, so the expected values need no
    // interpolation. The sample pixel takes the texture's format, so the two are replaced
    // together.
    op.texture = std::make_shared<Image<unsigned short>>(PaintTextureFormat(), Rect(0, 0, 2, 2));
    op.sample = Pixel<unsigned short>(op.texture->format);
  }

  // Channel 0 is the fresh paint, 1 the height and 2 the coverage, with 32768 as full scale
  // whatever T is. Paint and height are already weighted by coverage: 16384 paint at 16384
  // coverage is all fresh paint.
  void Texel(int paint, int h, int coverage) {
    Pixel<unsigned short> t(op.texture->format);
    t[0] = static_cast<unsigned short>(paint);
    t[1] = static_cast<unsigned short>(h);
    t[2] = static_cast<unsigned short>(coverage);
    op.texture->FillRect(t, op.texture->GetRect());
  }

  // Premultiplied RGBA on the full scale of T.
  static Pixel<T> Rgba(int r, int g, int b, int a) {
    Pixel<T> p(PixelFormat(kColorModelRGB, 3, true, 0, 1));
    p[0] = T(r);
    p[1] = T(g);
    p[2] = T(b);
    p[3] = T(a);
    return p;
  }

  void Draw(const Pixel<T>& stroke, const Pixel<T>& pickup) {
    op.SetColor(stroke);
    op.SetPickupColor(pickup);
    // The texture position is 16.16 fixed point, so 1 << 15 is half a texel; the second point is
    // the only pixel the two images have.
    op.DrawPixel(Point{1 << 15, 1 << 15}, Point{3, 4});
  }

  // Widened to int so that one expected array serves both depths and a failed byte comparison
  // prints numbers, not characters.
  std::array<int, 4> Color() const {
    const T* p = color.PixelAddress(3, 4);
    return {p[0], p[1], p[2], p[3]};
  }
  std::array<int, 2> Height() const {
    const unsigned short* p = height.PixelAddress(3, 4);
    return {p[0], p[1]};
  }

  // Both images stay declared before op: members are initialised in this order, and op's
  // constructor is handed the two.
  Image<T> color;
  Image<unsigned short> height;
  ImpastoOperation<T> op;
};

template <typename T>
class ImpastoOperationTest : public testing::Test {};
using Depths = testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(ImpastoOperationTest, Depths);

TYPED_TEST(ImpastoOperationTest, MixesStrokeAndPickupByTheFreshPaintShare) {
  using H = OperationHarness<TypeParam>;
  constexpr int F = kFull<TypeParam>;
  const auto red = H::Rgba(F, 0, 0, F), blue = H::Rgba(0, 0, F, F), clear = H::Rgba(0, 0, 0, 0);
  // Half-way mix truncated toward zero on either side: 255 - 127, 0 + 127.
  const int half = F == 255 ? 127 : 16384;
  struct Case {
    const char* name;
    int paint, coverage;
    Pixel<TypeParam> pickup;
    std::array<int, 4> expected;
  };
  // The stroke is blue in all cases. In the third one paint equals coverage, so the share is 16384
  // / 16384 = 1 and no red gets in, while half coverage brings blue and alpha to F / 2, which is
  // 127 or 16384. In the fourth, zero paint would show the pickup alone, but a transparent pickup
  // has nothing to show and the stroke colour takes its place.
  const Case cases[] = {
      {"worked case: half fresh paint over red", 16384, 32768, red, {F - half, 0, half, F}},
      {"all fresh paint ignores the pickup", 32768, 32768, red, {0, 0, F, F}},
      {"all fresh paint at half coverage", 16384, 16384, red, {0, 0, F / 2, F / 2}},
      {"a transparent pickup gives the stroke colour", 0, 32768, clear, {0, 0, F, F}},
      {"no fresh paint shows the pickup", 0, 32768, red, {F, 0, 0, F}},
  };
  for (const Case& c : cases) {
    // A new harness per case, since a draw goes over what the pixel already holds.
    H h;
    h.Texel(c.paint, 8000, c.coverage);
    h.Draw(blue, c.pickup);
    EXPECT_EQ(h.Color(), c.expected) << c.name;
  }
}

TYPED_TEST(ImpastoOperationTest, HeightGoesOverWhateverTheColours) {
  using H = OperationHarness<TypeParam>;
  constexpr int F = kFull<TypeParam>;
  H a, b;
  a.Texel(16384, 8000, 32768);
  b.Texel(16384, 8000, 32768);
  a.Draw(H::Rgba(0, 0, F, F), H::Rgba(F, 0, 0, F));
  // A half-transparent grey with a transparent pickup differs from the first draw in colour, alpha
  // and mix; equal heights then show that only the texel decides the height.
  b.Draw(H::Rgba(F / 3, F / 3, F / 3, F / 2), H::Rgba(0, 0, 0, 0));
  EXPECT_EQ(a.Height(), (std::array<int, 2>{8000, 32768}));
  EXPECT_EQ(b.Height(), a.Height());

  // Half coverage over that: 8000 + 4000 - 4000, 32768 + 16384 - 16384.
  a.Texel(16384, 4000, 16384);
  // A height of 4000 at half coverage stands for 8000 at full coverage, the level already there,
  // so the blend leaves it unchanged. Adding without first scaling down the old height would give
  // 12000.
  a.Draw(H::Rgba(0, 0, F, F), H::Rgba(0, 0, 0, 0));
  EXPECT_EQ(a.Height(), (std::array<int, 2>{8000, 32768}));
}

TYPED_TEST(ImpastoOperationTest, ATexelWithoutCoverageTouchesNothing) {
  using H = OperationHarness<TypeParam>;
  constexpr int F = kFull<TypeParam>;
  H h;
  // Both pixels start with values other than zero, so clearing them would show up as well as
  // painting them. The texel has paint and height but no coverage, and coverage alone must stop
  // the draw.
  TypeParam* p = h.color.PixelAddress(3, 4);
  p[0] = TypeParam(F / 4);
  p[3] = TypeParam(F / 2);
  h.height.PixelAddress(3, 4)[0] = 1234;
  h.Texel(20000, 9000, 0);
  h.Draw(H::Rgba(0, F, 0, F), H::Rgba(F, 0, 0, F));
  EXPECT_EQ(h.Color(), (std::array<int, 4>{F / 4, 0, 0, F / 2}));
  EXPECT_EQ(h.Height(), (std::array<int, 2>{1234, 0}));
}

TYPED_TEST(ImpastoOperationTest, PickupAlphaSetsTheMix) {
  using H = OperationHarness<TypeParam>;
  constexpr int F = kFull<TypeParam>;
  H h;
  // The mix is one minus the pickup's alpha share: 1.0 leaves only the stroke colour, 0.0 lets the
  // pickup count in full.
  h.op.SetPickupColor(H::Rgba(0, 0, 0, 0));
  EXPECT_DOUBLE_EQ(h.op.pickupMix, 1.0);
  h.op.SetPickupColor(H::Rgba(F, 0, 0, F));
  EXPECT_DOUBLE_EQ(h.op.pickupMix, 0.0);

  // Without alpha the pickup counts as opaque paint.
  Pixel<TypeParam> plain(PixelFormat::RGB());
  plain[0] = TypeParam(F / 2);
  h.op.SetPickupColor(plain);
  EXPECT_DOUBLE_EQ(h.op.pickupMix, 0.0);
  EXPECT_EQ(int(*h.op.pickupColor.Alpha()), F);
  EXPECT_EQ(int(h.op.pickupColor[0]), F / 2);

  // Straight alpha is premultiplied on the way in.
  Pixel<TypeParam> straight(PixelFormat::RGBA());
  straight[0] = TypeParam(F);
  straight[3] = TypeParam(F / 2);
  // Premultiplying 255 by an alpha of 127 / 255 gives 127. The mix is then 1 - 127 / 255 = 0.502
  // in 8 bits and exactly 0.5 in 16, hence the tolerance below.
  h.op.SetPickupColor(straight);
  EXPECT_EQ(int(h.op.pickupColor[0]), F / 2);
  EXPECT_EQ(h.op.pickupColor.format.straightAlpha, 0);
  EXPECT_NEAR(h.op.pickupMix, 0.5, 0.01);
}

TYPED_TEST(ImpastoOperationTest, VariationVariesACopyOfTheStrokeColour) {
  using H = OperationHarness<TypeParam>;
  constexpr int F = kFull<TypeParam>;
  struct Case {
    const char* name;
    Pixel<TypeParam> color;
    int draws;  // saturation always, brightness only above the dark limit
  };
  const Case cases[] = {{"bright", H::Rgba(F * 3 / 4, F / 2, F / 4, F), 2}, {"dark", H::Rgba(F / 10, 0, 0, F), 1}};
  for (const Case& c : cases) {
    H h;
    h.op.SetColor(c.color);
    // Two generators with one seed: the reference is advanced by the expected number of draws, so
    // equal states show that the operation drew just as often. The draws are due even at zero
    // variation, which keeps the random sequence independent of the amount.
    RandomGenerator random(77), reference(77);
    h.op.SetColorWithVariation(0.0f, random);
    for (int i = 0; i < c.draws; ++i) reference.NextInt(2);
    EXPECT_EQ(random.State(), reference.State()) << c.name;
    EXPECT_DOUBLE_EQ(h.op.pickupMix, 0.0) << c.name;
    // Zero variation may still cost one level to rounding.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(int(h.op.pickupColor[i]), int(c.color[i]), 1) << c.name << i;
  }

  H h;
  h.op.SetColor(H::Rgba(F * 3 / 4, F / 2, F / 4, F));
  RandomGenerator random(5);
  h.op.SetColorWithVariation(1.0f, random);
  bool changed = false;
  // The varied colour goes to pickupColor while color keeps the original, so comparing the two
  // shows whether the variation did anything.
  for (int i = 0; i < 3; ++i) changed |= h.op.pickupColor[i] != h.op.color[i];
  EXPECT_TRUE(changed);
  EXPECT_EQ(int(*h.op.pickupColor.Alpha()), F);
}

}  // namespace

// Over an empty height pixel the height and coverage laid are the texture's
// sample as Image::SampleBilinearFixed takes it, clamps and edges included.
TEST(ImpastoOperationSamplingTest, HeightAndCoverageAreTheBilinearSample) {
  RandomGenerator random(5);
  auto texture = std::make_shared<Image<unsigned short>>(PaintTextureFormat(), Rect(-2, 1, 5, 5));
  for (int y = 1; y < 5; ++y)
    for (int x = -2; x < 5; ++x)
      for (int c = 0; c < 3; ++c)
        texture->PixelAddress(x, y)[c] = static_cast<unsigned short>(random.NextInt(c == 0 ? 32769 : 65536));
  // The texture covers x from -2 to 4 and y from 1 to 4. The positions take in its first texel,
  // points far outside on either side, the last row and column, where a neighbour falls outside,
  // and a negative fraction just left of texel -1.
  const Point positions[] = {{-2 * 65536, 65536},
                             {-5 * 65536, 0},
                             {4 * 65536 + 65535, 4 * 65536 + 9},
                             {100 * 65536, 100 * 65536},
                             {3 * 65536 + 12345, 2 * 65536 + 54321},
                             {-65536 - 1, 3 * 65536},
                             {65536 / 2, 5 * 65536 - 50},
                             {4 * 65536 + 40000, 65536 + 1}};
  for (const Point& position : positions) {
    Image<unsigned char> color(PixelFormat(kColorModelRGB, 3, true, 0, 1), Rect(0, 0, 1, 1));
    Image<unsigned short> height(PixelFormat(kColorModelGray, 1, true, 0, 1), Rect(0, 0, 1, 1));
    color.FillRect(Pixel<unsigned char>(color.format), color.GetRect());
    height.FillRect(Pixel<unsigned short>(height.format), height.GetRect());
    ImpastoOperation<unsigned char> op(color, height);
    op.texture = texture;
    op.sample = Pixel<unsigned short>(texture->format);
    op.SetColor(OperationHarness<unsigned char>::Rgba(200, 100, 50, 255));
    op.SetPickupColor(OperationHarness<unsigned char>::Rgba(10, 20, 30, 255));
    op.DrawPixel(position, Point{0, 0});
    Pixel<unsigned short> expected(texture->format);
    const int32_t at[2] = {position.x, position.y};
    texture->SampleBilinearFixed(at, expected);
    const int coverage = expected[2];
    // Without coverage nothing is written, so the height stays 0 even if the sample has one.
    // Otherwise a sampled 50000 would be stored as 32768.
    EXPECT_EQ(height.PixelAddress(0, 0)[0], coverage == 0 ? 0 : std::min(int(expected[1]), 32768))
        << position.x << ", " << position.y;
    EXPECT_EQ(height.PixelAddress(0, 0)[1], std::min(coverage, 32768)) << position.x << ", " << position.y;
  }
}
