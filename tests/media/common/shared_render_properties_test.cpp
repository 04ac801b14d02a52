// The render properties every medium shares, run once over the ten media's
// rows (shared_render_properties.h): repeatable renders on any pool size, no
// seams between cuts, 16 bits that follow 8 bits, and hostile values that end
// in a code. What only one medium does stays in that medium's render test.
#include "media/common/shared_render_properties.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "media/common/media_test_helpers.h"
#include "render/render_driver.h"

namespace media_test {
namespace {

// The name does two jobs: it keys the cache in RowOf and becomes part of the test name. It must
// therefore be unique and hold only letters, digits and underscores, as GoogleTest requires.
struct MediumSource {
  const char* name;
  MediumRenderRow (*make)();
};

// The table holds function pointers, not rows, because test registration reads it before main has
// registered the media.
const MediumSource kMedia[] = {
    {"paint", &PaintRenderRow},
    {"impasto", &ImpastoRenderRow},
    {"pastel", &PastelRenderRow},
    {"sketch", &SketchRenderRow},
    {"ink", &InkRenderRow},
    {"colorpencil", &ColorPencilRenderRow},
    {"comics", &ComicsRenderRow},
    {"watercolor", &WatercolorRenderRow},
    {"pointillism", &PointillismRenderRow},
    {"stylize", &StylizeRenderRow},
};

// Built on first use: the rows read the schema's defaults, which exist only
// once main has registered the media.
const MediumRenderRow& RowOf(const MediumSource& medium) {
  // References into a std::map survive later insertions, so a row handed out earlier stays valid
  // while other media's rows are added.
  static std::map<std::string, MediumRenderRow> rows;
  auto found = rows.find(medium.name);
  if (found == rows.end()) found = rows.emplace(medium.name, medium.make()).first;
  return found->second;
}

// The largest sample a finished render may hold. Full scale at 16 bits is 32768, not 65535, so an
// unsigned short can exceed it.
template <typename T>
constexpr int kFull = sizeof(T) == 1 ? 255 : 32768;

// Scans every channel over the half-open rectangle; an empty image gives 0.
template <typename T>
int LargestSample(const Image<T>& image) {
  int largest = 0;
  const Rect& r = image.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      for (int c = 0; c < image.format.totalChannels; ++c) largest = std::max(largest, int(image.PixelAddress(x, y)[c]));
  return largest;
}

// Renders each case twice on one driver and once on a new one, so state left over from an earlier
// render would show as a difference. It then repeats the case cut into pieces for each thread
// count.
template <typename T>
void ExpectRepeatable(const RepeatProperty& property) {
  const auto picture = Picture<T>(property.picture.width, property.picture.height);
  for (const NamedParameters& c : property.cases) {
    SCOPED_TRACE(c.name);
    RenderDriver driver, fresh;
    const auto first = Rendered(driver, c.params, *picture);
    ASSERT_TRUE(first);
    // Without this check, a render that merely copied its input would pass every comparison below.
    EXPECT_FALSE(SameBytes(*first, *picture)) << "the medium paints";
    EXPECT_TRUE(SameBytes(*Rendered(driver, c.params, *picture), *first));
    EXPECT_TRUE(SameBytes(*Rendered(fresh, c.params, *picture), *first));

    // The first thread count's output becomes the reference for the others, so a list of one
    // compares nothing. It is not compared with the render above, which was made without these
    // options.
    std::shared_ptr<Image<T>> reference;
    for (const int threads : property.threadCounts) {
      RenderOptions options;
      options.pieces = property.pieces;
      options.threads = threads;
      RenderDriver own;
      // Both operands are lvalues, so the conditional picks a driver by reference and copies none.
      const auto out = Rendered(property.freshDriverPerThreadCount ? own : driver, c.params, *picture, options);
      if (!reference)
        reference = out;
      else
        EXPECT_TRUE(SameBytes(*out, *reference)) << threads << " threads";
    }
  }
}

// Compares each cut byte for byte with the same case rendered in one piece.
template <typename T>
void ExpectNoSeams(const SeamProperty& property, bool canvas = false) {
  const auto picture = Picture<T>(property.picture.width, property.picture.height);
  for (const NamedParameters& c : property.cases) {
    SCOPED_TRACE(c.name);
    RenderDriver driver;
    RenderOptions whole;
    whole.disableCanvas = !canvas;
    whole.pieces = 1;
    const auto reference = Rendered(driver, c.params, *picture, whole);
    ASSERT_TRUE(reference);
    for (const Cut& cut : property.cuts) {
      // Starting from the reference's options keeps the canvas setting equal, so only the cut
      // differs.
      RenderOptions options = whole;
      options.pieces = cut.pieces;
      options.blockSide = cut.blockSide;
      RenderDriver own;
      EXPECT_TRUE(SameBytes(*Rendered(property.freshDriverPerCut ? own : driver, c.params, *picture, options),
                            *reference))
          << cut.pieces << " pieces, blocks of " << cut.blockSide;
    }
  }
}

// Renders the same case at both depths, each on its own driver, then bounds the mean difference
// and the share of samples within each tolerance.
void ExpectDepthsAgree(const DepthCase& c) {
  SCOPED_TRACE(c.parameters.name);
  RenderDriver eightBits, sixteenBits;
  const auto eight = Rendered(eightBits, c.parameters.params, *Picture<unsigned char>());
  const auto sixteen = Rendered(sixteenBits, c.parameters.params, *Picture<unsigned short>());
  ASSERT_TRUE(eight && sixteen);
  // GoogleTest keeps only the last value recorded under a key, so named cases need their own
  // prefix: a case "soft" records "soft.MeanAbsoluteDifference", an unnamed one plain
  // "MeanAbsoluteDifference".
  const std::string prefix = c.parameters.name.empty() ? std::string() : c.parameters.name + ".";
  const double mean = CompareDepths(*eight, *sixteen, 0).meanAbsoluteDifference;
  testing::Test::RecordProperty(prefix + "MeanAbsoluteDifference", std::to_string(mean));
  EXPECT_LE(mean, c.maxMean);
  for (const DepthBound& bound : c.shares) {
    const double share = CompareDepths(*eight, *sixteen, bound.tolerance).shareWithinTolerance;
    // Recorded before the check, so the measured share reaches the report whether or not the bound
    // holds.
    testing::Test::RecordProperty(prefix + "ShareWithin" + std::to_string(bound.tolerance), std::to_string(share));
    EXPECT_GE(share, bound.minShare) << "within " << bound.tolerance;
  }
}

// Each case must end in one of its own accepted codes; 0 passes only if the case lists it.
template <typename T>
void ExpectHostileValuesEndInACode(const HostileProperty& property) {
  const auto picture = Picture<T>(property.picture.width, property.picture.height);
  // Unless the property asks for fresh drivers, the cases run in order on this one, so each also
  // tests the driver as the previous case left it.
  RenderDriver shared;
  for (const HostileCase& c : property.cases) {
    RenderDriver own;
    const RenderOutcome<T> outcome = (property.freshDriverPerCase ? own : shared).Render(c.params, *picture);
    const int code = int(outcome.result);
    EXPECT_NE(std::find(c.acceptedCodes.begin(), c.acceptedCodes.end(), code), c.acceptedCodes.end())
        << c.name << " gave " << code;
    // The output is read only after code 0; for other codes it is left untouched.
    if (code == 0) {
      EXPECT_LE(LargestSample(*outcome.output), kFull<T>) << c.name;
    }
  }
}

// Medium and depth (8 or 16 bits).
class SharedRenderPropertiesTest : public testing::TestWithParam<std::tuple<MediumSource, int>> {
 protected:
  const MediumRenderRow& Row() const { return RowOf(std::get<0>(GetParam())); }
  bool EightBits() const { return std::get<1>(GetParam()) == 8; }
};

TEST_P(SharedRenderPropertiesTest, RendersRepeatOnAnyPoolSize) {
  if (EightBits())
    ExpectRepeatable<unsigned char>(Row().repeat);
  else
    ExpectRepeatable<unsigned short>(Row().repeat);
}

TEST_P(SharedRenderPropertiesTest, CutsLeaveNoSeamsWithTheCanvasOff) {
  if (EightBits())
    ExpectNoSeams<unsigned char>(Row().seams);
  else
    ExpectNoSeams<unsigned short>(Row().seams);
}

TEST_P(SharedRenderPropertiesTest, CutsLeaveNoSeamsWithTheCanvasOn) {
  if (EightBits())
    ExpectNoSeams<unsigned char>(Row().seams, true);
  else
    ExpectNoSeams<unsigned short>(Row().seams, true);
}

TEST_P(SharedRenderPropertiesTest, HostileValuesEndInACode) {
  if (EightBits())
    ExpectHostileValuesEndInACode<unsigned char>(Row().hostile);
  else
    ExpectHostileValuesEndInACode<unsigned short>(Row().hostile);
}

// Ten media at two depths make 20 parameter sets, so the four tests above run 80 times.
INSTANTIATE_TEST_SUITE_P(Media, SharedRenderPropertiesTest,
                         testing::Combine(testing::ValuesIn(kMedia), testing::Values(8, 16)),
                         [](const testing::TestParamInfo<SharedRenderPropertiesTest::ParamType>& info) {
                           // Gives names such as "ink_8bit".
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::to_string(std::get<1>(info.param)) + "bit";
                         });

// Parameterised by medium alone, since each test renders both depths itself.
class SharedDepthPropertiesTest : public testing::TestWithParam<MediumSource> {};

TEST_P(SharedDepthPropertiesTest, SixteenBitsReducedDifferOnlyByTheTruncatingSteps) {
  // A failed ASSERT in the helper leaves only that call, so the remaining cases still run.
  for (const DepthCase& c : RowOf(GetParam()).depths) ExpectDepthsAgree(c);
}

INSTANTIATE_TEST_SUITE_P(Media, SharedDepthPropertiesTest, testing::ValuesIn(kMedia),
                         [](const testing::TestParamInfo<MediumSource>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace media_test
