/*
 * Checks that a medium code selects the right pipeline data and stages, and that the working image
 * and the selection mask land on the right pixels. The first tests call BuildStages and Prepare
 * directly on a filter's pipelines. The plug-in tests run RenderFullResolution against fake hosts
 * whose pixels are computed from their position, then look into the pipeline data the render
 * leaves behind. The host selection hook, the test media hooks and the tile sizing are global, so
 * a test that sets them puts them back before its assertions can return early.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <set>
#include <typeinfo>

#include "filter/daubery_filter.h"
#include "host/fake_host_adapter.h"
#include "media/colorpencil/color_pencil_traits.h"
#include "media/comics/comics_traits.h"
#include "media/impasto/impasto_traits.h"
#include "media/ink/ink_traits.h"
#include "media/paint/paint_traits.h"
#include "media/pastel/pastel_traits.h"
#include "media/pointillism/pointillism_traits.h"
#include "media/sketch/sketch_traits.h"
#include "media/stylize/stylize_traits.h"
#include "media/watercolor/watercolor_traits.h"
#include "params/four_char_code.h"
#include "render/pipeline/full_resolution_render.h"
#include "render/render_test_support.h"
#include "render/stages/stage_family.h"
#include "render/test_media.h"

namespace {

using namespace Code;

// The registration's row of each code: its own pipeline data class and the
// three shared stage kinds.
template <typename T>
struct Row {
  int code;
  // A reference is enough, because type_info objects live until the program ends.
  const std::type_info& data;
};

template <typename T>
std::vector<Row<T>> Rows() {
  return {
      {FiOP, typeid(PaintPipelineData<T>)},       {FiIM, typeid(ImpastoPipelineData<T>)},
      {FiPA, typeid(PastelPipelineData<T>)},      {FiPS, typeid(PencilSketchPipelineData<T>)},
      {FiIN, typeid(InkPipelineData<T>)},         {FiCP, typeid(ColorPencilPipelineData<T>)},
      {FiCO, typeid(ComicsPipelineData<T>)},      {FiWA, typeid(WatercolorPipelineData<T>)},
      {FiPO, typeid(PointillismPipelineData<T>)}, {FiST, typeid(StylizePipelineData<T>)},
  };
}

template <typename T>
void ExpectRows(RenderPipeline<T>& base) {
  auto& pipeline = static_cast<DauberyRenderPipeline<T>&>(base);
  for (const Row<T>& row : Rows<T>()) {
    ParameterMap params;
    params.insert(FiMO, row.code);
    // The same pipeline is rebuilt for one code after another, so a row also shows that nothing of
    // the previous medium stays behind.
    pipeline.BuildStages(params);
    const StageList<T> stages = pipeline.GetStages();
    ASSERT_EQ(stages.size(), 3u);
    EXPECT_TRUE(dynamic_cast<SetupRenderStage<T>*>(stages[0].get())) << row.code;
    EXPECT_TRUE(dynamic_cast<MaskingStage<T>*>(stages[1].get())) << row.code;
    EXPECT_TRUE(dynamic_cast<TileRenderStage<T>*>(stages[2].get())) << row.code;
    // typeid on the dereferenced pointer compares the exact dynamic class; a dynamic_cast would
    // also accept a class derived from the expected one.
    EXPECT_EQ(typeid(*pipeline.PipelineData()), row.data) << row.code;
    for (const auto& stage : stages) EXPECT_EQ(stage->pipeline, &pipeline);
  }
}

TEST(MediumTableTest, EachCodeBuildsItsRowInBothDepths) {
  Daubery filter;
  ExpectRows(filter.GetPipeline8());
  ExpectRows(filter.GetPipeline16());
}

TEST(MediumTableTest, AnotherMediumReleasesThePaintData) {
  Daubery filter;
  auto& pipeline = static_cast<DauberyRenderPipeline<unsigned char>&>(filter.GetPipeline8());
  ParameterMap params;
  params.insert(FiMO, FiOP);
  pipeline.BuildStages(params);
  // A weak pointer watches the data without owning it. A shared pointer kept here would hold the
  // paint data alive and expired() could not become true.
  const std::weak_ptr<SharedPipelineData<unsigned char>> paint = pipeline.PipelineData();
  params.insert(FiMO, FiWA);
  pipeline.BuildStages(params);
  EXPECT_TRUE(paint.expired());
  EXPECT_TRUE(dynamic_cast<WatercolorPipelineData<unsigned char>*>(pipeline.PipelineData().get()));
}

template <typename T>
RenderPipeline<T>& PipelineOf(Filter& filter) {
  // if constexpr drops the branch not taken. With a plain if, both returns would be compiled and
  // one would have the wrong pipeline type.
  if constexpr (sizeof(T) == 1) return filter.GetPipeline8();
  else return filter.GetPipeline16();
}

template <typename T>
class SetupPrepareTest : public testing::Test {};
using Depths = testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(SetupPrepareTest, Depths);

TYPED_TEST(SetupPrepareTest, WorkingImageIsAllocatedOnceAtEightBits) {
  using T = TypeParam;
  // The image keeps F's proportions and starts at the origin even when F does not. For FiCO, 6000
  // is reduced to 800, a factor of 7.5, and 4000 / 7.5 = 533.3 gives 533. F of 400 x 300 is
  // already small and is not scaled.
  const struct { int code; Rect filter; Rect working; } cases[] = {
      {FiOP, {0, 0, 3000, 2000}, {0, 0, 600, 400}},   {FiOP, {0, 0, 2000, 3000}, {0, 0, 400, 600}},
      {FiPA, {0, 0, 10000, 5000}, {0, 0, 1000, 500}}, {FiOP, {0, 0, 400, 300}, {0, 0, 400, 300}},
      {FiIN, {100, 50, 2100, 1550}, {0, 0, 400, 300}}, {FiCO, {0, 0, 6000, 4000}, {0, 0, 800, 533}},
  };
  for (const auto& c : cases) {
    Daubery filter;
    RenderPipeline<T>& pipeline = PipelineOf<T>(filter);
    ParameterMap params;
    params.insert(FiMO, c.code);
    params.insert(PTbs, 25);
    pipeline.BuildStages(params);
    RenderContext<T> context;
    context.parameters = &params;
    context.filterRect = c.filter;
    context.scale = 1.0;
    RenderStage<T>& setup = *pipeline.GetStages()[0];
    KWImageBuffer* buffer = setup.Prepare(PixelFormat::RGB(), context);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->rect, c.working);
    // Holds for the 16-bit pipeline as well: the working image has one byte per sample in both
    // depths.
    EXPECT_EQ(buffer->bytesPerSample, 1);
    // A different rectangle and format must make no difference while an image exists: Prepare
    // returns null, and the image keeps the size from the first call.
    context.filterRect = Rect(0, 0, 50, 50);
    EXPECT_EQ(setup.Prepare(PixelFormat::RGBA(), context), nullptr);
    auto* data = dynamic_cast<DauberyPipelineData<T>*>(static_cast<DauberyRenderPipeline<T>&>(pipeline).PipelineData().get());
    EXPECT_EQ((*data->WorkingImageHolder())->GetRect(), c.working);
    // Dropping the image is what lets Prepare allocate again; without it the call below would
    // return null like the one before.
    data->DropWorkingImage();
    EXPECT_TRUE(setup.Prepare(PixelFormat::RGB(), context));
  }
}

// A plug-in host: the effect covers F inside a larger image, with a
// selection whose coverage varies with the source position.
class PluginHost : public FakeHostAdapter {
 public:
  static constexpr Rect kFilter{500, 300, 1500, 1100};
  // Any value other than kDone makes the fill of the working image fail, while reads at full width
  // still succeed.
  KWResult failFill = KWResult::kDone;
  std::shared_ptr<KWImageBuffer> written;

  // Forgetting F's offset of (500, 300) would change the sum by 3 * 500 + 5 * 300 = 3000, which is
  // 239 modulo 251. No pixel could then match by chance.
  static unsigned char Selection(int x, int y) { return (unsigned char)((x * 3 + y * 5) % 251); }
  Rect GetFilterRect() override { return kFilter; }
  Rect GetMaskBounds() override { return kFilter; }
  bool HasMask() override { return true; }
  KWResult ReadMaskPixels(Rect area, KWImageBuffer& dst) override {
    // Clipping to dst keeps the writes inside the buffer when the requested area is larger.
    area.Intersect(dst.rect);
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) *dst.ByteAddress(x, y) = Selection(x, y);
    return KWResult::kDone;
  }
  KWResult ReadScaledInputPixels(KWImageBuffer& dst, Point) override {
    // Only the working image (500 x 400 for Paint here) is narrower than F.
    if (failFill != KWResult::kDone && dst.rect.Width() < 1000) return failFill;
    // Fills a row with its own y modulo 256, so a pixel read back later tells which row it came
    // from.
    for (int y = dst.rect.top; y < dst.rect.bottom; ++y) std::memset(dst.ByteAddress(dst.rect.left, y), y % 256, size_t(dst.rect.Width()) * size_t(dst.pixelBytes));
    return KWResult::kDone;
  }
  KWResult WriteOutputPixels(const KWImageBuffer&) override { return KWResult::kDone; }
};

bool hostSelection = true;
bool HostSelection() { return hostSelection; }

// The job stores the host's address, so the host has to outlive the job; the tests declare it
// first.
FinalRenderingJob PluginJob(PluginHost& host, int medium) {
  FinalRenderingJob job;
  job.host = &host;
  job.filter = std::make_shared<Daubery>();
  job.parameters.insert(FiMO, medium);
  job.pixelFormat = PixelFormat::RGB();
  job.filterRect = job.maskRect = PluginHost::kFilter;
  job.imageRect = Rect(0, 0, 2000, 1500);
  return job;
}

TEST(PluginRenderTest, AreaZeroTakesTheSelectionAtTheSamePixels) {
  PluginHost host;
  FinalRenderingJob job = PluginJob(host, FiOP);
  HostHasSelectionFunction = &HostSelection;
  const KWResult result = RenderFullResolution(job);
  // Cleared before the first assertion, because a failing ASSERT leaves the test at once and the
  // hook would stay set for later tests.
  HostHasSelectionFunction = nullptr;
  ASSERT_EQ(result.Code(), 0);
  auto& pipeline = static_cast<DauberyRenderPipeline<unsigned char>&>(job.filter->GetPipeline8());
  auto* data = dynamic_cast<DauberyPipelineData<unsigned char>*>(pipeline.PipelineData().get());
  const auto mask = data->GetLayerMask(0, 0);
  ASSERT_TRUE(mask);
  // F's 1000 x 800 moved to the origin, the plane on which the mask is addressed. Output pixel (0,
  // 0) therefore corresponds to source pixel (500, 300).
  const Rect output(0, 0, 1000, 800);
  ASSERT_TRUE(output.IsInside(mask->GetRect()));
  for (int y = 0; y < 800; y += 7)
    for (int x = 0; x < 1000; x += 7)
      ASSERT_EQ(mask->At(x, y), PluginHost::Selection(x + 500, y + 300)) << x << "," << y;
  EXPECT_EQ(mask->At(-1, -1), 0);  // outside the selection's rectangle

  // The working image lies on the plane the render paints, F moved to the
  // origin, and is filled from F's top row down.
  auto* paint = dynamic_cast<PaintPipelineData<unsigned char>*>(data);
  ASSERT_TRUE(paint && paint->workingImage);
  const Rect working = paint->workingImage->GetRect();
  EXPECT_EQ(working, Rect(0, 0, 500, 400));
  // The expected value wraps after 256 rows, so row 300 holds 44. An image filled upside down or
  // from another start row would fail here.
  for (int y = working.top; y < working.bottom; ++y)
    for (int x = working.left; x < working.right; x += 37)
      ASSERT_EQ(paint->workingImage->PixelAddress(x, y)[0], (y - working.top) % 256) << x << "," << y;
}

TEST(PluginRenderTest, AFailedFillDropsTheWorkingImage) {
  PluginHost host;
  host.failFill = KWResult::kOutOfMemory;
  FinalRenderingJob job = PluginJob(host, FiOP);
  // The out-of-memory result of the fill has to come through the whole render as -108 and not be
  // replaced by a general error.
  EXPECT_EQ(RenderFullResolution(job).Code(), -108);
  auto& pipeline = static_cast<DauberyRenderPipeline<unsigned char>&>(job.filter->GetPipeline8());
  auto* data = dynamic_cast<PaintPipelineData<unsigned char>*>(pipeline.PipelineData().get());
  ASSERT_TRUE(data);
  // The pipeline data itself survives the failure; only the image is gone, so no half-filled image
  // is left for a later render.
  EXPECT_FALSE(data->workingImage);
}

// The same over a 3000 x 2500 sample in nine blocks: F off the origin and
// a selection inside it. Every block's area 0 mask must equal the selection
// at the same output pixels, and the picture comes back unchanged.
class SamplePluginHost : public FakeHostAdapter {
 public:
  static constexpr Rect kFilter{500, 300, 3500, 2800};
  static constexpr Rect kMask{800, 600, 3200, 2600};
  std::shared_ptr<KWImageBuffer> sample = render_test::MakeSource(Rect(0, 0, 3000, 2500), 1, PixelFormat::RGB());
  std::shared_ptr<KWImageBuffer> written = std::make_shared<KWImageBuffer>(Rect(0, 0, 3000, 2500), 1, 3);

  bool HasMask() override { return true; }
  KWResult ReadMaskPixels(Rect area, KWImageBuffer& dst) override {
    area.Intersect(dst.rect);
    // Pixels outside kMask are left unwritten, and the test expects the mask to read 0 there.
    area.Intersect(kMask);
    for (int y = area.top; y < area.bottom; ++y)
      for (int x = area.left; x < area.right; ++x) *dst.ByteAddress(x, y) = PluginHost::Selection(x, y);
    return KWResult::kDone;
  }
  KWResult ReadScaledInputPixels(KWImageBuffer& dst, Point) override {
    dst.CopyRect(dst.rect, *sample);
    return KWResult::kDone;
  }
  KWResult WriteOutputPixels(const KWImageBuffer& block) override {
    // Blocks carry their output rectangle, so they can be put together in whatever order they
    // arrive.
    written->CopyRect(block.rect, block);
    return KWResult::kDone;
  }
};

TEST(PluginRenderTest, NineBlocksTakeTheSelectionAtTheSamePixels) {
  render_test::SetTileSizing(1ull << 30, 0);  // side 1024
  SamplePluginHost host;
  FinalRenderingJob job;
  job.host = &host;
  job.filter = std::make_shared<Daubery>();
  job.parameters.insert(FiMO, test_media::kPassThrough);
  job.pixelFormat = PixelFormat::RGB();
  job.filterRect = SamplePluginHost::kFilter;
  job.maskRect = SamplePluginHost::kMask;
  job.imageRect = Rect(0, 0, 4000, 3200);
  auto& pipeline = static_cast<DauberyRenderPipeline<unsigned char>&>(job.filter->GetPipeline8());

  std::mutex lock;
  std::set<int> checked;
  // Mismatches are counted here and asserted after the render, since the hook may run on several
  // threads at once.
  std::atomic<int> wrong{0};
  test_media::GetHooks().onTask = [&](int stage, int block, AbortTester*) {
    if (stage != test_media::kRender) return;
    {
      std::lock_guard<std::mutex> guard(lock);
      // insert reports false for a block already seen, so only the first render task of a block
      // scans the mask. The lock is released before the scan and does not hold up other tasks.
      if (!checked.insert(block).second) return;
    }
    // The masking stage is done; the render stage's tasks only read the mask.
    auto* data = dynamic_cast<DauberyPipelineData<unsigned char>*>(pipeline.PipelineData().get());
    const auto mask = data ? data->GetLayerMask(0, 0) : nullptr;
    if (!mask) {
      ++wrong;
      return;
    }
    const Rect& r = mask->GetRect();
    for (int y = r.top; y < r.bottom; y += 3)
      for (int x = r.left; x < r.right; x += 3) {
        // Goes from the output plane back to source coordinates. Output (300, 300) becomes (800,
        // 600), the first pixel inside kMask; output (299, 300) is still outside and must be 0.
        const int sx = x + SamplePluginHost::kFilter.left;
        const int sy = y + SamplePluginHost::kFilter.top;
        const Rect& m = SamplePluginHost::kMask;
        const bool inside = sx >= m.left && sx < m.right && sy >= m.top && sy < m.bottom;
        if (mask->At(x, y) != (inside ? PluginHost::Selection(sx, sy) : 0)) ++wrong;
      }
  };
  HostHasSelectionFunction = &HostSelection;
  const KWResult result = RenderFullResolution(job);
  HostHasSelectionFunction = nullptr;
  // The hook captures this test's locals by reference, so it must not stay installed after the
  // test returns.
  test_media::GetHooks().Clear();
  render_test::SetTileSizing(8ull << 30, QVariant());
  ASSERT_EQ(result.Code(), 0);
  // With a side of 1024, a width of 3000 and a height of 2500 need three tiles each, hence nine
  // blocks. The count also proves that the hook ran for the whole picture.
  EXPECT_EQ(checked.size(), 9u);
  EXPECT_EQ(wrong.load(), 0);
  const Rect& picture = host.sample->rect;
  bool same = true;
  // Stops at the first differing row. Rows are compared as 3 bytes per pixel, matching the RGB
  // buffers at one byte per sample.
  for (int y = 0; y < picture.bottom && same; ++y)
    same = std::memcmp(host.written->ByteAddress(0, y), host.sample->ByteAddress(0, y), size_t(picture.Width()) * 3) == 0;
  EXPECT_TRUE(same);
}

}  // namespace
