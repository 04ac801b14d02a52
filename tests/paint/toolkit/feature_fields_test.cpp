/*
 * Checks the passes that turn a picture into per-pixel strength, direction, luminance and gradient
 * fields, along with the image copy and the contrast curve that go with them. Small painted images
 * feed the calls, and the results are compared with numbers worked out by hand, with a second
 * route to the same result, or bit for bit with another run. Luminance has to exist before a
 * gradient can be taken, so tests that use both run them in that order. Recording sinks and
 * counting abort testers make the order and number of passes visible. The banding tests also
 * change the thread count of the global Qt pool, which is process-wide state, and put it back at
 * the end.
 */
#include "paint/toolkit/feature_fields.h"

#include <gtest/gtest.h>

#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

#include "image/sample_picture.h"
#include "paint/toolkit/pixel_values.h"

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

using Field = SingleChannelImage<float>;
using Grey = SingleChannelImage<unsigned short>;

// Polls are counted; the one numbered throwAt aborts.
struct CountingAbort : AbortTester {
  // Incremented before the comparison, so throwAt = 1 means the first poll; the default of -1 is
  // not reached by counting up from 0 and leaves a plain counter.
  int polls = 0;
  int throwAt = -1;
  bool IsAborted() override { return ++polls == throwAt; }
};

// Appends without a lock, so it relies on the callee to report progress from one thread at a time
// even when rows are worked on in a pool.
struct RecordingSink : ProgressUpdateSink {
  std::vector<double> values;
  void SetProgress(double f) override { values.push_back(f); }
};

// The rectangle starts at the origin, and paint receives the address of a pixel's first component
// and should set every component a test relies on. T cannot be deduced from a lambda, so callers
// spell it out.
template <typename T>
Image<T> MakeImage(const PixelFormat& f, int width, int height, const std::function<void(int, int, T*)>& paint) {
  Image<T> image(f, Rect(0, 0, width, height));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) paint(x, y, image.PixelAddress(x, y));
  return image;
}

// The value is cast to a byte, so it must lie in 0..255; 256 would wrap to 0.
Image<unsigned char> GreyRgb(int width, int height, const std::function<int(int, int)>& value) {
  return MakeImage<unsigned char>(PixelFormat::RGB(), width, height, [&](int x, int y, unsigned char* p) {
    p[0] = p[1] = p[2] = (unsigned char)value(x, y);
  });
}

// Walks the field's own rectangle, which need not start at 0: the sample at (x, y) lands at index
// (y - top) * width + (x - left).
template <typename T>
std::vector<T> Samples(const SingleChannelImage<T>& field) {
  std::vector<T> out;
  const Rect& r = field.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) out.push_back(field.At(x, y));
  return out;
}

// Copies row by row through PixelAddress, so nothing is assumed about how one row follows another
// in memory. Elements are components of type T, not bytes, when T is 16 bits wide; the cast widens
// the row length before it is multiplied.
template <typename T>
std::vector<T> Bytes(const Image<T>& image) {
  std::vector<T> out;
  const Rect& r = image.GetRect();
  for (int y = r.top; y < r.bottom; ++y) {
    const T* row = image.PixelAddress(r.left, y);
    out.insert(out.end(), row, row + ptrdiff_t(r.Width()) * image.pixelStride);
  }
  return out;
}

// The orientation and edge passes take these three as outputs over one rectangle. They also serve
// as working storage: between passes they hold tensor sums, not strengths and directions.
struct TensorFields {
  Field strength, directionX, directionY;
  explicit TensorFields(const Rect& r) : strength(r), directionX(r), directionY(r) {}
};

TEST(FeatureFieldsTest, FlatAndStepImages) {
  const struct {
    const char* name;
    int width, height;
    std::function<int(int, int)> value;
    // Both pixels beside a step count as edge, as a difference between left and right neighbours
    // gives: with the step at 2|3, x = 2 compares columns 1 and 3, and x = 3 compares 2 and 4.
    std::function<bool(int, int)> edge;
    float edgeDirectionY;  // the x component is -0 everywhere
  } cases[] = {
      {"flat", 5, 4, [](int, int) { return 100; }, [](int, int) { return false; }, 0.0f},
      {"vertical step", 6, 3, [](int x, int) { return x < 3 ? 0 : 255; },
       [](int x, int) { return x == 2 || x == 3; }, 0.0f},
      {"horizontal step", 3, 4, [](int, int y) { return y < 2 ? 0 : 255; },
       [](int, int y) { return y == 1 || y == 2; }, -3.0f},
  };
  DummyAbortTester abort;
  RecordingSink sink;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Image<unsigned char> image = GreyRgb(c.width, c.height, c.value);
    const Rect r = image.GetRect();
    TensorFields oriented(r), edges(r);
    // Sigma 0 skips the smoothing, so the step stays exactly two pixels wide and exact comparison
    // is possible.
    ComputeStrokeOrientation(image, oriented.strength, oriented.directionX, oriented.directionY, 0.0f, &abort,
                             &sink);
    // The largest strength here is 1 or 0, so normalising must leave the step as it is, and on the
    // flat image it must not turn 0 / 0 into NaN.
    const float maximum = ComputeColorEdgeStrength(image, edges.strength, edges.directionX, edges.directionY,
                                                   true, &abort, &sink);
    // The gradient reads this field, so it has to be filled first. Black is 0 and white 32768,
    // which makes the step a difference of exactly 1.
    Grey grey(r);
    ComputeLuminance(image, grey, &abort);
    Field magnitude(r);
    const float gradientMaximum = ComputeGradientMagnitude(grey, magnitude, image, &abort, &sink, 0.0f, true);

    bool anyEdge = false;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const bool edge = c.edge(x, y);
        anyEdge |= edge;
        for (const TensorFields* f : {&oriented, &edges}) {
          EXPECT_EQ(f->strength.At(x, y), edge ? 1.0f : 0.0f) << x << "," << y;
          EXPECT_EQ(f->directionX.At(x, y), 0.0f) << x << "," << y;
          // EXPECT_EQ treats -0 and 0 as equal, so the sign needs its own check.
          EXPECT_TRUE(std::signbit(f->directionX.At(x, y))) << x << "," << y;
          // The vector is not unit length: three channels that each change by 1 sum to 3, which is
          // the size of the y component on a horizontal step.
          EXPECT_EQ(f->directionY.At(x, y), edge ? c.edgeDirectionY : 0.0f) << x << "," << y;
        }
        EXPECT_EQ(magnitude.At(x, y), edge ? 1.0f : 0.0f) << x << "," << y;
      }
    }
    EXPECT_EQ(maximum, anyEdge ? 1.0f : 0.0f);
    EXPECT_EQ(gradientMaximum, anyEdge ? 1.0f : 0.0f);
  }
}

// Pins down that an abort is not rolled back: the caller's fields keep whatever the last finished
// pass wrote.
TEST(FeatureFieldsTest, AbortAfterThePassOneLeavesTheTensor) {
  // Gxx of a black-to-white step in three channels is 3 before the eigen pass.
  const Image<unsigned char> image = GreyRgb(6, 3, [](int x, int) { return x < 3 ? 0 : 255; });
  TensorFields f(image.GetRect());
  CountingAbort abort;
  // The first pass polls once per row, here 3 times, and sigma 0 leaves no blur in between, so
  // poll 4 is the first of the eigen pass. A change in how often the first pass polls breaks this
  // number.
  abort.throwAt = image.Height() + 1;
  EXPECT_THROW(ComputeStrokeOrientation(image, f.strength, f.directionX, f.directionY, 0.0f, &abort, nullptr),
               RenderAbortException);
  for (int x = 0; x < 6; ++x) {
    // Each of the three equal channels adds 1 squared, giving 3 beside the step; the other two
    // fields stay 0 because nothing changes along y.
    EXPECT_EQ(f.directionX.At(x, 1), x == 2 || x == 3 ? 3.0f : 0.0f) << x;
    EXPECT_EQ(f.strength.At(x, 1), 0.0f) << x;
    EXPECT_EQ(f.directionY.At(x, 1), 0.0f) << x;
  }
}

TEST(FeatureFieldsTest, SmoothingStartsAtSigmaOneHundredthInDouble) {
  const Image<unsigned char> image = GreyRgb(16, 4, [](int x, int) { return x < 8 ? 0 : 255; });
  const struct {
    float sigma;
    // 0.01f is about 0.0099999998 as a double, just under 0.01, so it does not smooth; a
    // comparison in float could not tell the two apart. NaN fails every ordered comparison and so
    // counts as no smoothing.
    bool smooths;
  } cases[] = {{0.0f, false}, {0.005f, false}, {0.01f, false}, {-1.0f, false},
               {kNaN, false}, {0.02f, true},   {1.5f, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sigma);
    TensorFields f(image.GetRect());
    RecordingSink sink;
    ComputeStrokeOrientation(image, f.strength, f.directionX, f.directionY, c.sigma, nullptr, &sink);
    // Each blur reports into the whole of the sink, so progress steps back after pass one.
    bool steppedBack = false;
    for (size_t i = 1; i < sink.values.size(); ++i) steppedBack |= sink.values[i] < sink.values[i - 1];
    EXPECT_EQ(steppedBack, c.smooths);
    EXPECT_EQ(sink.values.back(), 1.0);
    // A wide blur spreads the edge; the step stays parallel to y, so the vector stays zero.
    EXPECT_EQ(f.strength.At(5, 2) > 0.0f, c.sigma > 1.0f);
    for (float v : Samples(f.directionX)) EXPECT_EQ(v, 0.0f);
    for (float v : Samples(f.directionY)) EXPECT_EQ(v, 0.0f);
  }
}

// The colours are the same in all three rows, so there is no colour change along y, and any
// difference between rows comes from the alpha weight alone.
TEST(FeatureFieldsTest, AlphaWeightsEveryStrength) {
  const struct {
    const char* name;
    int alphaLast;
  } layouts[] = {{"alpha last", 1}, {"alpha first", 0}};
  for (const auto& layout : layouts) {
    SCOPED_TRACE(layout.name);
    const PixelFormat f(kColorModelRGB, 3, true, 1, layout.alphaLast);
    // A red step (strength 1) at x = 2|3, transparent in row 1 and at alpha 0.2 in row 2.
    const Image<unsigned char> image = MakeImage<unsigned char>(f, 6, 3, [&](int x, int y, unsigned char* p) {
      // 51 / 255 is 0.2, the weight expected in row 2.
      p[f.AlphaIndex()] = (unsigned char)(y == 1 ? 0 : y == 2 ? 51 : 255);
      unsigned char* colors = p + f.FirstColorIndex();
      colors[0] = x < 3 ? 0 : 255;
      colors[1] = colors[2] = 0;
    });
    TensorFields oriented(image.GetRect()), edges(image.GetRect());
    ComputeStrokeOrientation(image, oriented.strength, oriented.directionX, oriented.directionY, 0.0f, nullptr,
                             nullptr);
    ComputeColorEdgeStrength(image, edges.strength, edges.directionX, edges.directionY, false, nullptr, nullptr);
    Grey grey(image.GetRect());
    // Filled by hand with a full step: the luminance of pure red is only about 0.3 of white, so a
    // computed grey would not give strength 1 like the other two fields.
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 6; ++x) grey.At(x, y) = x < 3 ? 0 : 32768;
    Field magnitude(image.GetRect());
    ComputeGradientMagnitude(grey, magnitude, image, nullptr, nullptr, 0.0f, false);
    for (const Field* field : {&oriented.strength, &edges.strength, &magnitude}) {
      EXPECT_EQ(field->At(2, 0), 1.0f);
      EXPECT_EQ(field->At(2, 1), 0.0f);
      EXPECT_FLOAT_EQ(field->At(3, 2), 0.2f);
    }
  }
}

TEST(FeatureFieldsTest, EdgeStrengthNormalisesAboveOneHundredth) {
  // Red-only steps of 51, 10 and 1 levels: strengths 0.2, 0.039 and 0.0039.
  const int red[12] = {0, 0, 0, 51, 51, 51, 61, 61, 61, 62, 62, 62};
  const Image<unsigned char> image = MakeImage<unsigned char>(
      PixelFormat::RGB(), 12, 2, [&](int x, int, unsigned char* p) {
        p[0] = (unsigned char)red[x];
        // Constant green and blue add nothing to the differences, so each strength is the red step
        // alone.
        p[1] = p[2] = 9;
      });
  const float s = 51.0f / 255.0f, m = 10.0f / 255.0f, w = 1.0f / 255.0f;
  const struct {
    bool normalise;
    float expected[12];
  } cases[] = {
      {false, {0, 0, s, s, 0, m, m, 0, w, w, 0, 0}},
      {true, {0, 0, 1, 1, 0, m / s, m / s, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.normalise);
    TensorFields f(image.GetRect());
    RecordingSink sink;
    // The return value is the maximum before normalising, so it is 0.2 in both cases even though
    // the stored fields differ.
    EXPECT_FLOAT_EQ(ComputeColorEdgeStrength(image, f.strength, f.directionX, f.directionY, c.normalise, nullptr,
                                             &sink),
                    s);
    for (int x = 0; x < 12; ++x) EXPECT_NEAR(f.strength.At(x, 1), c.expected[x], 1e-6f) << x;
    // Without normalising, progress ends at 0.5, because the second half of the range belongs to
    // the normalising pass.
    EXPECT_EQ(sink.values.back(), c.normalise ? 1.0 : 0.5);
  }
}

TEST(FeatureFieldsTest, GradientMagnitudeThresholdAndMaximum) {
  // The second step is 19661 - 16384 = 3277, or 0.1 of full scale; the first is exactly 0.5 and
  // sets the maximum.
  const unsigned short row[8] = {0, 0, 16384, 16384, 16384, 19661, 19661, 19661};
  Grey grey(Rect(0, 0, 8, 1));
  for (int x = 0; x < 8; ++x) grey.At(x, 0) = row[x];
  // RGB carries no alpha, so the picture does not weight the magnitudes; its pixels are
  // deliberately left out of the expected values.
  const Image<unsigned char> opaque(PixelFormat::RGB(), grey.GetRect());
  const float tenth = 3277.0f / 32768.0f;
  const struct {
    float threshold;
    bool normalise;
    float expected[8];
  } cases[] = {
      {0.15f, false, {0, 0.5f, 0.5f, 0, tenth, tenth, 0, 0}},
      {0.0f, true, {0, 1, 1, 0, 2 * tenth, 2 * tenth, 0, 0}},
      {0.15f, true, {0, 1, 1, 0, 0, 0, 0, 0}},
      {0.5f, true, {0, 0, 0, 0, 0, 0, 0, 0}},  // at the threshold goes too
      {kNaN, true, {0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.threshold);
    Field magnitude(grey.GetRect());
    // The maximum returned stays 0.5 even where the threshold, or NaN, clears the whole field.
    EXPECT_EQ(ComputeGradientMagnitude(grey, magnitude, opaque, nullptr, nullptr, c.threshold, c.normalise), 0.5f);
    for (int x = 0; x < 8; ++x) EXPECT_NEAR(magnitude.At(x, 0), c.expected[x], 1e-6f) << x;
  }

  // Both differences 1 at the corner: stored clamped, returned unclamped.
  Grey corner(Rect(0, 0, 3, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) corner.At(x, y) = x == 2 || y == 2 ? 32768 : 0;
  // At (1, 1) the right and lower neighbours are white, the left and upper black, so the magnitude
  // is the root of 1 + 1, about 1.414.
  Field magnitude(corner.GetRect());
  EXPECT_FLOAT_EQ(ComputeGradientMagnitude(corner, magnitude, opaque, nullptr, nullptr, 0.0f, false),
                  std::sqrt(2.0f));
  EXPECT_EQ(magnitude.At(1, 1), 1.0f);
}

TEST(FeatureFieldsTest, LuminanceByColorModel) {
  const struct {
    const char* name;
    PixelFormat format;
    // Shorter lists are filled up with zeros, and only the first totalChannels entries are
    // painted, in storage order, so alpha comes first where the format puts it first.
    int components[5];
    int expected;
  } cases8[] = {
      {"white", PixelFormat::RGB(), {255, 255, 255}, 32768},
      {"red", PixelFormat::RGB(), {255, 0, 0}, 9766},
      {"premultiplied", PixelFormat(kColorModelRGB, 3, true, 0, 1), {128, 64, 0, 128}, 19404},
      {"premultiplied, alpha first", PixelFormat(kColorModelRGB, 3, true, 0, 0), {128, 128, 64, 0}, 19404},
      {"premultiplied, alpha 0 read as stored", PixelFormat(kColorModelRGB, 3, true, 0, 1), {10, 20, 30, 0}, 2313},
      {"straight", PixelFormat(kColorModelRGB, 3, true, 1, 1), {255, 0, 0, 7}, 9766},
      {"HSB brightness", PixelFormat(kColorModelHSB, 3, false, 1, 1), {10, 20, 200}, 25700},
      {"CMYK", PixelFormat(kColorModelCMYK, 4, false, 1, 1), {255, 128, 0, 200}, 15163},
      {"Lab", PixelFormat(kColorModelLab, 3, false, 1, 1), {100, 5, 6}, 12850},
      {"grey", PixelFormat(kColorModelGray, 1, false, 1, 1), {77}, 9895},
      {"grey, alpha first", PixelFormat(kColorModelGray, 1, true, 1, 0), {9, 77}, 9895},
      {"duotone", PixelFormat(500, 1, false, 1, 1), {77}, 9895},
      {"no model", PixelFormat::OneChannel(), {77}, 0},
  };
  for (const auto& c : cases8) {
    SCOPED_TRACE(c.name);
    const Image<unsigned char> image = MakeImage<unsigned char>(c.format, 2, 2, [&](int, int, unsigned char* p) {
      for (int i = 0; i < c.format.totalChannels; ++i) p[i] = (unsigned char)c.components[i];
    });
    const auto before = Bytes(image);
    // The field covers only the lower row of the two-row image, so this also checks that the
    // field's rectangle decides what is walked; hence the single poll expected below.
    Grey grey(Rect(0, 1, 2, 2));
    CountingAbort abort;
    ComputeLuminance(image, grey, &abort);
    for (unsigned short v : Samples(grey)) EXPECT_EQ(v, c.expected);
    EXPECT_EQ(Bytes(image), before);
    // The source may be shared, so neither its pixels nor its alpha flag may change, not even for
    // premultiplied input.
    EXPECT_EQ(image.format.straightAlpha, c.format.straightAlpha);
    EXPECT_EQ(abort.polls, 1);
  }

  const struct {
    const char* name;
    PixelFormat format;
    int components[4];
    int expected;
  } cases16[] = {
      {"white", PixelFormat::RGB(), {32768, 32768, 32768}, 32768},
      {"red", PixelFormat::RGB(), {32768, 0, 0}, 9798},
      {"premultiplied", PixelFormat(kColorModelRGB, 3, true, 0, 1), {16384, 8192, 0, 16384}, 19415},
      {"CMYK", PixelFormat(kColorModelCMYK, 4, false, 1, 1), {32768, 16384, 0, 16384}, 9708},
  };
  for (const auto& c : cases16) {
    SCOPED_TRACE(c.name);
    auto paint = [&](int, int, unsigned short* p) {
      for (int i = 0; i < c.format.totalChannels; ++i) p[i] = (unsigned short)c.components[i];
    };
    const Image<unsigned short> image = MakeImage<unsigned short>(c.format, 1, 1, paint);
    const auto before = Bytes(image);
    Grey grey(image.GetRect());
    ComputeLuminance(image, grey, nullptr);
    EXPECT_EQ(grey.At(0, 0), c.expected);
    EXPECT_EQ(Bytes(image), before);
  }
}

// A premultiplied copy of the sample picture with an alpha ramp.
Image<unsigned char> PremultipliedSample(int width, int height) {
  const auto picture = MakeSamplePicture8(width, height);
  auto paint = [&](int x, int y, unsigned char* p) {
    std::memcpy(p, picture->PixelAddress(x, y), 3);
    // The alpha ramp starts at 0 in the corner and wraps at 256, so transparent, partial and
    // opaque pixels all occur.
    p[3] = (unsigned char)((x * 7 + y * 3) % 256);
  };
  Image<unsigned char> image = MakeImage<unsigned char>(PixelFormat::RGBA(), width, height, paint);
  // Works in place and also clears the format's straightAlpha, which a later test checks to be 0.
  PremultiplyImage(image);
  return image;
}

// Reading through a per-pixel temporary gives the grey of unpremultiplying a copy in place.
TEST(FeatureFieldsTest, LuminanceOfPremultipliedMatchesAnUnpremultipliedCopy) {
  const auto deep = MakeSamplePicture16(64, 48);
  const PixelFormat premultiplied(kColorModelRGB, 3, true, 0, 1);
  auto paint = [&](int x, int y, unsigned short* p) {
    // The modulus 32769 lets alpha take both ends of the 16-bit range, 0 and 32768.
    const int a = (x * 613 + y * 97) % 32769;
    // Adding 16384 rounds to nearest before the shift by 15. Even 32768 * 32768 + 16384 fits in an
    // int, and the result never exceeds the alpha, as premultiplied colour requires.
    for (int i = 0; i < 3; ++i) p[i] = (unsigned short)((deep->PixelAddress(x, y)[i] * a + 16384) >> 15);
    p[3] = (unsigned short)a;
  };
  Image<unsigned short> image16 = MakeImage<unsigned short>(premultiplied, 64, 48, paint);
  Image<unsigned char> image8 = PremultipliedSample(64, 48);
  const Rect r = image8.GetRect();

  Grey fromShared8(r), fromCopy8(r), fromShared16(r), fromCopy16(r);
  ComputeLuminance(image8, fromShared8, nullptr);
  ComputeLuminance(image16, fromShared16, nullptr);
  // Unpremultiplying changes its image in place, so it is done on a copy, and the original stays
  // premultiplied.
  Image<unsigned char> copy8(image8.format, r);
  copy8.CopyFrom(image8);
  UnpremultiplyImage(copy8);
  ComputeLuminance(copy8, fromCopy8, nullptr);
  Image<unsigned short> copy16(image16.format, r);
  copy16.CopyFrom(image16);
  UnpremultiplyImage(copy16);
  ComputeLuminance(copy16, fromCopy16, nullptr);
  EXPECT_EQ(Samples(fromShared8), Samples(fromCopy8));
  EXPECT_EQ(Samples(fromShared16), Samples(fromCopy16));
}

struct AllFields {
  std::vector<float> orientation, direction, edges;
  std::vector<unsigned short> luminance;
  std::vector<float> gradient;
  // Compares bits, not values: -0 differs from 0, and equal NaN patterns match. This is stricter
  // than ==, as the fields are meant to be reproducible to the last bit.
  bool operator==(const AllFields& o) const {
    auto same = [](const auto& a, const auto& b) {
      return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
    };
    return same(orientation, o.orientation) && same(direction, o.direction) && same(edges, o.edges) &&
           same(luminance, o.luminance) && same(gradient, o.gradient);
  }
};

// Everything written, the sink included, is local to the call, so concurrent calls have only the
// const image in common. The direction vector holds all x components followed by all y components.
AllFields BuildAll(const Image<unsigned char>& image) {
  const Rect r = image.GetRect();
  RecordingSink sink;
  AllFields out;
  TensorFields f(r);
  ComputeStrokeOrientation(image, f.strength, f.directionX, f.directionY, 2.0f, nullptr, &sink);
  out.orientation = Samples(f.strength);
  out.direction = Samples(f.directionX);
  const auto y = Samples(f.directionY);
  out.direction.insert(out.direction.end(), y.begin(), y.end());
  TensorFields e(r);
  ComputeColorEdgeStrength(image, e.strength, e.directionX, e.directionY, true, nullptr, &sink);
  out.edges = Samples(e.strength);
  Grey grey(r);
  ComputeLuminance(image, grey, nullptr);
  out.luminance = Samples(grey);
  Field magnitude(r);
  ComputeGradientMagnitude(grey, magnitude, image, nullptr, &sink, 0.0f, true);
  out.gradient = Samples(magnitude);
  return out;
}

TEST(FeatureFieldsTest, SharedSourceGivesTheSameFieldsOnEveryThread) {
  const Image<unsigned char> image = PremultipliedSample(160, 120);
  const auto before = Bytes(image);
  const AllFields reference = BuildAll(image);
  // Shows that the result repeats on one thread first; otherwise a mismatch below would not point
  // to sharing.
  EXPECT_TRUE(BuildAll(image) == reference);

  constexpr int kThreads = 8;
  // Sized before the threads start, so each writes its own element and the vector never
  // reallocates under them.
  std::vector<AllFields> results(kThreads);
  std::vector<std::thread> threads;
  // The index is captured by value because the loop goes on changing it while the thread runs.
  for (int i = 0; i < kThreads; ++i) threads.emplace_back([&, i] { results[i] = BuildAll(image); });
  for (auto& t : threads) t.join();
  for (int i = 0; i < kThreads; ++i) EXPECT_TRUE(results[i] == reference) << i;
  EXPECT_EQ(Bytes(image), before);
  EXPECT_EQ(image.format.straightAlpha, 0);
}

// Large fields are walked in bands of rows on the pool: every pass over a
// whole field gives what one-row fields give row by row, on any pool size.
struct BandedFields {
  std::vector<float> orientation, orientationX, orientationY;
  std::vector<float> edges, edgesX, edgesY, normalisedEdges;
  std::vector<unsigned short> luminance;
  std::vector<float> gradient;
  float edgeMaximum = 0.0f, gradientMaximum = 0.0f;
};

// The given rows must lie inside the field. Appending one-row fields from top to bottom yields the
// same sequence as appending the whole field once.
template <typename T>
void Append(std::vector<T>& to, const SingleChannelImage<T>& field, const Rect& rows) {
  for (int y = rows.top; y < rows.bottom; ++y)
    for (int x = rows.left; x < rows.right; ++x) to.push_back(field.At(x, y));
}

// Over whole fields (cut = false) or one row at a time (cut = true). The
// gradient's field reaches two pixels past the source on every side.
BandedFields WalkFields(const Image<unsigned char>& image, bool cut) {
  const Rect r = image.GetRect();
  const Rect beyond = r.Inflated(2);
  BandedFields out;
  // Direction fields stay full size in both modes while strength is cut to the piece: the strength
  // field decides which rows a call writes, so the directions build up over the calls.
  TensorFields o(r), e(r);
  Grey grey(r);
  Field magnitude(beyond);
  std::vector<Rect> pieces;
  if (cut) {
    for (int y = r.top; y < r.bottom; ++y) pieces.emplace_back(r.left, y, r.right, y + 1);
  } else {
    pieces.push_back(r);
  }
  for (const Rect& piece : pieces) {
    Field orientation(piece), edges(piece);
    Grey luminance(piece);
    // Sigma 0 leaves out the blur, which mixes neighbouring rows and would keep one-row fields
    // from matching the whole.
    ComputeStrokeOrientation(image, orientation, o.directionX, o.directionY, 0.0f, nullptr, nullptr);
    // Not normalised here, since a one-row call knows only its own maximum; the overall maximum is
    // gathered across the pieces.
    out.edgeMaximum = std::max(out.edgeMaximum,
                               ComputeColorEdgeStrength(image, edges, e.directionX, e.directionY, false, nullptr, nullptr));
    ComputeLuminance(image, luminance, nullptr);
    // Gathers the rows into one grey field. The gradient also needs the rows above and below, so
    // it can only run once this loop has finished.
    grey.CopyFrom(luminance);
    Append(out.orientation, orientation, piece);
    Append(out.edges, edges, piece);
    Append(out.luminance, luminance, piece);
  }
  Append(out.orientationX, o.directionX, r);
  Append(out.orientationY, o.directionY, r);
  Append(out.edgesX, e.directionX, r);
  Append(out.edgesY, e.directionY, r);
  std::vector<Rect> magnitudePieces;
  if (cut) {
    for (int y = beyond.top; y < beyond.bottom; ++y) magnitudePieces.emplace_back(beyond.left, y, beyond.right, y + 1);
  } else {
    magnitudePieces.push_back(beyond);
  }
  for (const Rect& piece : magnitudePieces) {
    Field m(piece);
    out.gradientMaximum =
        std::max(out.gradientMaximum, ComputeGradientMagnitude(grey, m, image, nullptr, nullptr, 0.0f, false));
    Append(out.gradient, m, piece);
  }
  if (!cut) {
    TensorFields n(r);
    ComputeColorEdgeStrength(image, n.strength, n.directionX, n.directionY, true, nullptr, nullptr);
    out.normalisedEdges = Samples(n.strength);
  } else {
    // Normalises by hand once the overall maximum is known. No division by zero can arise: a value
    // above 0.01 means the maximum is above 0.01 too.
    for (const float v : out.edges) out.normalisedEdges.push_back(v > 0.01f ? std::min(1.0f, v / out.edgeMaximum) : 0.0f);
  }
  return out;
}

template <typename T>
bool SameSamples(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

TEST(FeatureFieldsTest, BandsOfRowsGiveTheFieldsOfOneRowAtATime) {
  const struct {
    // The shapes vary how rows divide into bands: large, tall, very narrow, very low and wide, and
    // small.
    int width, height;
  } sizes[] = {{700, 300}, {181, 1001}, {9, 4001}, {4003, 9}, {64, 64}};
  const int saved = QThreadPool::globalInstance()->maxThreadCount();
  for (const auto& size : sizes) {
    const Image<unsigned char> image = PremultipliedSample(size.width, size.height);
    const BandedFields reference = WalkFields(image, true);
    for (const int threads : {1, 8}) {
      QThreadPool::globalInstance()->setMaxThreadCount(threads);
      const BandedFields whole = WalkFields(image, false);
      SCOPED_TRACE(testing::Message() << size.width << " x " << size.height << ", " << threads << " threads");
      // Non-fatal checks let the loops reach the line that restores the thread count; an ASSERT
      // would return early and leave the pool changed for later tests.
      EXPECT_TRUE(SameSamples(whole.orientation, reference.orientation));
      EXPECT_TRUE(SameSamples(whole.orientationX, reference.orientationX));
      EXPECT_TRUE(SameSamples(whole.orientationY, reference.orientationY));
      EXPECT_TRUE(SameSamples(whole.edges, reference.edges));
      EXPECT_TRUE(SameSamples(whole.edgesX, reference.edgesX));
      EXPECT_TRUE(SameSamples(whole.edgesY, reference.edgesY));
      EXPECT_TRUE(SameSamples(whole.normalisedEdges, reference.normalisedEdges));
      EXPECT_TRUE(SameSamples(whole.luminance, reference.luminance));
      EXPECT_TRUE(SameSamples(whole.gradient, reference.gradient));
      EXPECT_EQ(whole.edgeMaximum, reference.edgeMaximum);
      EXPECT_EQ(whole.gradientMaximum, reference.gradientMaximum);
    }
  }
  QThreadPool::globalInstance()->setMaxThreadCount(saved);
}

// Rows finished in any band reach the sink one at a time, rising to 1; an
// abort in a late row leaves by its own exception.
TEST(FeatureFieldsTest, BandedProgressRisesAndAbortsLeave) {
  const Image<unsigned char> image = PremultipliedSample(640, 480);
  TensorFields f(image.GetRect());
  RecordingSink sink;
  ComputeColorEdgeStrength(image, f.strength, f.directionX, f.directionY, true, nullptr, &sink);
  // Two passes report once per row, 2 * 480 = 960 values. It is fatal because the checks below
  // read the last value.
  ASSERT_EQ(sink.values.size(), size_t(2 * image.Height()));
  EXPECT_TRUE(std::is_sorted(sink.values.begin(), sink.values.end()));
  EXPECT_DOUBLE_EQ(sink.values.back(), 1.0);

  struct AbortAfter : AbortTester {
    // Atomic because bands poll from several pool threads. Unlike CountingAbort it stays true once
    // past 400, so every band that polls afterwards stops as well.
    std::atomic<int> polls{0};
    bool IsAborted() override { return ++polls > 400; }
  } abort;
  EXPECT_THROW(ComputeColorEdgeStrength(image, f.strength, f.directionX, f.directionY, true, &abort, nullptr),
               RenderAbortException);
}

TEST(FeatureFieldsTest, CopyImageReflectsAndFollowsAlpha) {
  const struct {
    const char* name;
    PixelFormat source, destination;
    int expectedAlpha;  // -1: the destination has none
  } cases[] = {
      {"alpha to alpha", PixelFormat::RGBA(), PixelFormat::RGBA(), 40},
      {"none to alpha", PixelFormat::RGB(), PixelFormat::RGBA(), 255},
      {"alpha first to alpha last", PixelFormat(kColorModelRGB, 3, true, 1, 0), PixelFormat::RGBA(), 40},
      {"alpha to none", PixelFormat::RGBA(), PixelFormat::RGB(), -1},
  };
  // Mirrored once about the edge pixels: columns -2..4 read 2 1 0 1 2 1 0.
  const int expectedColumn[7] = {2, 1, 0, 1, 2, 1, 0};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Image<unsigned char> source = MakeImage<unsigned char>(c.source, 3, 1, [&](int x, int, unsigned char* p) {
      // Encodes column and channel in the value, for example 21 for column 2, channel 1, so a
      // wrong column or a swapped channel shows up.
      for (int i = 0; i < 3; ++i) p[c.source.FirstColorIndex() + i] = (unsigned char)(10 * x + i);
      if (c.source.hasAlpha) p[c.source.AlphaIndex()] = 40;
    });
    // Reaches two columns past the source on either side: column 3 reflects to 2 * 2 - 3 = 1, and
    // column 4 to 0.
    Image<unsigned char> destination(c.destination, Rect(-2, 0, 5, 1));
    CopyImage(source, destination);
    for (int x = -2; x < 5; ++x) {
      const unsigned char* p = destination.PixelAddress(x, 0);
      for (int i = 0; i < 3; ++i)
        EXPECT_EQ(p[c.destination.FirstColorIndex() + i], 10 * expectedColumn[x + 2] + i) << x;
      if (c.expectedAlpha >= 0) {
        EXPECT_EQ(p[c.destination.AlphaIndex()], c.expectedAlpha) << x;
      }
    }
  }

  Image<unsigned short> deep(PixelFormat::RGB(), Rect(0, 0, 1, 1));
  deep.PixelAddress(0, 0)[0] = 1000;
  // Column 1 lies outside a source one pixel wide, where reflection can only lead back to column
  // 0. Missing alpha is filled with 32768, full scale for 16-bit samples.
  Image<unsigned short> deepCopy(PixelFormat::RGBA(), Rect(0, 0, 2, 1));
  CopyImage(deep, deepCopy);
  EXPECT_EQ(deepCopy.PixelAddress(1, 0)[0], 1000);
  EXPECT_EQ(deepCopy.PixelAddress(1, 0)[3], 32768);
}

// Each sample equals its own index, so after a curve is applied samples[i] is what the curve makes
// of i.
template <typename T>
SingleChannelImage<T> Ramp() {
  constexpr int kFull = sizeof(T) == 1 ? 255 : 32768;
  SingleChannelImage<T> image(Rect(0, 0, kFull + 1, 1));
  for (int x = 0; x <= kFull; ++x) image.At(x, 0) = T(x);
  return image;
}

template <typename T>
void CheckContrastCurve(int quarter, int quarterAtContrastOne, int halfAtBrightnessOne) {
  constexpr int kFull = sizeof(T) == 1 ? 255 : 32768;
  const struct {
    double contrast, brightness;
    int at;  // sample checked; -1 for none
    int expected;
  } cases[] = {
      {0.0, 0.0, -1, 0},
      {1.0, 0.0, quarter, quarterAtContrastOne},
      {0.0, 1.0, kFull / 2 + (kFull == 255 ? 1 : 0), halfAtBrightnessOne},
      // Brightness 2.5 makes 0 / 0 at black; contrast 2 divides by sin(pi).
      {0.0, 2.5, 0, 0},
      {2.0, 0.0, -1, 0},
      {double(kNaN), 0.0, 7, 7},
      {0.0, double(kNaN), 7, 0},
      {kInf, 0.0, 7, 0},
      {-kInf, -kInf, -1, 0},
      {1e9, -1e9, -1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.contrast << ", " << c.brightness);
    SingleChannelImage<T> image = Ramp<T>();
    ApplyContrastCurve(image, c.contrast, c.brightness);
    const auto samples = Samples(image);
    if (c.contrast == 0.0 && c.brightness == 0.0) {
      EXPECT_EQ(samples, Samples(Ramp<T>()));
    }
    if (c.at >= 0) {
      // One level of slack covers the rounding of the curve's result to whole samples.
      EXPECT_NEAR(samples[c.at], c.expected, 1);
    }
    // Matters for 16-bit samples, whose type can hold values above the full scale of 32768; a byte
    // cannot exceed 255.
    for (T v : samples) EXPECT_LE(int(v), kFull);
  }
}

TEST(FeatureFieldsTest, ContrastCurve) {
  // 0.25 maps to 0.146 at contrast 1; brightness 1 lifts mid-grey to 0.845.
  CheckContrastCurve<unsigned char>(64, 37, 215);
  CheckContrastCurve<unsigned short>(8192, 4798, 27683);
}

TEST(FeatureFieldsTest, TinyAndEmptyFieldsAndSources) {
  const Image<unsigned char> one = GreyRgb(1, 1, [](int, int) { return 200; });
  const Image<unsigned char> none(PixelFormat::RGBA(), Rect(3, 3, 3, 3));
  CountingAbort abort;
  RecordingSink sink;

  TensorFields single(one.GetRect());
  ComputeStrokeOrientation(one, single.strength, single.directionX, single.directionY, 1.0f, &abort, &sink);
  EXPECT_EQ(single.strength.At(0, 0), 0.0f);
  EXPECT_EQ(ComputeColorEdgeStrength(one, single.strength, single.directionX, single.directionY, true, &abort,
                                     &sink),
            0.0f);
  Grey grey(one.GetRect());
  ComputeLuminance(one, grey, &abort);
  Field magnitude(one.GetRect());
  EXPECT_EQ(ComputeGradientMagnitude(grey, magnitude, one, &abort, &sink, 0.0f, true), 0.0f);
  EXPECT_EQ(magnitude.At(0, 0), 0.0f);
  SingleChannelImage<unsigned char> dot(one.GetRect());
  dot.At(0, 0) = 128;
  ApplyContrastCurve(dot, -1.0, 0.5);

  // An empty field, or a field over an empty source, is not walked.
  const int polls = abort.polls;
  // Zero width but four rows: a check on height alone would still walk and poll them.
  TensorFields empty(Rect(0, 0, 0, 4));
  ComputeStrokeOrientation(one, empty.strength, empty.directionX, empty.directionY, 1.0f, &abort, &sink);
  EXPECT_EQ(ComputeColorEdgeStrength(one, empty.strength, empty.directionX, empty.directionY, true, &abort, &sink),
            0.0f);
  Grey emptyGrey(Rect(2, 2, 2, 9));
  ComputeLuminance(one, emptyGrey, &abort);
  EXPECT_EQ(ComputeGradientMagnitude(grey, empty.strength, one, &abort, &sink, 0.0f, true), 0.0f);
  // A marker value: it must still be there after the calls with the empty source, which shows they
  // return 0 without writing to the field.
  single.strength.At(0, 0) = 0.25f;
  EXPECT_EQ(ComputeColorEdgeStrength(none, single.strength, single.directionX, single.directionY, true, &abort,
                                     &sink),
            0.0f);
  EXPECT_EQ(ComputeGradientMagnitude(grey, single.strength, none, &abort, &sink, 0.0f, true), 0.0f);
  EXPECT_EQ(single.strength.At(0, 0), 0.25f);
  Image<unsigned char> copy(PixelFormat::RGBA(), Rect(0, 0, 2, 2));
  // An empty source has no pixel to reflect to, so the copy just has to return. CopyImage takes no
  // abort tester, so the poll count below does not cover it.
  CopyImage(none, copy);
  EXPECT_EQ(abort.polls, polls);
}

}  // namespace
