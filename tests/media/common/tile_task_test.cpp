// The tile-task frame on a fake medium: the task's table of cases on one
// tile, then whole renders through the render driver, cut in different ways.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <type_traits>

#include "image/sample_picture.h"
#include "media/common/medium_registration.h"
#include "media/common/medium_tile_task.h"
#include "media/common/render_driver_main.h"
#include "media/impasto/impasto_traits.h"
#include "media/paint/paint_traits.h"
#include "media/pastel/pastel_traits.h"
#include "media/sketch/sketch_traits.h"
#include "paint/toolkit/brush_texture.h"
#include "params/four_char_code.h"
#include "params/process_task.h"
#include "render/pipeline/render_pipeline.h"
#include "render/render_driver.h"

// ---- A fake stroke medium ---------------------------------------------------
// Its renderer paints every layer pixel from a function of the pixel's
// position and the source there, so any two tilings must agree.

template <typename T, typename U>
class FakeRenderer;
// The forward declaration above breaks a circle: the renderer stores a function taking a FakeCall,
// a FakeCall is built on FakeData, and FakeData names the renderer in its base class.
template <typename T>
class FakeData : public BrushPipelineData<T, FakeRenderer> {};

template <typename T>
using FakeCall = MediumTileCall<T, FakeData<T>>;

template <typename T, typename U>
class FakeRenderer {
 public:
  // Replaceable for each test, so a case can paint, record what it was handed, or throw. It may
  // also be empty, in which case Render only counts the call.
  std::function<void(FakeCall<T>&)> paint;
  // Atomic because tiles of one render can run on several threads and share this renderer through
  // the pipeline data.
  std::atomic<int> calls{0};
};

namespace {

template <typename T>
constexpr int Full() {
  return sizeof(T) == 1 ? 255 : 32768;
}

// Paint, impasto and pastel: source colour, a coverage pattern with holes
// and a height ramp; the sketch: a grey tone with coverage.
template <typename T>
void PaintFromPosition(FakeCall<T>& call) {
  // Goes over the whole work rectangle, not just the tile, because finishing reads relief from the
  // margin around the tile too.
  const Rect& work = call.workRect;
  const Image<T>& source = call.source;
  const Rect& s = source.GetRect();
  for (int y = work.top; y < work.bottom; ++y) {
    // Asked once a row, so a cancelled render stops soon without the cost of asking for each
    // pixel. The tester is optional. The exception leaves through Render and ends as kAborted.
    if (call.context.abortTester) call.context.abortTester->ThrowIfAborted();
    for (int x = work.left; x < work.right; ++x) {
      // The work rectangle may reach outside the picture, so the position is clamped to the
      // nearest source pixel before reading. The result still depends on position alone, which
      // keeps tilings in agreement.
      const T* in = source.PixelAddress(std::clamp(x, s.left, s.right - 1), std::clamp(y, s.top, s.bottom - 1));
      // Gives holes, half and full coverage: (0, 0) is a hole, (1, 2) is half and (1, 0) is full.
      // Comparing remainders with 0 also works for the negative coordinates of the margin.
      const int coverage = (x * 7 + y * 3) % 5 == 0 ? 0 : ((x + y) % 3 == 0 ? Full<T>() / 2 : Full<T>());
      // The presence of the grey layer tells the sketch from the other media. It has neither paint
      // nor height layer, so the loop must move on before touching those pointers.
      if (call.greyLayer) {
        T* g = call.greyLayer->PixelAddress(x, y);
        g[0] = in[0];
        g[1] = T(coverage);
        continue;
      }
      T* p = call.paintLayer->PixelAddress(x, y);
      const PixelFormat& f = call.paintLayer->format;
      // Each side uses its own format for the colour position, because the layer has alpha while
      // the picture may not. Both must have the same number of colour channels.
      for (int c = 0; c < f.colorChannels; ++c) p[f.FirstColorIndex() + c] = in[source.format.FirstColorIndex() + c];
      p[f.AlphaIndex()] = T(coverage);
      unsigned short* h = call.heightLayer->PixelAddress(x, y);
      // For positions inside the picture the ramp peaks at 4095 x 8 = 32760, just under full.
      // Above it a negative remainder wraps in the cast, for example -24 to 65512, still a
      // function of position only.
      h[0] = (unsigned short)((x * x + 3 * y) % 4096 * 8);
      h[1] = 32768;
    }
  }
  // The colours were written without multiplying them by coverage, so the layer has to be marked
  // as straight alpha. The frame hands it over with the mark at 0, and finishing would otherwise
  // misread half-covered pixels.
  if (call.paintLayer) call.paintLayer->format.straightAlpha = 1;
}

// A real medium's constants and finishing over the fake renderer.
template <class Traits>
struct FakeMedium : Traits {
  // Only the paint medium asks for brushes, which is what lets one test take the brushes away and
  // expect paint to leave the source alone while pastel still renders.
  static constexpr bool kNeedsBrushTextures = std::is_same_v<Traits, PaintTraits>;
  template <typename T>
  using Data = FakeData<T>;
  template <typename T>
  static void Render(FakeCall<T>& call) {
    // Counted before painting, so a call that throws still counts, and a count of 0 proves that
    // Render was never reached.
    ++call.renderer->calls;
    // Calling an empty std::function throws, so a renderer without a painter is skipped instead.
    if (call.renderer->paint) call.renderer->paint(call);
  }
};

// These aliases fix the medium and leave the sample type open, because RegisterMediumStages takes
// the task as a template of one parameter.
template <typename T> using FakePaintTask = MediumTileTaskFrame<T, FakeMedium<PaintTraits>>;
template <typename T> using FakeImpastoTask = MediumTileTaskFrame<T, FakeMedium<ImpastoTraits>>;
template <typename T> using FakePastelTask = MediumTileTaskFrame<T, FakeMedium<PastelTraits>>;
template <typename T> using FakeSketchTask = MediumTileTaskFrame<T, FakeMedium<SketchTraits>>;

// A 64 x 64 paper of 8-pixel checks with a ramp, as the set-up would scale it.
std::shared_ptr<SingleChannelImage<unsigned char>> RidgedPaper() {
  auto paper = std::make_shared<SingleChannelImage<unsigned char>>(Rect(0, 0, 64, 64));
  // The checks give the paper hard edges and the ramp makes neighbouring samples differ inside a
  // check. The largest value is 250, at x 63, y 55, so the cast to 8 bits never wraps.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) paper->At(x, y) = (unsigned char)(((x / 8 + y / 8) % 2) * 160 + x + y / 2);
  return paper;
}

// The fake medium's one-off work: brushes, paper and a renderer.
template <typename T>
class FakeSetupTask : public SetupRenderStageTask<T> {
 public:
  using SetupRenderStageTask<T>::SetupRenderStageTask;

 protected:
  // Runs over the pipeline's shared data before tiles are painted. The reference cast throws
  // std::bad_cast if the data was created for some other medium.
  void RunOneOff(DauberyPipelineData<T>& base) override {
    auto& data = dynamic_cast<FakeData<T>&>(base);
    // Brushes already present are kept, while paper and renderer are made anew each time this
    // runs.
    if (!data.brushTextures) data.brushTextures = std::make_shared<TextureList>(4, 2);
    data.mediumCanvasTexture = RidgedPaper();
    data.canvasScale = 0.75;
    auto renderer = std::make_shared<FakeRenderer<T, unsigned char>>();
    renderer->paint = PaintFromPosition<T>;
    data.strokeRenderer = renderer;
  }
};

// All four fakes share one set-up task and differ only in traits and tile task. Main passes this
// function to the driver, so the whole-render tests paint with the fakes.
void RegisterFakeMedia() {
  RegisterMediumStages<FakeMedium<PaintTraits>, FakeSetupTask, FakePaintTask>();
  RegisterMediumStages<FakeMedium<ImpastoTraits>, FakeSetupTask, FakeImpastoTask>();
  RegisterMediumStages<FakeMedium<PastelTraits>, FakeSetupTask, FakePastelTask>();
  RegisterMediumStages<FakeMedium<SketchTraits>, FakeSetupTask, FakeSketchTask>();
}

// A tester that is switched by hand. The cancel case sets it from inside Render, and the next
// row's check then throws.
class FlagAbort : public AbortTester {
 public:
  bool IsAborted() override { return aborted; }
  bool aborted = false;
};

// ---- One tile, no pipeline runner -------------------------------------------

ParameterMap TileParams() {
  ParameterMap p;
  p.insert(Code::RndS, 7);
  // Both sizing percentages sit at 0, the low end of their permitted range. Tests about size
  // insert their own values over them.
  p.insert(Code::PTbs, 0);
  p.insert(Code::PTma, 0);
  p.insert(Code::CVpt, Code::CVp1);
  p.insert(Code::CVpa, 60);
  p.insert(Code::CVct, QStringLiteral("RGB: 200 180 160 "));
  p.insert(Code::Clr_, QStringLiteral("RGB: 255 255 255 "));
  p.insert(Code::Brgh, 40);
  p.insert(Code::Shrp, 50);
  p.insert(Code::Drct, 135);
  p.insert(Code::INcl, 60);
  p.insert(Code::PTth, 50);
  return p;
}

// Everything one tile needs without a driver: data, stage, context and pictures. Tests change
// params, data or the painter after construction, since Run reads them only when called.
template <typename T, class F>
struct TileHarness {
  using Medium = FakeMedium<F>;
  using Task = MediumTileTaskFrame<T, Medium>;
  // The stage wants a task template of one parameter, so this ties the medium down and leaves the
  // sample type free.
  template <class U> using FrameTask = MediumTileTaskFrame<U, Medium>;

  explicit TileHarness(const PixelFormat& format = PixelFormat::RGB(), const Rect& image = Rect(0, 0, 40, 30)) {
    pipeline.SetPipelineData(data);
    data->canvasEnabled = true;
    data->brushTextures = std::make_shared<TextureList>(4, 2);
    data->mediumCanvasTexture = RidgedPaper();
    data->canvasScale = 0.75;
    data->strokeRenderer = renderer;
    renderer->paint = PaintFromPosition<T>;
    source = std::make_shared<Image<T>>(format, image);
    output = std::make_shared<Image<T>>(format, image);
    for (int y = image.top; y < image.bottom; ++y)
      for (int x = image.left; x < image.right; ++x)
        for (int c = 0; c < format.totalChannels; ++c) {
          // Position and channel both enter the value, so shifted pixels or swapped channels would
          // show. The remainder keeps each sample below full.
          source->PixelAddress(x, y)[c] = T((x * 37 + y * 11 + c * 71) % Full<T>());
          // A marker, 171 at both depths, by which OutputUntouched recognises pixels that no task
          // has written.
          output->PixelAddress(x, y)[c] = T(0xAB);
        }
    params = TileParams();
    context.filterRect = context.renderRect = image;
    context.inputImage = source;
    context.outputImage = output;
    // The context points at members of this object, for the parameters as for the abort flag
    // below, so a harness must stay where it was built and not be copied.
    context.parameters = &params;
    context.abortTester = &abort;
    context.scale = 1.0;
  }

  KWResult Run(const Rect& tile) {
    auto task = std::make_shared<Task>(&stage, &context);
    // The tile is a view into the output, not a buffer of its own, so what the task writes lands
    // straight in the picture that the checks read.
    task->tileImage = Image<T>::ViewOf(*output, tile);
    return ProcessTask<T>()(task);
  }
  // Leaves tileImage as the task constructs it, to cover a task that was never given a tile.
  KWResult RunWithoutTile() { return ProcessTask<T>()(std::make_shared<Task>(&stage, &context)); }

  bool OutputUntouched() const {
    const Rect& r = output->GetRect();
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        for (int c = 0; c < output->format.totalChannels; ++c)
          if (output->PixelAddress(x, y)[c] != T(0xAB)) return false;
    return true;
  }
  bool TileIsSource(const Rect& tile) const {
    // Rows are compared one at a time, because a tile narrower than the picture does not occupy
    // one unbroken run of memory.
    for (int y = tile.top; y < tile.bottom; ++y)
      if (std::memcmp(output->PixelAddress(tile.left, y), source->PixelAddress(tile.left, y),
                      size_t(tile.Width()) * size_t(output->buffer.pixelBytes)) != 0)
        return false;
    return true;
  }
  // Bounds the sizes first and then rounds to whole pixels, to arrive at the margin the frame
  // uses. It depends on the current params and canvas flag, so call it after changing them.
  int Margin() const {
    const ParameterMap bounded = BoundedSizeParameters(params);
    return MarginPixels(double(MediumStrokeMargin<Medium>(bounded, context, data->canvasEnabled)));
  }

  DauberyRenderPipeline<T> pipeline{nullptr};
  std::shared_ptr<FakeData<T>> data = std::make_shared<FakeData<T>>();
  std::shared_ptr<FakeRenderer<T, unsigned char>> renderer = std::make_shared<FakeRenderer<T, unsigned char>>();
  // Holds the address of pipeline, so it has to be declared after it; members are destroyed in
  // reverse order and the stage then goes first.
  MediumRenderStage<T, Medium, FrameTask> stage{&pipeline};
  RenderContext<T> context;
  ParameterMap params;
  FlagAbort abort;
  std::shared_ptr<Image<T>> source, output;
};

template <typename T>
class TileTaskTest : public testing::Test {};
using Depths = testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(TileTaskTest, Depths);

TYPED_TEST(TileTaskTest, EmptyTileIsDoneAndTouchesNothing) {
  TileHarness<TypeParam, PastelTraits> h;
  EXPECT_EQ(h.RunWithoutTile(), KWResult::kDone);
  // A rectangle of zero width and some height, so emptiness has to be recognised from either
  // dimension. Like the missing tile it counts as done, not as a failure.
  EXPECT_EQ(h.Run(Rect(10, 10, 10, 20)), KWResult::kDone);
  EXPECT_TRUE(h.OutputUntouched());
  EXPECT_EQ(h.renderer->calls, 0);
}

TYPED_TEST(TileTaskTest, PaintWithoutBrushesKeepsTheSource) {
  TileHarness<TypeParam, PaintTraits> h;
  h.data->brushTextures.reset();
  const Rect tile(8, 4, 24, 20);
  EXPECT_EQ(h.Run(tile), KWResult::kDone);
  // Missing brushes are not an error: the task reports done and the tile holds the source's bytes,
  // not the marker and not a half-painted result.
  EXPECT_TRUE(h.TileIsSource(tile));
  EXPECT_EQ(h.renderer->calls, 0);

  // The other media do not ask for brushes.
  TileHarness<TypeParam, PastelTraits> pastel;
  pastel.data->brushTextures.reset();
  EXPECT_EQ(pastel.Run(tile), KWResult::kDone);
  EXPECT_EQ(pastel.renderer->calls, 1);
}

TYPED_TEST(TileTaskTest, FailuresBecomeTheirCodes) {
  using T = TypeParam;
  const struct {
    const char* name;
    std::function<void(FakeCall<T>&)> paint;
    bool dropRenderer;
    int expected;
  } cases[] = {
      {"cancel inside Render", [](FakeCall<T>& call) {
         // Raises the flag and then paints, so PaintFromPosition throws on its first row. This
         // covers a cancel that arrives when the layers already exist.
         static_cast<FlagAbort*>(call.context.abortTester)->aborted = true;
         PaintFromPosition<T>(call);
       }, false, KWResult::kAborted},
      {"allocation failure", [](FakeCall<T>&) { throw std::bad_alloc(); }, false, KWResult::kOutOfMemory},
      {"no stroke renderer", nullptr, true, KWResult::kFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TileHarness<T, PaintTraits> h;
    h.renderer->paint = c.paint;
    // With the renderer gone the empty painter of this case is never called. The missing renderer
    // must come back as a result code, not escape as an exception.
    if (c.dropRenderer) h.data->strokeRenderer.reset();
    EXPECT_EQ(h.Run(Rect(0, 0, 20, 15)), c.expected);
  }
}

// What the renderer is handed: layers over the tile grown by the margin,
// all 0, the ones of its medium only, and the paper as CVpt asks.
TYPED_TEST(TileTaskTest, RendererGetsClearedLayersOverWorkRect) {
  using T = TypeParam;
  const Rect tile(12, 9, 28, 21);
  // Choosing a paper and having one loaded are separate conditions, and only the two together put
  // anything into the canvas tile.
  const struct {
    const char* name;
    int paperChoice;
    bool paperLoaded;
    bool paperInTile;
  } papers[] = {
      {"paper", Code::CVp1, true, true},
      {"no paper chosen", Code::CVp0, true, false},
      {"paper that never loaded", Code::CVp1, false, false},
  };
  for (const auto& p : papers) {
    SCOPED_TRACE(p.name);
    // A generic lambda, because the paint and sketch harnesses are different types. The flag says
    // which set of layers to expect.
    auto check = [&](auto& h, bool sketch) {
      h.params.insert(Code::CVpt, p.paperChoice);
      if (!p.paperLoaded) h.data->mediumCanvasTexture.reset();
      // Worked out after the parameters and the texture are changed, so that it reflects the same
      // state the task will see.
      const Rect work = tile.Inflated(h.Margin());
      // The checks live inside the painter, so without this flag a task that never called Render
      // would pass them all unseen.
      bool seen = false;
      h.renderer->paint = [&](FakeCall<T>& call) {
        seen = true;
        EXPECT_EQ(call.workRect, work);
        EXPECT_EQ(call.tile.GetRect(), tile);
        EXPECT_EQ(call.canvasTile.GetRect(), work);
        EXPECT_EQ(call.paintLayer == nullptr, sketch);
        EXPECT_EQ(call.heightLayer == nullptr, sketch);
        EXPECT_EQ(call.greyLayer == nullptr, !sketch);
        // One of the two pointers is null for each medium, so the loop skips it and the same
        // checks serve colour and grey layers.
        for (const Image<T>* layer : {call.paintLayer, call.greyLayer}) {
          if (!layer) continue;
          EXPECT_EQ(layer->GetRect(), work);
          EXPECT_TRUE(layer->format.hasAlpha);
          // Straight alpha is 0 on entry; it is the renderer's job to set it when it writes
          // colours that are not multiplied by coverage.
          EXPECT_EQ(layer->format.straightAlpha, 0);
          for (int y = work.top; y < work.bottom; ++y)
            for (int i = 0; i < work.Width() * layer->format.totalChannels; ++i)
              ASSERT_EQ(layer->PixelAddress(work.left, y)[i], 0);
        }
        if (call.heightLayer) {
          EXPECT_EQ(call.heightLayer->GetRect(), work);
          EXPECT_EQ(call.heightLayer->format.colorModel, kColorModelGray);
        }
        int paperSum = 0;
        // Counts samples that are not 0. The test paper is 0 at only two positions, so a laid
        // paper cannot be mistaken for a missing one, which leaves the whole rectangle at 0.
        for (int y = work.top; y < work.bottom; ++y)
          for (int x = work.left; x < work.right; ++x) paperSum += call.canvasTile.At(x, y) != 0;
        EXPECT_EQ(paperSum > 0, p.paperInTile);
      };
      EXPECT_EQ(h.Run(tile), KWResult::kDone);
      EXPECT_TRUE(seen);
    };
    TileHarness<T, PaintTraits> paint;
    check(paint, false);
    TileHarness<T, SketchTraits> sketch;
    check(sketch, true);
  }
}

// Tiles at the corners and edges paint all of workRect, which reaches
// outside the picture; the sanitizer build catches any read beyond an image.
TYPED_TEST(TileTaskTest, BorderTilesPaintAllOfWorkRect) {
  using T = TypeParam;
  // Two opposite corners of the 40 x 30 picture, a strip over its full width and a column over its
  // full height, so each side of the picture is crossed by some margin.
  const Rect tiles[] = {{0, 0, 9, 7}, {31, 23, 40, 30}, {0, 12, 40, 14}, {20, 0, 22, 30}};
  for (const PixelFormat& format : {PixelFormat::RGB(), PixelFormat::RGBA()}) {
    TileHarness<T, PaintTraits> paint(format);
    TileHarness<T, ImpastoTraits> impasto(format);
    TileHarness<T, PastelTraits> pastel(format);
    TileHarness<T, SketchTraits> sketch(format);
    for (const Rect& tile : tiles) {
      EXPECT_EQ(paint.Run(tile), KWResult::kDone);
      EXPECT_EQ(impasto.Run(tile), KWResult::kDone);
      EXPECT_EQ(pastel.Run(tile), KWResult::kDone);
      EXPECT_EQ(sketch.Run(tile), KWResult::kDone);
    }
  }
}

TEST(TileTaskParametersTest, SizingPercentagesAreHeldToTheirRange) {
  const struct {
    int key;
    QVariant value;
    int expected;
  } cases[] = {
      {Code::PTbs, 100000, 100}, {Code::PTbs, -5, 0},          {Code::PTma, std::numeric_limits<int>::max(), 100},
      {Code::CVcs, -2000000, 0}, {Code::PTbs, QStringLiteral("250"), 100},
  };
  // One key at a time, so each bound is checked alone: 100000 comes down to 100, -5 rises to 0,
  // and a number given as text, 250, is held to 100 as well.
  for (const auto& c : cases) {
    ParameterMap params;
    params.insert(c.key, c.value);
    EXPECT_EQ(GetIntParameter(BoundedSizeParameters(params), c.key), c.expected) << c.value.toString().toStdString();
  }
  ParameterMap inRange = TileParams();
  inRange.insert(Code::PTbs, 100);
  inRange.insert(Code::CVcs, QStringLiteral("30"));
  // Values already in range, the upper end of 100 included, must pass through without any entry
  // being changed or added.
  EXPECT_TRUE(ParameterMapsEqual(BoundedSizeParameters(inRange), inRange));
}

TYPED_TEST(TileTaskTest, HostileBrushSizeRendersAsTheLargestBrush) {
  using T = TypeParam;
  float brushSize[2] = {0.0f, 0.0f};
  for (int i = 0; i < 2; ++i) {
    TileHarness<T, PaintTraits> h;
    h.params.insert(Code::PTbs, i == 0 ? 100 : 100000);
    h.params.insert(Code::PTma, i == 0 ? 100 : 100000);
    // Records the brush size and paints nothing. The index is captured by value, so each harness
    // fills its own slot.
    h.renderer->paint = [&, i](FakeCall<T>& call) { brushSize[i] = call.settings.brushSize; };
    EXPECT_EQ(h.Run(Rect(0, 0, 40, 30)), KWResult::kDone);
  }
  EXPECT_EQ(brushSize[0], brushSize[1]);
}

TEST(TileTaskMemoryTest, WorkingSetBeyondMemoryFailsBeforeAllocating) {
  // The area is 2^42 pixels, and times 64 that is 2^48, so the size has to be computed in more
  // than 32 bits to be refused. An empty rectangle, below, needs nothing and passes.
  EXPECT_THROW(RequireWorkingMemory(Rect(0, 0, 1 << 21, 1 << 21), 64), std::bad_alloc);
  EXPECT_NO_THROW(RequireWorkingMemory(Rect(0, 0, 1000, 1000), 64));
  EXPECT_NO_THROW(RequireWorkingMemory(Rect(), 64));
}

// ---- Whole renders through the driver ----------------------------------------

template <typename T>
std::shared_ptr<Image<T>> Picture(int width, int height);
// The general template is only declared, so these two specialisations are the depths a test may
// ask for; another one would fail to link.
template <>
std::shared_ptr<Image<unsigned char>> Picture<unsigned char>(int width, int height) {
  return MakeSamplePicture8(width, height);
}
template <>
std::shared_ptr<Image<unsigned short>> Picture<unsigned short>(int width, int height) {
  return MakeSamplePicture16(width, height);
}

ParameterMap RenderParams(int medium) {
  // Begins with the medium's defaults and then turns up paper, light, vignette amount and colour
  // settings, so that the comparisons run through the finishing steps as well as the painting.
  ParameterMap p = media_test::MediumDefaults(medium, 1234);
  p.insert(Code::CVpt, Code::CVp1);
  p.insert(Code::CVpa, 100);
  p.insert(Code::Brgh, 60);
  p.insert(Code::Shrp, 90);
  p.insert(Code::INcl, 50);
  p.insert(Code::BKva, 60);
  p.insert(Code::BKda, 40);
  p.insert(Code::COwa, 20);
  p.insert(Code::COsb, 15);
  return p;
}

template <typename T>
class FrameRenderTest : public testing::Test {};
TYPED_TEST_SUITE(FrameRenderTest, Depths);

const int kFakeMedia[] = {Code::FiOP, Code::FiIM, Code::FiPA, Code::FiPS};

// With the canvas off nothing depends on the cut: one piece, seven, and
// blocks of 256 pixels give the same bytes.
TYPED_TEST(FrameRenderTest, CutsAgreeWithTheCanvasOff) {
  using T = TypeParam;
  const auto picture = Picture<T>(300, 200);
  for (int medium : kFakeMedia) {
    SCOPED_TRACE(medium);
    const ParameterMap params = RenderParams(medium);
    media_test::RenderOptions one;
    one.pieces = 1;
    one.disableCanvas = true;
    // Copied from the first set, so the canvas stays off and only the cut changes.
    media_test::RenderOptions seven = one;
    seven.pieces = 7;
    media_test::RenderOptions blocks = one;
    blocks.pieces = 3;
    // The picture is 300 pixels wide, so blocks of 256 leave a narrow remainder at the side.
    blocks.blockSide = 256;
    media_test::RenderDriver driver;
    const auto a = driver.Render(params, *picture, one);
    const auto b = driver.Render(params, *picture, seven);
    // This render starts from a fresh driver, while the two before it share one. Agreement
    // therefore also shows that nothing a driver keeps between renders alters the bytes.
    const auto c = media_test::RenderDriver().Render(params, *picture, blocks);
    ASSERT_EQ(a.result, KWResult::kDone);
    ASSERT_EQ(b.result, KWResult::kDone);
    ASSERT_EQ(c.result, KWResult::kDone);
    EXPECT_TRUE(media_test::SameBytes(*a.output, *b.output));
    EXPECT_TRUE(media_test::SameBytes(*a.output, *c.output));
    // Without this, a render that merely copied the source would satisfy the comparisons above.
    EXPECT_FALSE(media_test::SameBytes(*a.output, *picture));
  }
}

// With the canvas on, the same pieces on one thread or many, and a second
// render, give the same bytes; the paper changes the picture.
TYPED_TEST(FrameRenderTest, ThreadsDoNotChangeTheBytes) {
  using T = TypeParam;
  const auto picture = Picture<T>(300, 200);
  for (int medium : kFakeMedia) {
    SCOPED_TRACE(medium);
    const ParameterMap params = RenderParams(medium);
    media_test::RenderOptions serial;
    // The number of pieces is the same in all the variants, because the paper is laid per tile and
    // a different cut could change the bytes for reasons unrelated to threads.
    serial.pieces = 6;
    serial.threads = 1;
    media_test::RenderOptions parallel = serial;
    parallel.threads = 6;
    media_test::RenderOptions canvasOff = serial;
    canvasOff.disableCanvas = true;
    media_test::RenderDriver driver;
    const auto a = driver.Render(params, *picture, serial);
    const auto b = driver.Render(params, *picture, parallel);
    // Repeats the previous render on the same driver, so set-up data left over from it must not
    // change the result.
    const auto c = driver.Render(params, *picture, parallel);
    const auto off = driver.Render(params, *picture, canvasOff);
    ASSERT_EQ(a.result, KWResult::kDone);
    EXPECT_TRUE(media_test::SameBytes(*a.output, *b.output));
    EXPECT_TRUE(media_test::SameBytes(*b.output, *c.output));
    // Differs from the serial render only in the canvas switch, which proves that the paper was
    // really part of the renders compared above.
    EXPECT_FALSE(media_test::SameBytes(*a.output, *off.output));
  }
}

// The 16-bit render reduced to 8 bits stays within a few levels of the
// 8-bit one. Every float step of the 8-bit chain ends in a truncation (about
// half a level lost each time, against a fraction of a level at 16 bits),
// and the output factor of paint (1.2) and impasto (1.1) scales what was
// lost before it, so those two sit above one level on average.
TEST(FrameRenderChecks, DepthsAgree) {
  const auto picture8 = Picture<unsigned char>(240, 160);
  const auto picture16 = Picture<unsigned short>(240, 160);
  const struct {
    int medium;
    // For paint, half a level lost before the factor 1.2 becomes 0.6, and the last truncation
    // loses about 0.5 more. That makes about 1.1, hence a bound above 1.
    double meanBound;
  } cases[] = {{Code::FiOP, 1.3}, {Code::FiIM, 1.3}, {Code::FiPA, 1.0}, {Code::FiPS, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.medium);
    // The canvas off keeps the per-tile paper out of the comparison.
    media_test::RenderOptions options;
    options.pieces = 4;
    options.disableCanvas = true;
    // Uses the plain defaults, not RenderParams, so the stronger light and vignette settings do
    // not enter the depth comparison.
    const ParameterMap params = media_test::MediumDefaults(c.medium, 1234);
    const auto a = media_test::RenderDriver().Render(params, *picture8, options);
    const auto b = media_test::RenderDriver().Render(params, *picture16, options);
    ASSERT_EQ(a.result, KWResult::kDone);
    ASSERT_EQ(b.result, KWResult::kDone);
    const media_test::DepthComparison d = media_test::CompareDepths(*a.output, *b.output, 4);
    EXPECT_LE(d.meanAbsoluteDifference, c.meanBound);
    // The mean bound alone could hide a few badly wrong places, so nearly all of the comparison
    // must also lie within the tolerance of 4 passed above.
    EXPECT_GE(d.shareWithinTolerance, 0.999);
  }
}


}  // namespace

// A main of its own is needed so that the fakes are registered through the driver's start-up, in
// place of the usual test main.
int main(int argc, char** argv) { return media_test::RenderDriverMain(argc, argv, &RegisterFakeMedia); }
