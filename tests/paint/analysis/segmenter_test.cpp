#include "paint/analysis/segmenter.h"

#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "image/color_conversion.h"
#include "image/random_generator.h"
#include "image/sample_picture.h"

namespace {

using Image8 = Image<unsigned char>;
using Image16 = Image<unsigned short>;
using Segmenter8 = Segmenter<unsigned char, unsigned char>;
using Segmenter16 = Segmenter<unsigned short, unsigned char>;
using Lab = std::array<float, 3>;

struct RecordingSink : ProgressUpdateSink {
  void SetProgress(double fraction) override { reports.push_back(fraction); }
  std::vector<double> reports;
};

// Counts ThrowIfAborted calls and throws from the given one on (0: never).
struct AbortAtCall : AbortTester {
  explicit AbortAtCall(int call) : abortAt(call) {}
  bool IsAborted() override { return false; }
  void ThrowIfAborted() override {
    if (++calls == abortAt) throw RenderAbortException();
  }
  int abortAt;
  int calls = 0;
};

template <typename T>
void Fill(Image<T>& image, const std::function<std::vector<int>(int x, int y)>& value) {
  const Rect& r = image.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      const std::vector<int> v = value(x, y);
      for (int c = 0; c < image.format.totalChannels; ++c) image.PixelAddress(x, y)[c] = T(v[size_t(c)]);
    }
}

Lab LabOf8(const unsigned char* p) {
  const float rgb[3] = {p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f};
  Lab lab;
  RgbToLabF(rgb, lab.data());
  return lab;
}

Lab LabOf16(const unsigned short* p) {
  const float rgb[3] = {p[0] / 32768.0f, p[1] / 32768.0f, p[2] / 32768.0f};
  Lab lab;
  RgbToLabF(rgb, lab.data());
  return lab;
}

Lab CentreOf(const Pixel<float>& centre) { return {centre[0], centre[1], centre[2]}; }

std::vector<Lab> Centres(const std::vector<Pixel<float>>& centres) {
  std::vector<Lab> out;
  for (const auto& c : centres) out.push_back(CentreOf(c));
  return out;
}

// Where each Lab colour of an image with unique colours lies.
std::map<Lab, Point> PositionsByColour(const Image8& image) {
  std::map<Lab, Point> positions;
  const Rect& r = image.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) positions[LabOf8(image.PixelAddress(x, y))] = Point{x, y};
  return positions;
}

// Nearest in double, straight from the definition.
int NearestByHand(const Lab& lab, const std::vector<Lab>& centres) {
  int best = 0;
  double bestDistance = 1e8;
  for (size_t j = 0; j < centres.size(); ++j) {
    double d = 0;
    for (int c = 0; c < 3; ++c)
      d += double(lab[size_t(c)] - centres[j][size_t(c)]) * (lab[size_t(c)] - centres[j][size_t(c)]);
    if (std::sqrt(d) < bestDistance) {
      bestDistance = std::sqrt(d);
      best = int(j);
    }
  }
  return best;
}

TEST(SegmenterTest, TrainClampsClusterCountAndBlackLevel) {
  const auto picture = MakeSamplePicture8(20, 20);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    int clusterCount;
    double amount;
    int storedCount;
    int black8;
    int black16;
  } cases[] = {
      {1, -0.5, 2, 0, 0},
      {2, 0.1, 2, 25, 3276},
      {3, 1.7, 3, 255, 32768},
      {-7, 0.5, 2, 127, 16384},
      {300, 0.0, 256, 0, 0},
      {INT_MAX, nan, 256, 0, 0},
      {INT_MIN, 1.0, 2, 255, 32768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "clusterCount " << c.clusterCount << " amount " << c.amount);
    Segmenter8 eight(3, 100, picture->GetRect());
    Segmenter16 sixteen(3, 100, picture->GetRect());
    EXPECT_EQ(eight.Train(*picture, c.clusterCount, c.amount, 7, nullptr, nullptr), KWResult::kDone);
    EXPECT_EQ(sixteen.Train(*picture, c.clusterCount, c.amount, 7, nullptr, nullptr), KWResult::kDone);
    EXPECT_EQ(eight.clusterCount, c.storedCount);
    EXPECT_EQ(eight.centres.size(), size_t(c.storedCount));
    EXPECT_EQ(eight.blackLevel, c.black8);
    EXPECT_EQ(sixteen.blackLevel, c.black16);
    EXPECT_EQ(Centres(eight.centres), Centres(sixteen.centres));
  }
}

// Up to 100 pixels the first pass never starts, so the centres are the
// pixels at the seeded positions; one pixel more and they move.
TEST(SegmenterTest, SmallImagesKeepTheSeededSamples) {
  auto uniqueColours = [](int x, int y) { return std::vector<int>{x * 20, y * 20, 255 - x * 5 - y * 3}; };
  Image8 hundred(PixelFormat::RGB(), Rect(0, 0, 10, 10));
  Fill(hundred, uniqueColours);
  Segmenter8 segmenter(3, 100, Rect(0, 0, 10, 10));
  segmenter.Train(hundred, 5, 0.0, 1234, nullptr, nullptr);
  RandomGenerator random(1234);
  for (int i = 0; i < 5; ++i) {
    const int x = int(random.NextDouble(0, 10)), y = int(random.NextDouble(0, 10));
    EXPECT_EQ(CentreOf(segmenter.centres[size_t(i)]), LabOf8(hundred.PixelAddress(x, y))) << i;
  }

  Image8 hundredAndOne(PixelFormat::RGB(), Rect(0, 0, 101, 1));
  Fill(hundredAndOne, [](int x, int) { return std::vector<int>{x * 2, 255 - x * 2, 100}; });
  segmenter.sampleRect = hundredAndOne.GetRect();
  segmenter.Train(hundredAndOne, 5, 0.0, 1234, nullptr, nullptr);
  const std::map<Lab, Point> pixels = PositionsByColour(hundredAndOne);
  int moved = 0;
  for (const auto& centre : segmenter.centres) moved += pixels.count(CentreOf(centre)) == 0;
  EXPECT_GT(moved, 0);
}

TEST(SegmenterTest, SameInputsSameCentresAndSamplesScaleWithResolution) {
  const auto picture = MakeSamplePicture8(200, 150);
  Segmenter8 first(3, 100, picture->GetRect()), second(3, 100, picture->GetRect());
  first.Train(*picture, 8, 0.0, 99, nullptr, nullptr);
  second.Train(*picture, 8, 0.0, 99, nullptr, nullptr);
  EXPECT_EQ(Centres(first.centres), Centres(second.centres));
  second.Train(*picture, 8, 0.0, 100, nullptr, nullptr);
  EXPECT_NE(Centres(first.centres), Centres(second.centres));

  // The same scene at full and half size, each pixel's colour naming its
  // place in the scene; no pass, so the centres are the samples.
  const Rect sampleRect(0, 0, 200, 150);
  Image8 full(PixelFormat::RGB(), Rect(0, 0, 200, 150)), half(PixelFormat::RGB(), Rect(0, 0, 100, 75));
  Fill(full, [](int x, int y) { return std::vector<int>{x, y, 128}; });
  Fill(half, [](int x, int y) { return std::vector<int>{2 * x, 2 * y, 128}; });
  Segmenter8 atFull(0, 100, sampleRect), atHalf(0, 100, sampleRect);
  atFull.Train(full, 12, 0.0, 5, nullptr, nullptr);
  atHalf.Train(half, 12, 0.0, 5, nullptr, nullptr);
  const std::map<Lab, Point> fullAt = PositionsByColour(full), halfAt = PositionsByColour(half);
  for (size_t i = 0; i < 12; ++i) {
    const Point f = fullAt.at(CentreOf(atFull.centres[i])), h = halfAt.at(CentreOf(atHalf.centres[i]));
    EXPECT_NEAR(2 * h.x, f.x, 1) << i;
    EXPECT_NEAR(2 * h.y, f.y, 1) << i;
  }
}

TEST(SegmenterTest, TransparentTrainingKeepsSamplesAndSegmentTakesTheNearest) {
  Image8 transparent(PixelFormat::RGBA(), Rect(0, 0, 30, 30));
  Fill(transparent, [](int x, int y) { return std::vector<int>{x * 8, y * 8, (x * y) % 256, 0}; });
  Segmenter8 trained(3, 100, transparent.GetRect()), sampled(0, 100, transparent.GetRect());
  trained.Train(transparent, 6, 0.0, 42, nullptr, nullptr);
  sampled.Train(transparent, 6, 0.0, 42, nullptr, nullptr);
  const std::vector<Lab> centres = Centres(trained.centres);
  EXPECT_EQ(centres, Centres(sampled.centres));

  const auto tile = MakeSamplePicture8(40, 30);
  const SingleChannelImage<unsigned char> labels = trained.Label(*tile, nullptr);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x)
      ASSERT_EQ(labels.At(x, y), NearestByHand(LabOf8(tile->PixelAddress(x, y)), centres)) << x << "," << y;
}

// A 16-bit tile is labelled on its 8-bit reduction; alpha placed first
// moves the colour samples, and alpha 0 gives label 0.
TEST(SegmenterTest, LabelsComeFromTheColourSamplesReducedTo8Bits) {
  const auto training = MakeSamplePicture8(60, 40);
  Segmenter8 eight(3, 100, training->GetRect());
  eight.Train(*training, 8, 0.0, 5, nullptr, nullptr);
  Segmenter16 sixteen(3, 100, training->GetRect());
  sixteen.centres = eight.centres;

  const auto deep = MakeSamplePicture16(60, 40);
  const SingleChannelImage<unsigned char> expected = eight.Label(*training, nullptr);
  const SingleChannelImage<unsigned char> fromDeep = sixteen.Label(*deep, nullptr);
  Image8 alphaFirst(PixelFormat(kColorModelRGB, 3, true, 1, 0), training->GetRect());
  Fill(alphaFirst, [&](int x, int y) {
    const unsigned char* p = training->PixelAddress(x, y);
    return std::vector<int>{x % 5 == 0 ? 0 : 255, p[0], p[1], p[2]};
  });
  const SingleChannelImage<unsigned char> fromAlphaFirst = eight.Label(alphaFirst, nullptr);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      ASSERT_EQ(fromDeep.At(x, y), expected.At(x, y)) << x << "," << y;
      ASSERT_EQ(fromAlphaFirst.At(x, y), x % 5 == 0 ? 0 : expected.At(x, y)) << x << "," << y;
    }
}

TEST(SegmenterTest, EqualCentresGiveEveryPixelTheLowerIndex) {
  Image8 uniform(PixelFormat::RGB(), Rect(0, 0, 20, 20));
  Fill(uniform, [](int, int) { return std::vector<int>{90, 140, 200}; });
  Segmenter8 segmenter(3, 100, uniform.GetRect());
  segmenter.Train(uniform, 4, 0.0, 3, nullptr, nullptr);
  const Lab colour = LabOf8(uniform.PixelAddress(0, 0));
  for (int i = 1; i < 4; ++i) EXPECT_EQ(CentreOf(segmenter.centres[size_t(i)]), colour) << i;
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(segmenter.centres[0][c], colour[size_t(c)], 1e-3);

  // Equal centres win nothing even for colours far from them.
  segmenter.centres[0] = segmenter.centres[1];
  const auto tile = MakeSamplePicture8(24, 16);
  const SingleChannelImage<unsigned char> labels = segmenter.Label(*tile, nullptr);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) ASSERT_EQ(labels.At(x, y), 0) << x << "," << y;
}

TEST(SegmenterTest, CleanUpReplacesStrayLabelsInsideTheOuterRing) {
  struct Case {
    const char* name;
    std::vector<std::string> before, after;
  } cases[] = {
      {"lone label in a uniform region",
       {"11111", "11111", "11211", "11111", "11111"},
       {"11111", "11111", "11111", "11111", "11111"}},
      {"labels on the outer ring stay",
       {"21112", "11111", "31111", "11111", "21312"},
       {"21112", "11111", "31111", "11111", "21312"}},
      {"three like neighbours keep a label",
       {"11111", "12211", "12211", "11111", "11111"},
       {"11111", "12211", "12211", "11111", "11111"}},
      // (2,2) takes its last differing neighbour, down-right; (3,3) then sees
      // the cleaned 2 above-left and still takes its own last, another 1.
      {"last differing neighbour wins, in place",
       {"11111", "11111", "11011", "11121", "11111"},
       {"11111", "11111", "11211", "11111", "11111"}},
      {"one-pixel line",
       {"11311", "11311", "11311", "11311", "11311"},
       {"11311", "11111", "11111", "11111", "11311"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SingleChannelImage<unsigned char> labels(Rect(10, 20, 15, 25));
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x)
        labels.At(10 + x, 20 + y) = static_cast<unsigned char>(c.before[size_t(y)][size_t(x)] - '0');
    Segmenter8::CleanUpLabels(labels, nullptr);
    std::vector<std::string> after(5, std::string(5, ' '));
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x) after[size_t(y)][size_t(x)] = char('0' + labels.At(10 + x, 20 + y));
    EXPECT_EQ(after, c.after);
  }
}

// Two flat halves and hand-set centres: each half takes its centre's
// lightness and keeps its hue; alpha is never written.
TEST(SegmenterTest, SegmentGivesEachRegionItsCentreLightness) {
  Image8 tile(PixelFormat::RGBA(), Rect(0, 0, 16, 8));
  Fill(tile, [](int x, int) {
    return x < 8 ? std::vector<int>{150, 40, 30, 200} : std::vector<int>{60, 120, 220, 90};
  });
  Segmenter8 segmenter(3, 100, tile.GetRect());
  const PixelFormat labFormat(kColorModelLab, 3, false, 1, 1);
  const Lab red = LabOf8(tile.PixelAddress(0, 0)), blue = LabOf8(tile.PixelAddress(15, 0));
  for (float lightness : {30.0f, 60.0f}) {
    Pixel<float> centre(labFormat);
    centre[0] = lightness;
    centre[1] = lightness < 50 ? red[1] : blue[1];
    centre[2] = lightness < 50 ? red[2] : blue[2];
    segmenter.centres.push_back(centre);
  }
  RecordingSink sink;
  EXPECT_EQ(segmenter.Segment(tile, nullptr, &sink), KWResult::kDone);

  for (int y = 0; y < 8; ++y)
    for (int x : {0, 3, 12, 15}) {
      const unsigned char* p = tile.PixelAddress(x, y);
      const Lab was = x < 8 ? red : blue, now = LabOf8(p);
      EXPECT_NEAR(now[0], x < 8 ? 30.0 : 60.0, 1.0) << x;
      EXPECT_NEAR(std::atan2(now[2], now[1]), std::atan2(was[2], was[1]), 0.05) << x;
      EXPECT_EQ(p[3], x < 8 ? 200 : 90);
    }

  ASSERT_FALSE(sink.reports.empty());
  EXPECT_GE(sink.reports.front(), 0.7);
  for (size_t i = 1; i < sink.reports.size(); ++i) EXPECT_GE(sink.reports[i], sink.reports[i - 1]);
  EXPECT_DOUBLE_EQ(sink.reports.back(), 1.0);
}

// A small saturated patch in a neutral surround joins the surround's
// cluster: it takes that lightness and keeps its own chroma, so only the
// lightness of a small area is averaged away, never its colour.
TEST(SegmenterTest, SmallSaturatedPatchKeepsItsChroma) {
  struct Case {
    const char* name;
    std::vector<int> patch;
    float lightness;
  } cases[] = {
      {"red into a lighter grey", {200, 60, 30}, 58.0f},
      {"red into a darker grey", {200, 60, 30}, 42.0f},
      {"green", {60, 150, 60}, 60.0f},
      {"blue", {40, 80, 200}, 45.0f},
      {"yellow", {220, 190, 40}, 72.0f},
  };
  const PixelFormat labFormat(kColorModelLab, 3, false, 1, 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Image8 tile(PixelFormat::RGB(), Rect(0, 0, 24, 24));
    Fill(tile, [&](int x, int y) {
      return x >= 9 && x < 15 && y >= 9 && y < 15 ? c.patch : std::vector<int>{140, 140, 140};
    });
    const Lab was = LabOf8(tile.PixelAddress(12, 12));
    Segmenter8 segmenter(3, 100, tile.GetRect());
    for (float lightness : {c.lightness, 5.0f}) {
      Pixel<float> centre(labFormat);
      centre[0] = lightness;
      centre[1] = centre[2] = 0.0f;
      segmenter.centres.push_back(centre);
    }
    segmenter.Segment(tile, nullptr, nullptr);
    for (int y = 10; y < 14; ++y)
      for (int x = 10; x < 14; ++x) {
        const Lab now = LabOf8(tile.PixelAddress(x, y));
        EXPECT_NEAR(now[0], c.lightness, 0.8) << x << "," << y;
        EXPECT_NEAR(now[1], was[1], 1.0) << x << "," << y;
        EXPECT_NEAR(now[2], was[2], 1.0) << x << "," << y;
      }
  }
}

TEST(SegmenterTest, PixelsBelowTheBlackLevelTurnDark) {
  Image8 training(PixelFormat::RGB(), Rect(0, 0, 4, 4));
  Fill(training, [](int, int) { return std::vector<int>{128, 128, 128}; });
  Image8 tile(PixelFormat::RGB(), Rect(0, 0, 8, 4));
  Fill(tile, [](int x, int) { return x < 4 ? std::vector<int>{24, 24, 24} : std::vector<int>{26, 26, 26}; });
  Segmenter8 segmenter(3, 100, training.GetRect());
  segmenter.Train(training, 3, 0.1, 1, nullptr, nullptr);  // black level 25
  segmenter.Segment(tile, nullptr, nullptr);
  for (int y = 0; y < 4; ++y) {
    EXPECT_LT(LabOf8(tile.PixelAddress(1, y))[0], 1.0f);
    EXPECT_NEAR(LabOf8(tile.PixelAddress(6, y))[0], LabOf8(training.PixelAddress(0, 0))[0], 1.0);
  }
}

// Black level 127 against the grey level each colour model gives.
TEST(SegmenterTest, GreyLevelFollowsTheColourModel) {
  Image8 training(PixelFormat::RGB(), Rect(0, 0, 4, 4));
  Fill(training, [](int, int) { return std::vector<int>{128, 128, 128}; });
  Segmenter8 segmenter(3, 100, training.GetRect());
  segmenter.Train(training, 3, 0.5, 1, nullptr, nullptr);
  ASSERT_EQ(segmenter.blackLevel, 127);
  struct Case {
    const char* name;
    int model;
    std::vector<int> pixel;
    bool dark;
  } cases[] = {
      {"RGB at the level", kColorModelRGB, {127, 127, 127}, false},
      {"RGB below", kColorModelRGB, {126, 126, 126}, true},
      {"HSB reads brightness", kColorModelHSB, {20, 20, 127}, false},
      {"HSB below", kColorModelHSB, {200, 200, 126}, true},
      {"Lab reads L", kColorModelLab, {127, 20, 20}, false},
      {"Lab below", kColorModelLab, {126, 200, 200}, true},
      {"CMYK scales by K", kColorModelCMYK, {255, 255, 255, 127}, false},
      {"CMYK below", kColorModelCMYK, {255, 255, 255, 126}, true},
      {"other models are black", kColorModelNone, {255, 255, 255}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int channels = int(c.pixel.size());
    Image8 tile(PixelFormat(c.model, channels, false, 1, 1), Rect(0, 0, 3, 3));
    Fill(tile, [&](int, int) { return c.pixel; });
    segmenter.Segment(tile, nullptr, nullptr);
    const float lightness = LabOf8(tile.PixelAddress(1, 1))[0];
    if (c.dark) {
      EXPECT_LT(lightness, 10.0f);
    } else {
      EXPECT_GT(lightness, 40.0f);
    }
  }
}

TEST(SegmenterTest, SixteenBitTileKeepsItsFineHueAndChroma) {
  Image8 training(PixelFormat::RGB(), Rect(0, 0, 4, 4));
  Fill(training, [](int, int) { return std::vector<int>{156, 141, 117}; });
  // Red climbs by one 16-bit step a column: all of it inside one 8-bit step.
  Image16 tile(PixelFormat::RGB(), Rect(0, 0, 40, 4));
  Fill(tile, [](int x, int) { return std::vector<int>{20000 + x, 18000, 15000}; });
  Segmenter16 segmenter(3, 100, training.GetRect());
  segmenter.Train(training, 3, 0.0, 1, nullptr, nullptr);
  Image16 before(tile.format, tile.GetRect());
  before.CopyFrom(tile);
  segmenter.Segment(tile, nullptr, nullptr);

  int distinct = 0;
  for (int x = 0; x < 40; ++x) {
    const Lab was = LabOf16(before.PixelAddress(x, 1)), now = LabOf16(tile.PixelAddress(x, 1));
    EXPECT_NEAR(now[1], was[1], 0.02) << x;
    EXPECT_NEAR(now[2], was[2], 0.02) << x;
    if (x > 0) distinct += tile.PixelAddress(x, 1)[0] != tile.PixelAddress(x - 1, 1)[0];
  }
  EXPECT_GT(distinct, 20);
}

TEST(SegmenterTest, ParallelSegmentsMatchSequentialOnes) {
  const auto training = MakeSamplePicture8(160, 120);
  const auto picture = MakeSamplePicture16(160, 120);
  Segmenter16 segmenter(3, 100, training->GetRect());
  segmenter.Train(*training, 8, 0.1, 11, nullptr, nullptr);
  const std::vector<Rect> pieces = picture->GetRect().SplitIntoTiles(40);
  auto cut = [&] {
    std::vector<std::unique_ptr<Image16>> tiles;
    for (const Rect& r : pieces) {
      tiles.push_back(std::make_unique<Image16>(picture->format, r));
      tiles.back()->CopyFrom(*picture);
    }
    return tiles;
  };
  auto sequential = cut(), parallel = cut();
  for (auto& t : sequential) segmenter.Segment(*t, nullptr, nullptr);
  std::vector<std::thread> threads;
  for (auto& t : parallel)
    threads.emplace_back([&segmenter, &t] { segmenter.Segment(*t, nullptr, nullptr); });
  for (auto& thread : threads) thread.join();
  for (size_t i = 0; i < pieces.size(); ++i)
    for (int y = pieces[i].top; y < pieces[i].bottom; ++y)
      ASSERT_EQ(0, std::memcmp(sequential[i]->PixelAddress(pieces[i].left, y),
                               parallel[i]->PixelAddress(pieces[i].left, y),
                               size_t(pieces[i].Width()) * 3 * sizeof(unsigned short)));
}

TEST(SegmenterTest, TrainPollsEveryRowAndReportsIntoItsRange) {
  const auto picture = MakeSamplePicture8(30, 20);
  Segmenter8 segmenter(1, 100, picture->GetRect());
  AbortAtCall counting(0);
  RecordingSink sink;
  segmenter.Train(*picture, 4, 0.0, 8, &counting, &sink);
  EXPECT_EQ(counting.calls, 20 + 1 + 20);  // conversion rows, the pass, its rows
  ASSERT_EQ(sink.reports.size(), 21u);
  EXPECT_DOUBLE_EQ(sink.reports[19], 0.3);
  EXPECT_DOUBLE_EQ(sink.reports[20], 0.3);
  for (size_t i = 0; i < sink.reports.size(); ++i) {
    EXPECT_GT(sink.reports[i], 0.2);
    if (i > 0) {
      EXPECT_GE(sink.reports[i], sink.reports[i - 1]);
    }
  }

  // Stopped at the first poll of the pass: parameters stored, centres the samples.
  Segmenter8 sampled(0, 100, picture->GetRect()), aborted(3, 100, picture->GetRect());
  sampled.Train(*picture, 5, 0.0, 8, nullptr, nullptr);
  AbortAtCall stop(21);
  EXPECT_THROW(aborted.Train(*picture, 5, 0.4, 8, &stop, nullptr), RenderAbortException);
  EXPECT_EQ(aborted.clusterCount, 5);
  EXPECT_EQ(aborted.seed, 8);
  EXPECT_EQ(aborted.blackLevel, 102);
  EXPECT_EQ(Centres(aborted.centres), Centres(sampled.centres));
}

// The labels start at 0, so a picture whose pixels all go to cluster 0
// changes nothing in its first pass and gets no second one.
TEST(SegmenterTest, FirstPassCountsChangesFromZeroLabels) {
  Image8 uniform(PixelFormat::RGB(), Rect(0, 0, 15, 10));
  Fill(uniform, [](int, int) { return std::vector<int>{200, 30, 90}; });
  Segmenter8 segmenter(3, 100, uniform.GetRect());
  AbortAtCall counting(0);
  segmenter.Train(uniform, 3, 0.0, 2, &counting, nullptr);
  EXPECT_EQ(counting.calls, 10 + 1 + 10);
}

TEST(SegmenterTest, AbortedSegmentLeavesByException) {
  const auto training = MakeSamplePicture8(30, 20);
  Segmenter8 segmenter(3, 100, training->GetRect());
  segmenter.Train(*training, 4, 0.0, 8, nullptr, nullptr);
  auto tile = MakeSamplePicture8(30, 20);
  AbortAtCall stop(1);
  EXPECT_THROW(segmenter.Segment(*tile, &stop, nullptr), RenderAbortException);
  const auto untouched = MakeSamplePicture8(30, 20);
  for (int y = 0; y < 20; ++y)
    ASSERT_EQ(0, std::memcmp(tile->PixelAddress(0, y), untouched->PixelAddress(0, y), 90));
}

TEST(SegmenterTest, HostileInputsEndCleanly) {
  const auto picture = MakeSamplePicture8(20, 10);
  const Rect empty(5, 5, 5, 9);
  Image8 emptyImage(PixelFormat::RGB(), empty);
  Segmenter8 segmenter(3, 100, picture->GetRect());
  EXPECT_EQ(segmenter.Train(emptyImage, 8, 0.0, 1, nullptr, nullptr), KWResult::kDone);
  EXPECT_TRUE(segmenter.centres.empty());
  auto tile = MakeSamplePicture8(20, 10);
  EXPECT_EQ(segmenter.Segment(*tile, nullptr, nullptr), KWResult::kDone);  // no centres: left alone
  EXPECT_EQ(0, std::memcmp(tile->PixelAddress(0, 3), picture->PixelAddress(0, 3), 60));

  segmenter.Train(*picture, INT_MAX, 0.0, 1, nullptr, nullptr);
  EXPECT_EQ(segmenter.centres.size(), 256u);
  RecordingSink sink;
  EXPECT_EQ(segmenter.Segment(emptyImage, nullptr, &sink), KWResult::kDone);
  EXPECT_TRUE(sink.reports.empty());

  // Sample rectangles that are empty, or far wider than int arithmetic allows.
  for (const Rect& sampleRect :
       {Rect(), Rect(INT_MIN, INT_MIN, INT_MAX, INT_MAX), Rect(2000000000, 0, 2000000001, 1)}) {
    Segmenter16 deep(3, 100, sampleRect);
    EXPECT_EQ(deep.Train(*picture, 12, 0.0, 1, nullptr, nullptr), KWResult::kDone);
    EXPECT_EQ(deep.centres.size(), 12u);
  }
}

// The clean-up reads only the labels as they were, so a piece of the label
// image cleans up as the whole does one pixel inside its edge; read in place,
// changes rode on across the noise and the pieces of a render differed.
TEST(SegmenterTest, APieceOfTheLabelsCleansUpAsTheWholeDoes) {
  SingleChannelImage<unsigned char> whole(Rect(0, 0, 200, 150));
  RandomGenerator random(3);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) whole.At(x, y) = (unsigned char)random.NextInt(3);
  const Rect piece(37, 21, 161, 118);
  SingleChannelImage<unsigned char> cut(piece);
  for (int y = piece.top; y < piece.bottom; ++y)
    for (int x = piece.left; x < piece.right; ++x) cut.At(x, y) = whole.At(x, y);
  Segmenter8::CleanUpLabels(whole, nullptr);
  Segmenter8::CleanUpLabels(cut, nullptr);
  const Rect inside = piece.Inflated(-1);
  int differing = 0;
  for (int y = inside.top; y < inside.bottom; ++y)
    for (int x = inside.left; x < inside.right; ++x) differing += cut.At(x, y) != whole.At(x, y);
  EXPECT_EQ(differing, 0);

  // A lone pixel takes its neighbours' label; one with three alike stays.
  SingleChannelImage<unsigned char> dot(Rect(0, 0, 3, 3));
  dot.Fill(1, dot.GetRect());
  dot.At(1, 1) = 2;
  Segmenter8::CleanUpLabels(dot, nullptr);
  EXPECT_EQ(dot.At(1, 1), 1);
  SingleChannelImage<unsigned char> corner(Rect(0, 0, 3, 3));
  corner.Fill(1, corner.GetRect());
  corner.At(1, 1) = corner.At(0, 0) = corner.At(1, 0) = corner.At(0, 1) = 2;
  Segmenter8::CleanUpLabels(corner, nullptr);
  EXPECT_EQ(corner.At(1, 1), 2);
}

// k-means of a picture in one walk, as the training defines it: the centres
// drawn as Train draws them, then passes while more labels than the threshold
// change; squared float distances, the lower index on ties; the sums in
// double over four column sets, each in row order, added set by set.
std::vector<Lab> CentresInOneWalk(const Image8& image, int clusterCount, int passes, int threshold, int seed) {
  const Rect& r = image.GetRect();
  std::vector<Lab> lab;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) lab.push_back(LabOf8(image.PixelAddress(x, y)));
  RandomGenerator random(seed);
  std::vector<Lab> centres;
  for (int i = 0; i < clusterCount; ++i) {
    const double u = random.NextDouble(r.left, r.right), v = random.NextDouble(r.top, r.bottom);
    const int x = int(std::trunc(u - r.left)) + r.left, y = int(std::trunc(v - r.top)) + r.top;
    centres.push_back(lab[size_t(y - r.top) * size_t(r.Width()) + size_t(x - r.left)]);
  }
  std::vector<int> labels(lab.size(), 0);
  int64_t changed = r.Area();
  for (int k = 0; k < passes && changed > threshold; ++k) {
    std::vector<std::array<double, 4>> sums(size_t(4 * clusterCount), {0, 0, 0, 0});
    changed = 0;
    for (size_t p = 0; p < lab.size(); ++p) {
      int best = 0;
      float bestDistance = 1e16f;
      for (int j = 0; j < clusterCount; ++j) {
        const float dl = lab[p][0] - centres[size_t(j)][0], da = lab[p][1] - centres[size_t(j)][1],
                    db = lab[p][2] - centres[size_t(j)][2];
        const float d = dl * dl + da * da + db * db;
        if (d < bestDistance) {
          bestDistance = d;
          best = j;
        }
      }
      changed += labels[p] != best;
      labels[p] = best;
      std::array<double, 4>& sum = sums[size_t(int(p % size_t(r.Width())) % 4 * clusterCount + best)];
      for (int c = 0; c < 3; ++c) sum[size_t(c)] += lab[p][size_t(c)];
      sum[3] += 1;
    }
    for (int j = 0; j < clusterCount; ++j) {
      std::array<double, 4> total = {0, 0, 0, 0};
      for (int set = 0; set < 4; ++set)
        for (int c = 0; c < 4; ++c) total[size_t(c)] += sums[size_t(set * clusterCount + j)][size_t(c)];
      if (total[3] == 0) continue;
      for (int c = 0; c < 3; ++c) centres[size_t(j)][size_t(c)] = float(total[size_t(c)] / total[3]);
    }
  }
  return centres;
}

// A picture of a million pixels trains in many row bands on the pool; its
// centres are those of one walk to the last bit. Six flat colours far apart
// in Lab, with noise, so that the labels are clear and the sums' rounding is
// what the comparison tests.
TEST(SegmenterTest, TrainingInBandsGivesTheCentresOfOneWalk) {
  Image8 picture(PixelFormat::RGB(), Rect(0, 0, 1200, 900));
  const std::vector<std::vector<int>> colours = {{200, 40, 40}, {40, 180, 60},  {50, 60, 200},
                                                 {220, 210, 60}, {128, 128, 128}, {20, 20, 30}};
  RandomGenerator noise(17);
  Fill(picture, [&](int x, int y) {
    std::vector<int> c = colours[size_t((x / 200 + 3 * (y / 300)) % 6)];
    for (int& v : c) v += noise.NextInt(17) - 8;
    return c;
  });
  for (const int seed : {3, 12}) {
    Segmenter8 segmenter(3, 100, picture.GetRect());
    ASSERT_EQ(segmenter.Train(picture, 6, 0.0, seed, nullptr, nullptr), KWResult::kDone);
    EXPECT_EQ(Centres(segmenter.centres), CentresInOneWalk(picture, 6, 3, 100, seed)) << seed;
  }
}

}  // namespace
