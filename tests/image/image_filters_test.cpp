#include "image/image_filters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Image8 = Image<unsigned char>;

const PixelFormat kGray(kColorModelGray, 1, false, 1, 1);

struct RecordingSink : ProgressUpdateSink {
  void SetProgress(double fraction) override { reports.push_back(fraction); }
  std::vector<double> reports;
};

struct AlwaysAbort : AbortTester {
  bool IsAborted() override { return true; }
};

// Aborts from the given call of ThrowIfAborted on (counting from 1).
struct AbortAtCall : AbortTester {
  explicit AbortAtCall(int call) : abortAt(call) {}
  bool IsAborted() override { return false; }
  void ThrowIfAborted() override {
    if (++calls >= abortAt) throw RenderAbortException();
  }
  int abortAt;
  int calls = 0;
};

void FillImage(Image8& image, const std::function<int(int x, int y, int c)>& value) {
  const Rect& r = image.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      for (int c = 0; c < image.format.totalChannels; ++c)
        image.PixelAddress(x, y)[c] = static_cast<unsigned char>(value(x, y, c));
}

int CountSamplesNotEqual(const Image8& image, int value) {
  int count = 0;
  const Rect& r = image.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      for (int c = 0; c < image.format.totalChannels; ++c) count += image.PixelAddress(x, y)[c] != value;
  return count;
}

int Pattern(int x, int y, int c) { return (x * 37 + y * 11 + c * 71) % 256; }

TEST(ScaleImageWithProgressTest, SameSizeIsAnExactCopyEndingAtTo) {
  Image8 source(PixelFormat::RGBA(), Rect(0, 0, 7, 5));
  FillImage(source, Pattern);
  Image8 destination(PixelFormat::RGBA(), Rect(10, 20, 17, 25));
  RecordingSink sink;

  ScaleImageWithProgress(source, destination, nullptr, &sink, 0.2, 0.6);

  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x)
      for (int c = 0; c < 4; ++c)
        ASSERT_EQ(destination.PixelAddress(x + 10, y + 20)[c], Pattern(x, y, c)) << x << "," << y;
  ASSERT_EQ(sink.reports.size(), 5u);  // one per row
  EXPECT_DOUBLE_EQ(sink.reports.back(), 0.6);
}

TEST(ScaleImageWithProgressTest, ShrinkAveragesTheGaussianTaps) {
  // 100 long to 50 along one axis, 50 across; position 10 maps to
  // c = 10 * 99 / 49 = 20.204 and takes taps 19, 20 and 21 with sigma = s / 4.
  const double s = 99.0 / 49.0, c = 10 * s, sigma = s / 4;
  for (bool horizontal : {true, false}) {
    SCOPED_TRACE(horizontal ? "horizontal" : "vertical");
    // along, across -> sample; the same values either way round.
    auto value = [](int along, int across) { return Pattern(along, across, 0); };
    Image8 source(kGray, horizontal ? Rect(0, 0, 100, 50) : Rect(0, 0, 50, 100));
    FillImage(source, [&](int x, int y, int) { return horizontal ? value(x, y) : value(y, x); });
    Image8 destination(kGray, Rect(0, 0, 50, 50));
    RecordingSink sink;

    ScaleImageWithProgress(source, destination, nullptr, &sink, 0.0, 1.0);

    for (int across = 0; across < 50; ++across) {
      double sum = 0, weights = 0;
      for (int p = 19; p <= 21; ++p) {
        const double w = std::exp(-0.5 * (p - c) * (p - c) / (sigma * sigma));
        sum += w * value(p, across);
        weights += w;
      }
      const unsigned char* out =
          horizontal ? destination.PixelAddress(10, across) : destination.PixelAddress(across, 10);
      EXPECT_EQ(out[0], int(sum / weights + 0.5)) << "across " << across;
    }
    // A shrinking pass reports before each of its 50 lines, never `to` itself.
    ASSERT_EQ(sink.reports.size(), 50u);
    EXPECT_DOUBLE_EQ(sink.reports.front(), 0.0);
    EXPECT_DOUBLE_EQ(sink.reports.back(), 49.0 / 50.0);
  }
}

TEST(ScaleImageWithProgressTest, ShrinkToOneColumnTakesTheFirstColumn) {
  Image8 source(PixelFormat::RGB(), Rect(3, 0, 8, 4));
  FillImage(source, Pattern);
  Image8 destination(PixelFormat::RGB(), Rect(0, 0, 1, 4));

  ScaleImageWithProgress(source, destination, nullptr, nullptr, 0.0, 1.0);

  for (int y = 0; y < 4; ++y)
    for (int c = 0; c < 3; ++c) EXPECT_EQ(destination.PixelAddress(0, y)[c], Pattern(3, y, c)) << y;
}

TEST(ScaleImageWithProgressTest, EnlargeInterpolatesBetweenNeighbours) {
  Image8 source(kGray, Rect(0, 0, 10, 10));
  FillImage(source, [](int x, int y, int) { return x * 20 + y * 3; });
  source.PixelAddress(0, 0)[0] = 10;
  source.PixelAddress(1, 0)[0] = 11;
  source.PixelAddress(0, 1)[0] = 12;
  source.PixelAddress(1, 1)[0] = 14;
  Image8 destination(kGray, Rect(0, 0, 19, 19));

  ScaleImageWithProgress(source, destination, nullptr, nullptr, 0.0, 1.0);

  struct Case {
    int x, y, expected;
  };
  const Case cases[] = {
      {0, 0, 10},                // corners land on corners
      {1, 1, 11},                // (10 + 11 + 12 + 14) / 4 = 11.75, truncated
      {2, 2, 14},                // source (1, 1)
      {3, 2, 28},                // between (1, 1) = 14 and (2, 1) = 43
      {4, 3, 44},                // between (2, 1) = 43 and (2, 2) = 46
      {18, 18, 9 * 20 + 9 * 3},  // source (9, 9)
  };
  for (const Case& c : cases) EXPECT_EQ(destination.PixelAddress(c.x, c.y)[0], c.expected) << c.x << "," << c.y;
}

TEST(ScaleImageWithProgressTest, EnlargeWithAlphaKeepsTransparentColourOut) {
  Image8 source(PixelFormat::RGBA(), Rect(0, 0, 2, 1));
  const unsigned char opaqueRed[4] = {250, 0, 0, 255}, clearGreen[4] = {0, 250, 0, 0};
  std::copy(opaqueRed, opaqueRed + 4, source.PixelAddress(0, 0));
  std::copy(clearGreen, clearGreen + 4, source.PixelAddress(1, 0));
  Image8 destination(PixelFormat::RGBA(), Rect(0, 0, 3, 1));
  FillImage(destination, [](int, int, int) { return 9; });

  ScaleImageWithProgress(source, destination, nullptr, nullptr, 0.0, 1.0);

  const int expected[3][4] = {
      {250, 0, 0, 255},
      {250, 0, 0, 127},  // half coverage (127.5); colour from the covered side only
      {9, 9, 9, 0},      // no coverage: alpha 0, colour not written
  };
  for (int x = 0; x < 3; ++x)
    for (int k = 0; k < 4; ++k) EXPECT_EQ(destination.PixelAddress(x, 0)[k], expected[x][k]) << x << "," << k;
}

// Growing one axis with alpha leaves uncovered colour unwritten; the shrink
// of the other axis then reads it. The result must not depend on what the
// intermediate's memory held, which a heap reused by earlier images shows.
TEST(ScaleImageWithProgressTest, TwoPassesWithAlphaDoNotDependOnOldMemory) {
  struct Shape {
    int sw, sh, dw, dh;
  };
  // Wider and lower (grown across, then shrunk down); narrower and taller.
  for (const Shape& c : {Shape{7, 40, 12, 20}, Shape{40, 7, 20, 12}}) {
    SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
    Image8 source(PixelFormat(kColorModelGray, 1, true, 0, 1), Rect(0, 0, c.sw, c.sh));
    FillImage(source, [](int x, int y, int k) { return k == 1 ? ((x + y) % 3 == 0 ? 0 : 200) : 30 + 2 * x + y; });
    std::vector<std::vector<unsigned char>> results;
    for (const int garbage : {0, 171, 255}) {
      {
        // Freed blocks of the intermediate's sizes, filled, for the next one to reuse.
        std::vector<std::unique_ptr<Image8>> junk;
        for (int i = 0; i < 8; ++i)
          for (const Rect& r : {Rect(0, 0, c.dw, c.sh), Rect(0, 0, c.sw, c.dh)}) {
            junk.push_back(std::make_unique<Image8>(source.format, r));
            FillImage(*junk.back(), [garbage](int, int, int) { return garbage; });
          }
      }
      Image8 destination(source.format, Rect(0, 0, c.dw, c.dh));
      FillImage(destination, [](int, int, int) { return 9; });
      ScaleImageWithProgress(source, destination, nullptr, nullptr, 0.0, 1.0);
      std::vector<unsigned char> bytes;
      for (int y = 0; y < c.dh; ++y)
        for (int x = 0; x < c.dw; ++x)
          for (int k = 0; k < 2; ++k) bytes.push_back(destination.PixelAddress(x, y)[k]);
      results.push_back(bytes);
    }
    EXPECT_EQ(results[1], results[0]);
    EXPECT_EQ(results[2], results[0]);
  }
}

// Progress of the two-pass cases: the first pass reports within from..mid,
// the second from mid on; the report counts show which pass ran first.
TEST(ScaleImageWithProgressTest, TwoAxisChangesRunTwoPassesOverHalves) {
  struct Case {
    int sw, sh, dw, dh;
    size_t firstReports, secondReports;
  };
  const Case cases[] = {
      // Narrower and taller: vertical growth into 300 x 200 (200 rows), then
      // horizontal shrink (200 lines).
      {300, 100, 150, 200, 200, 200},
      // Wider and lower: bilinear into 200 x 300 (300 rows), then vertical
      // shrink (200 columns).
      {100, 300, 200, 150, 300, 200},
      // Narrower and lower: vertical shrink into 300 x 50 (300 columns), then
      // horizontal shrink (50 lines).
      {300, 100, 150, 50, 300, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
    Image8 source(PixelFormat::RGB(), Rect(0, 0, c.sw, c.sh));
    FillImage(source, Pattern);
    Image8 destination(PixelFormat::RGB(), Rect(0, 0, c.dw, c.dh));
    RecordingSink sink;

    ScaleImageWithProgress(source, destination, nullptr, &sink, 0.25, 0.75);

    const double mid = 0.5;
    ASSERT_EQ(sink.reports.size(), c.firstReports + c.secondReports);
    for (size_t i = 0; i < c.firstReports; ++i) {
      EXPECT_GE(sink.reports[i], 0.25);
      EXPECT_LE(sink.reports[i], mid);
    }
    EXPECT_DOUBLE_EQ(sink.reports[c.firstReports], mid);
    for (size_t i = c.firstReports; i < sink.reports.size(); ++i) {
      EXPECT_GE(sink.reports[i], mid);
      EXPECT_LT(sink.reports[i], 0.75);
    }
  }
}

TEST(ScaleImageWithProgressTest, AbortFromTheStartWritesNothingExceptInTheCopy) {
  struct Case {
    int sw, sh, dw, dh;
    bool aborts;
    const char* work;
  };
  const Case cases[] = {
      {8, 6, 8, 6, false, "copy, which does not poll"},
      {8, 6, 4, 6, true, "horizontal shrink"},
      {8, 6, 8, 3, true, "vertical shrink"},
      {8, 6, 12, 9, true, "bilinear growth"},
      {8, 6, 4, 9, true, "two passes, vertical first"},
      {8, 6, 12, 3, true, "two passes, bilinear first"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.work);
    Image8 source(PixelFormat::RGB(), Rect(0, 0, c.sw, c.sh));
    FillImage(source, [](int, int, int) { return 100; });
    Image8 destination(PixelFormat::RGB(), Rect(0, 0, c.dw, c.dh));
    FillImage(destination, [](int, int, int) { return 9; });
    AlwaysAbort abort;
    RecordingSink sink;

    if (!c.aborts) {
      EXPECT_NO_THROW(ScaleImageWithProgress(source, destination, &abort, &sink, 0.0, 1.0));
      EXPECT_EQ(CountSamplesNotEqual(destination, 100), 0);
    } else {
      EXPECT_THROW(ScaleImageWithProgress(source, destination, &abort, &sink, 0.0, 1.0), RenderAbortException);
      EXPECT_EQ(CountSamplesNotEqual(destination, 9), 0);
      for (double p : sink.reports) EXPECT_LT(p, 0.5);  // the second pass never ran
    }
  }
}

template <typename T>
SingleChannelImage<T> Field(int width, int height, T value) {
  SingleChannelImage<T> field(Rect(0, 0, width, height));
  field.Fill(value, field.GetRect());
  return field;
}

template <typename T>
void ExpectConstantFieldUnchangedAboveZeroThreshold(T value) {
  SingleChannelImage<T> field = Field<T>(6, 5, value);
  DummyAbortTester never;
  RecordingSink sink;

  field.SmoothAlongEdges(0.01, &never, &sink);

  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 6; ++x) EXPECT_EQ(field.At(x, y), value) << x << "," << y;
  ASSERT_EQ(sink.reports.size(), 5u);  // one per row, 0..1
  EXPECT_DOUBLE_EQ(sink.reports.back(), 1.0);
}

TEST(SmoothAlongEdgesTest, ConstantFieldWithThresholdStaysAsItIs) {
  ExpectConstantFieldUnchangedAboveZeroThreshold<unsigned char>(200);
  ExpectConstantFieldUnchangedAboveZeroThreshold<unsigned short>(30000);
}

// With threshold 0 the first row is smoothed with the default direction, whose
// first sample lies above the field and reads outsideValue 0.
template <typename T>
void ExpectFirstRowTwoThirds(T value, T expected) {
  SingleChannelImage<T> field = Field<T>(6, 4, value);
  DummyAbortTester never;

  field.SmoothAlongEdges(0.0, &never, nullptr);

  for (int x = 0; x < 6; ++x) EXPECT_EQ(field.At(x, 0), expected) << x;
}

TEST(SmoothAlongEdgesTest, ZeroThresholdSmoothsTheFirstRowAgainstOutside) {
  ExpectFirstRowTwoThirds<unsigned char>(200, 133);        // trunc(400 / 3)
  ExpectFirstRowTwoThirds<unsigned short>(30001, 20000);   // trunc(60002 / 3)
}

// A 3 x 3 field: only the centre is inside, so only it can change.
SingleChannelImage<unsigned char> Field3x3(const int (&rows)[3][3]) {
  SingleChannelImage<unsigned char> field(Rect(0, 0, 3, 3));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) field.At(x, y) = static_cast<unsigned char>(rows[y][x]);
  return field;
}

TEST(SmoothAlongEdgesTest, SamplesRunAlongTheEdge) {
  struct Case {
    const char* edge;
    int rows[3][3];
    int centre;
  };
  const Case cases[] = {
      // Vertical edge (gradient along x): the pixels above and below.
      {"vertical", {{0, 40, 200}, {0, 100, 200}, {0, 40, 200}}, (40 + 100 + 40) / 3},
      // Horizontal edge (gradient along y): the pixels left and right.
      {"horizontal", {{0, 0, 0}, {40, 100, 40}, {200, 200, 200}}, (40 + 100 + 40) / 3},
      // Too weak an edge for the threshold: unchanged.
      {"weak", {{0, 40, 2}, {0, 100, 2}, {0, 40, 2}}, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.edge);
    SingleChannelImage<unsigned char> field = Field3x3(c.rows);
    DummyAbortTester never;

    field.SmoothAlongEdges(0.01, &never, nullptr);

    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 3; ++x)
        EXPECT_EQ(field.At(x, y), x == 1 && y == 1 ? c.centre : c.rows[y][x]) << x << "," << y;
  }
}

TEST(SmoothAlongEdgesTest, EdgeStrengthIsRelativeToTheSampleRange) {
  // A step of 200 is strong in 8 bits (0.55) and weak in 16 bits (0.0043).
  SingleChannelImage<unsigned short> field(Rect(0, 0, 3, 3));
  const unsigned short rows[3][3] = {{0, 40, 200}, {0, 100, 200}, {0, 40, 200}};
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 3; ++x) field.At(x, y) = rows[y][x];
  DummyAbortTester never;

  field.SmoothAlongEdges(0.01, &never, nullptr);

  EXPECT_EQ(field.At(1, 1), 100);
  field.SmoothAlongEdges(0.004, &never, nullptr);
  EXPECT_EQ(field.At(1, 1), 60);
}

TEST(SmoothAlongEdgesTest, AbortThrowsWithTheRowsAboveSmoothed) {
  SingleChannelImage<unsigned char> field = Field<unsigned char>(5, 4, 90);
  AbortAtCall abort(2);  // at the start of the second row
  RecordingSink sink;

  EXPECT_THROW(field.SmoothAlongEdges(0.0, &abort, &sink), RenderAbortException);

  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(field.At(x, 0), 60) << x;
    for (int y = 1; y < 4; ++y) EXPECT_EQ(field.At(x, y), 90) << x << "," << y;
  }
  ASSERT_EQ(sink.reports.size(), 1u);
  EXPECT_DOUBLE_EQ(sink.reports[0], 0.25);
}

}  // namespace

// A piece of a field, smoothed on its own, agrees with the whole field's
// smoothing two pixels inside its border: tiles smooth as the picture does.
TEST(SmoothAlongEdgesTest, APieceSmoothsAsTheWholeDoesInsideItsBorder) {
  const Rect whole(0, 0, 48, 40);
  const Rect piece(9, 7, 31, 29);
  for (const double threshold : {0.0, 0.01}) {
    SingleChannelImage<unsigned short> field(whole);
    for (int y = whole.top; y < whole.bottom; ++y)
      for (int x = whole.left; x < whole.right; ++x)
        // Flat runs with straight edges, where a carried difference would last.
        field.At(x, y) = static_cast<unsigned short>((x / 6 + y / 5) % 2 ? 30000 : 1000 + 37 * ((x * y) % 5));
    SingleChannelImage<unsigned short> part(piece);
    part.CopyFrom(field);
    field.SmoothAlongEdges(threshold, nullptr, nullptr);
    part.SmoothAlongEdges(threshold, nullptr, nullptr);
    const Rect inside = piece.Inflated(-2);
    int differing = 0;
    for (int y = inside.top; y < inside.bottom; ++y)
      for (int x = inside.left; x < inside.right; ++x) differing += part.At(x, y) != field.At(x, y);
    EXPECT_EQ(differing, 0) << "threshold " << threshold;
  }
}

namespace {

// The pass as a plain reading of a whole copy of the field made before it.
template <typename T>
void SmoothFromACopy(SingleChannelImage<T>& field, double threshold) {
  constexpr double kFullScale = sizeof(T) == 1 ? 255.0 : 32768.0;
  const float maxGradient = std::sqrt(float(2.0 * kFullScale * kFullScale));
  const Rect r = field.GetRect();
  SingleChannelImage<T> before(r);
  before.outsideValue = field.outsideValue;
  before.CopyFrom(field);
  auto sample = [&](double u, double v) -> int {
    const int i = int(std::floor(u)), j = int(std::floor(v));
    const double fu = u - std::floor(u), fv = v - std::floor(v);
    const int t00 = before.Get(i, j), t01 = before.Get(i, j + 1), t10 = before.Get(i + 1, j),
              t11 = before.Get(i + 1, j + 1);
    if (t00 == t01 && t00 == t10 && t00 == t11) return t00;
    return T(int((t00 * (1 - fv) + t01 * fv) * (1 - fu) + (t10 * (1 - fv) + t11 * fv) * fu));
  };
  double gx = 0.0, gy = 0.0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      float strength = 0.0f;
      if (r.Inflated(-1).Contains(Point{x, y})) {
        const int dx = int(before.At(x + 1, y)) - int(before.At(x - 1, y));
        const int dy = int(before.At(x, y + 1)) - int(before.At(x, y - 1));
        gx = dx;
        gy = dy;
        strength = std::min(1.0f, std::sqrt(float(int64_t(dx) * dx + int64_t(dy) * dy)) / maxGradient);
      }
      if (strength < threshold) continue;
      const double length = std::sqrt(gx * gx + gy * gy);
      gx = length < 1e-10 ? 1.0 : gx / length;
      gy = length < 1e-10 ? 0.0 : gy / length;
      field.At(x, y) = T((sample(x + gy, y - gx) + int(before.At(x, y)) + sample(x - gy, y + gx)) / 3);
    }
}

// Every pixel reads the field as it was before the pass, though the pass
// keeps only a few rows of it: diagonal edges, so samples fall on the rows
// above and below, a field that is a channel of a wider image, an outside
// value, and a field away from the origin.
template <typename T>
void ExpectSmoothingReadsTheUnchangedField() {
  const Rect r(-5, 3, 37, 44);
  for (const double threshold : {0.0, 0.01}) {
    SCOPED_TRACE(threshold);
    KWImageBuffer storage(r, int(sizeof(T)), 3);
    SingleChannelImage<T> field(KWImageBuffer::Wrap(storage.ByteAddress(r.left, r.top) + sizeof(T), r, int(sizeof(T)),
                                                    3, storage.rowBytes));
    field.outsideValue = T(sizeof(T) == 1 ? 90 : 12000);
    const int full = sizeof(T) == 1 ? 255 : 32768;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        field.At(x, y) = T(((x + 2 * y) / 4 % 3) * (full / 2) + ((x * 7 + y * 13) % 11) * (full / 64));
    SingleChannelImage<T> expected(r);
    expected.outsideValue = field.outsideValue;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) expected.At(x, y) = field.At(x, y);
    SmoothFromACopy(expected, threshold);
    field.SmoothAlongEdges(threshold, nullptr, nullptr);
    int differing = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) differing += field.At(x, y) != expected.At(x, y);
    EXPECT_EQ(differing, 0);
  }
}

}  // namespace

TEST(SmoothAlongEdgesTest, ReadsTheFieldAsItWasBeforeThePass) {
  ExpectSmoothingReadsTheUnchangedField<unsigned char>();
  ExpectSmoothingReadsTheUnchangedField<unsigned short>();
}
