/*
 * Checks a Gaussian blur on small pictures: the path a sigma selects, the numbers the recursive
 * and direct filters produce, and how abort, progress and image borders behave on each path.
 * Several tests blur a picture in place and compare it with bytes saved beforehand or with a
 * second picture of the same size, which relies on MakeSamplePicture8 giving equal pixels for
 * equal sizes. Others start from a constant image, where the expected values can be worked out by
 * hand. The small abort and progress classes take the places of the caller's objects.
 */
#include "ui/preview/gaussian_blur.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "image/sample_picture.h"

namespace {

class AlwaysAborts final : public AbortTester {
 public:
  bool IsAborted() override { return true; }
};

class RecordingSink final : public ProgressUpdateSink {
 public:
  void SetProgress(double fraction) override { reports.push_back(fraction); }
  std::vector<double> reports;
};

// Copies row by row from the image's own left and top, Width() * pixelStride bytes at a time, so
// padding at the row ends stays out of the comparisons.
std::vector<unsigned char> Bytes(const Image<unsigned char>& image) {
  std::vector<unsigned char> bytes;
  for (int y = image.GetRect().top; y < image.GetRect().bottom; ++y) {
    const unsigned char* row = image.PixelAddress(image.GetRect().left, y);
    bytes.insert(bytes.end(), row, row + image.Width() * image.pixelStride);
  }
  return bytes;
}

Image<unsigned char> Filled(const PixelFormat& format, int width, int height, unsigned char value) {
  Image<unsigned char> image(format, Rect(0, 0, width, height));
  // Fills whole rows, padding included. The cast to size_t makes the product a size_t rather than
  // an int.
  std::memset(image.buffer.pixels, value, size_t(image.buffer.rowBytes) * height);
  return image;
}

TEST(GaussianBlurTest, SigmaChoosesThePath) {
  // The pairs sit on both sides of each limit. 0.0099 is unchanged while 0.01 is direct, and
  // 0.4999 is direct while 0.5 is recursive, so each limit belongs to the path above it.
  struct Case {
    double sigma;
    GaussianBlurPath path;
  } cases[] = {
      {0.005, GaussianBlurPath::kUnchanged}, {0.0099, GaussianBlurPath::kUnchanged},
      {0.01, GaussianBlurPath::kDirect},     {0.3, GaussianBlurPath::kDirect},
      {0.4999, GaussianBlurPath::kDirect},   {0.5, GaussianBlurPath::kRecursive},
      {1.8, GaussianBlurPath::kRecursive},
  };
  for (const Case& c : cases) EXPECT_EQ(GaussianBlurPathFor(c.sigma), c.path) << c.sigma;
}

TEST(GaussianBlurTest, TinySigmaLeavesThePictureAsItIs) {
  auto picture = MakeSamplePicture8(40, 30);
  const auto before = Bytes(*picture);
  // A blur that has nothing to do still returns kDone, not a code of its own.
  EXPECT_EQ(GaussianBlur(*picture, 0.005, nullptr, false, nullptr, 0, 1), KWResult::kDone);
  EXPECT_EQ(Bytes(*picture), before);
}

// Below 0.5 GaussianBlur gives exactly what the direct kernel gives; from
// 0.5 on it does not.
TEST(GaussianBlurTest, DirectPathBelowHalfRecursiveFromHalf) {
  for (double sigma : {0.3, 0.5}) {
    auto blurred = MakeSamplePicture8(40, 30);
    auto direct = MakeSamplePicture8(40, 30);
    GaussianBlur(*blurred, sigma, nullptr, false, nullptr, 0, 1);
    GaussianBlurDirect(*direct, sigma, nullptr, false, nullptr, 0, 1);
    // Compares two truth values: at 0.3 the pictures must be equal, at 0.5 they must differ.
    // Equality at 0.5 would be a failure too.
    EXPECT_EQ(Bytes(*blurred) == Bytes(*direct), sigma < 0.5) << sigma;
  }
}

TEST(GaussianBlurTest, RecursiveCoefficientsAndMargins) {
  const auto c = RecursiveGaussianCoefficients::ForSigma(1.8);
  EXPECT_NEAR(c.q, 0.993798, 1e-6);
  EXPECT_NEAR(c.b0, 5.832061, 1e-6);
  EXPECT_NEAR(c.b1, 6.493034, 1e-6);
  EXPECT_NEAR(c.b2, -2.653631, 1e-6);
  EXPECT_NEAR(c.b3, 0.414398, 1e-6);
  // B is the share of b0 that b1, b2 and b3 leave over: 1 - (6.493034 - 2.653631 + 0.414398) /
  // 5.832061 = 0.270618. With it the filter has a gain of one, so a flat area keeps its level.
  EXPECT_NEAR(c.B, 0.270618, 1e-6);
  // From 2.5 on q is linear in sigma: 0.98711 x 2.5 - 0.96330.
  EXPECT_NEAR(RecursiveGaussianCoefficients::ForSigma(2.5).q, 1.504475, 1e-6);

  // For sigma 0.5 the two formulas give only 2 and 3, so the minimums 3 and 10 decide. For 5.0
  // with extended edges floor(30.5) gives 30.
  struct Case {
    double sigma;
    bool extendEdges;
    int margin;
  } cases[] = {
      {1.8, false, 5},  // floor(3 x 1.8 + 0.5)
      {1.8, true, 11},  // floor(6 x 1.8 + 0.5)
      {0.5, false, 3},  // at least 3
      {0.5, true, 10},  // at least 10
      {5.0, true, 30},
  };
  for (const Case& m : cases)
    EXPECT_EQ(RecursiveGaussianMargin(m.sigma, m.extendEdges), m.margin) << m.sigma;
}

TEST(GaussianBlurTest, ImagesUnderFourPixelsASideAreLeftAlone) {
  // One short side is enough to skip the blur. Sigma 1.8 would otherwise select the recursive
  // path.
  for (auto size : {std::pair<int, int>{3, 100}, {100, 3}}) {
    auto picture = MakeSamplePicture8(size.first, size.second);
    const auto before = Bytes(*picture);
    EXPECT_EQ(GaussianBlur(*picture, 1.8, nullptr, false, nullptr, 0, 1), KWResult::kDone);
    EXPECT_EQ(Bytes(*picture), before) << size.first << " x " << size.second;
  }
}

// One rows pass over a flat row of 200: the zero padding pulls the ends
// down, the right end a little more (the backward pass starts from zero).
TEST(GaussianBlurTest, FlatRowStaysFlatOnlyWithExtendedEdges) {
  struct Case {
    double sigma;
    bool extendEdges;
    std::vector<int> expected;
  } cases[] = {
      {1.8, true, std::vector<int>(20, 200)},
      {5.0, true, std::vector<int>(20, 200)},
      {1.8, false, {123, 159, 180, 191, 196, 199, 199, 200, 200, 200,
                    200, 200, 200, 199, 198, 196, 191, 179, 155, 116}},
  };
  for (const Case& c : cases) {
    std::vector<unsigned char> row(20, 200);
    RecursiveGaussianLine line(c.sigma, c.extendEdges, int(row.size()));
    // Filter works in place, so the result is read back from the same row. The bytes are widened
    // to int below so that a failure prints numbers.
    line.Filter(row.data(), 1, int(row.size()));
    EXPECT_EQ(std::vector<int>(row.begin(), row.end()), c.expected)
        << "sigma " << c.sigma << " extendEdges " << c.extendEdges;
  }
}

TEST(GaussianBlurTest, FlatImageWithExtendedEdgesStaysFlat) {
  auto image = Filled(PixelFormat::RGBA(), 16, 12, 200);
  // Unlike the single row above, this runs the whole blur over both directions. The alpha bytes
  // are 200 as well and are compared with the rest.
  EXPECT_EQ(GaussianBlur(image, 1.8, nullptr, true, nullptr, 0, 1), KWResult::kDone);
  EXPECT_EQ(Bytes(image), std::vector<unsigned char>(16 * 12 * 4, 200));
}

TEST(GaussianBlurTest, AbortThrowsOnTheRecursivePathAndReturnsOneOnTheDirect) {
  AlwaysAborts abort;
  auto recursive = MakeSamplePicture8(16, 16);
  // Sigma 0.5 is the smallest that takes the recursive path. There the abort leaves by exception,
  // so a caller has to catch it as well as look at the result.
  EXPECT_THROW(GaussianBlur(*recursive, 0.5, &abort, false, nullptr, 0, 1), RenderAbortException);

  auto direct = MakeSamplePicture8(16, 16);
  const auto before = Bytes(*direct);
  // On the direct path the abort is a return value, and with a tester that aborts at the first
  // question the picture keeps its old pixels.
  EXPECT_EQ(GaussianBlur(*direct, 0.3, &abort, false, nullptr, 0, 1), KWResult::kAborted);
  EXPECT_EQ(Bytes(*direct), before);
}

// The direct kernel spreads a lone bright pixel by the normalised weights,
// truncated; the alpha and the transparent pixels stay.
TEST(GaussianBlurTest, DirectKernelWeightsAndAlpha) {
  // At sigma 0.4 the 25 weights before scaling sum to about 1.18348. The centre weight is then
  // 0.84496 and gives int(211.24) = 211, and the direct neighbour's is 0.03713 and gives int(9.28)
  // = 9.
  const double sigma = 0.4;
  double total = 0;
  for (int dy = -2; dy <= 2; ++dy)
    for (int dx = -2; dx <= 2; ++dx) total += std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma));
  auto weight = [&](int dx, int dy) {
    return std::exp(-(dx * dx + dy * dy) / (2 * sigma * sigma)) / total;
  };

  auto image = Filled(PixelFormat::RGBA(), 7, 7, 0);
  // Column 0 is transparent and the rest has alpha 100, so an alpha blurred across that border
  // would show in the last loop.
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) image.PixelAddress(x, y)[3] = x == 0 ? 0 : 100;
  image.PixelAddress(3, 3)[0] = 250;
  image.PixelAddress(0, 3)[1] = 77;  // transparent: keeps its colour
  ASSERT_EQ(GaussianBlurDirect(image, sigma, nullptr, false, nullptr, 0, 1), KWResult::kDone);

  EXPECT_EQ(image.PixelAddress(3, 3)[0], int(250 * weight(0, 0)));
  EXPECT_EQ(image.PixelAddress(4, 3)[0], int(250 * weight(1, 0)));
  EXPECT_EQ(image.PixelAddress(5, 4)[0], int(250 * weight(2, 1)));
  // Three pixels from the bright one, beyond the kernel's reach of two.
  EXPECT_EQ(image.PixelAddress(6, 3)[0], 0);
  EXPECT_EQ(image.PixelAddress(0, 3)[1], 77);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(image.PixelAddress(x, y)[3], x == 0 ? 0 : 100);
}

// Both paths write only inside the image they are given, whatever its
// strides: here a view into a larger picture.
TEST(GaussianBlurTest, BlurringAViewLeavesTheRestAlone) {
  for (double sigma : {0.3, 1.8}) {
    auto picture = MakeSamplePicture8(40, 30);
    auto original = MakeSamplePicture8(40, 30);
    const Rect inner(10, 8, 30, 22);
    // The view shares its pixels with picture, so a write outside inner would land in picture and
    // show against the untouched original.
    auto view = Image<unsigned char>::ViewOf(*picture, inner);
    GaussianBlur(*view, sigma, nullptr, true, nullptr, 0, 1);
    int changedInside = 0;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        for (int c = 0; c < 3; ++c) {
          const bool differs = picture->PixelAddress(x, y)[c] != original->PixelAddress(x, y)[c];
          if (inner.Contains(Point{x, y})) {
            changedInside += differs;
          } else {
            ASSERT_FALSE(differs) << sigma << " at " << x << ", " << y;
          }
        }
    // Without this a blur that did nothing would pass the check of the surroundings.
    EXPECT_GT(changedInside, 0) << sigma;
  }
}

TEST(GaussianBlurTest, ProgressRisesWithinTheRange) {
  for (double sigma : {0.3, 1.8}) {
    auto picture = MakeSamplePicture8(12, 10);
    RecordingSink sink;
    GaussianBlur(*picture, sigma, nullptr, false, &sink, 0.2, 0.6);
    ASSERT_FALSE(sink.reports.empty());
    for (size_t i = 0; i < sink.reports.size(); ++i) {
      EXPECT_GE(sink.reports[i], 0.2);
      EXPECT_LE(sink.reports[i], 0.6);
      if (i > 0) {
        EXPECT_GE(sink.reports[i], sink.reports[i - 1]);
      }
    }
    // The direct path reports after each column, the recursive before each line.
    EXPECT_EQ(sink.reports.size(), sigma < 0.5 ? 12u : 3u * (10 + 12));
  }
}

}  // namespace
