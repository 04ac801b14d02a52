// The tile-task frame with the drawing media's layers and preparation step,
// on fake media: one tile without the pipeline runner, then whole renders
// through the render driver, cut in different ways.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>

#include "image/sample_picture.h"
#include "media/colorpencil/color_pencil_traits.h"
#include "media/comics/comics_traits.h"
#include "media/common/medium_registration.h"
#include "media/common/medium_stroke_settings.h"
#include "media/common/medium_tile_task.h"
#include "media/common/render_driver_main.h"
#include "media/ink/ink_traits.h"
#include "media/watercolor/watercolor_traits.h"
#include "params/four_char_code.h"
#include "params/process_task.h"
#include "render/pipeline/render_pipeline.h"
#include "render/render_driver.h"

// Declared ahead because FakeDrawingData passes the template itself to its base. The fake makes no
// use of U; the parameter is there to match the shape BrushPipelineData asks for.
template <typename T, typename U>
class FakeDrawingRenderer;
template <typename T>
class FakeDrawingData : public BrushPipelineData<T, FakeDrawingRenderer> {};
// Keeps its scaled paper in the base's canvasTexture, as watercolour does.
template <typename T>
class FakeBaseCanvasData : public DauberyPipelineData<T> {
 public:
  // The harness sets strokeRenderer and canvasScale on whatever data type the medium names, so
  // this type, which isn't built on BrushPipelineData, declares them itself.
  std::shared_ptr<FakeDrawingRenderer<T, unsigned char>> strokeRenderer;
  double canvasScale = 0.0;
};

// A renderer made of hooks: the fake media forward Render and Prepare to them, and tests put in
// lambdas to look at the call. An empty hook is skipped, which leaves the layer as it was.
template <typename T, typename U>
class FakeDrawingRenderer {
 public:
  std::function<void(MediumTileCall<T, FakeDrawingData<T>>&)> paint;
  std::function<void(MediumTileCall<T, FakeDrawingData<T>>&)> prepare;
  // Atomic because one renderer is shared by all the tiles of a render, and these may run on
  // several threads.
  std::atomic<int> calls{0};
  std::atomic<int> preparations{0};
};

namespace {

template <typename T>
using Call = MediumTileCall<T, FakeDrawingData<T>>;

template <typename T>
constexpr int Full() {
  return sizeof(T) == 1 ? 255 : 32768;
}

// Colour from the source at the reflected point (the comics preparation).
template <typename T>
void FillFromSource(Call<T>& call) {
  Image<T>& layer = *call.strokeLayer;
  const Image<T>& source = call.source;
  const Rect& r = layer.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) {
      // The layer includes the margin round the tile, which can reach past the picture, so the
      // point is brought inside the source before it is read.
      const Point q = source.GetRect().ClampPoint(Point{x, y});
      const T* in = source.PixelAddress(q.x, q.y);
      T* out = layer.PixelAddress(x, y);
      for (int c = 0; c < layer.format.colorChannels; ++c)
        out[layer.format.FirstColorIndex() + c] = in[source.format.FirstColorIndex() + c];
      // Full alpha on every pixel marks the layer as prepared: PaintFromPosition leaves pixels
      // with non-zero alpha alone.
      out[layer.format.AlphaIndex()] = T(Full<T>());
    }
}

// Coverage holes and a colour from position and source, so any two tilings
// agree; the ink layer gets coverage only.
template <typename T>
void PaintFromPosition(Call<T>& call) {
  Image<T>& layer = *call.strokeLayer;
  const Image<T>& source = call.source;
  const Rect& r = layer.GetRect();
  const bool grey = layer.format.colorChannels == 1;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) {
      const Point q = source.GetRect().ClampPoint(Point{x, y});
      const T* in = source.PixelAddress(q.x, q.y);
      T* out = layer.PixelAddress(x, y);
      // Depends on x and y in picture coordinates, not on the tile, so overlapping work rectangles
      // compute the same value. In 8 bits (0, 0) gives a hole, (3, 0) half coverage of 127 and (1,
      // 0) full coverage.
      const int coverage = (x * 7 + y * 3) % 5 == 0 ? 0 : ((x + y) % 3 == 0 ? Full<T>() / 2 : Full<T>());
      if (grey) {
        // Index 1 is the alpha of the grey plus alpha layer; the grey sample is left unset. A
        // bright source gets a quarter of the coverage, so the ink depends on the picture too.
        out[1] = T(in[source.format.FirstColorIndex()] > Full<T>() / 2 ? coverage / 4 : coverage);
        continue;
      }
      if (out[layer.format.AlphaIndex()] != 0) continue;  // prepared: keep it
      for (int c = 0; c < layer.format.colorChannels; ++c)
        out[layer.format.FirstColorIndex() + c] = in[source.format.FirstColorIndex() + c];
      out[layer.format.AlphaIndex()] = T(coverage);
    }
  }
  // The colours above are written at full strength even where coverage is half or zero, so the
  // layer has to be marked as not multiplied by alpha. It arrives with this flag at 0.
  layer.format.straightAlpha = 1;
}

// A real medium's constants and finishing over the fake renderer.
template <class Traits>
struct FakeDrawingMedium : Traits {
  template <typename T>
  using Data = FakeDrawingData<T>;
  template <typename T>
  static void Render(Call<T>& call) {
    ++call.renderer->calls;
    if (call.renderer->paint) call.renderer->paint(call);
  }
};

// Comics fills its stroke layer before Render.
struct FakeComicsMedium : FakeDrawingMedium<ComicsTraits> {
  template <typename T>
  static void Prepare(Call<T>& call) {
    ++call.renderer->preparations;
    if (call.renderer->prepare) call.renderer->prepare(call);
  }
};

// Only its layers and paper source matter here.
struct FakeBaseCanvasMedium : WatercolorTraits {
  template <typename T>
  using Data = FakeBaseCanvasData<T>;
  template <typename T>
  static void Render(MediumTileCall<T, Data<T>>& call) {
    // Writes the smallest non-zero alpha, so the layer isn't empty but the canvas still makes up
    // nearly all of the result. Index 3 holds alpha because the tests with this medium use the
    // harness's default RGB format.
    for (int y = call.workRect.top; y < call.workRect.bottom; ++y)
      for (int x = call.workRect.left; x < call.workRect.right; ++x) call.strokeLayer->PixelAddress(x, y)[3] = 1;
  }
};

// Registration takes a task template with the sample type as its one parameter, so each pairing of
// frame and medium needs an alias of that shape.
template <typename T> using FakeInkTask = MediumTileTaskFrame<T, FakeDrawingMedium<InkTraits>>;
template <typename T> using FakePencilTask = MediumTileTaskFrame<T, FakeDrawingMedium<ColorPencilTraits>>;
template <typename T> using FakeComicsTask = MediumTileTaskFrame<T, FakeComicsMedium>;

// A checkerboard of 8-pixel squares, 160 apart, over a slow ramp: steep edges and gentle slopes in
// one texture. The sum can't pass 160 + 63 + 31 = 254, so it fits a byte without wrapping.
std::shared_ptr<SingleChannelImage<unsigned char>> RidgedPaper() {
  auto paper = std::make_shared<SingleChannelImage<unsigned char>>(Rect(0, 0, 64, 64));
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) paper->At(x, y) = (unsigned char)(((x / 8 + y / 8) % 2) * 160 + x + y / 2);
  return paper;
}

template <typename T>
std::shared_ptr<FakeDrawingRenderer<T, unsigned char>> NewRenderer() {
  auto renderer = std::make_shared<FakeDrawingRenderer<T, unsigned char>>();
  renderer->paint = PaintFromPosition<T>;
  renderer->prepare = FillFromSource<T>;
  return renderer;
}

template <typename T>
class FakeDrawingSetupTask : public SetupRenderStageTask<T> {
 public:
  using SetupRenderStageTask<T>::SetupRenderStageTask;

 protected:
  // Supplies what the tile tasks need from the pipeline data: paper, its scale and one renderer
  // for all tiles. The cast to a reference throws if the pipeline was built with another data
  // type, so a wrong registration shows at once.
  void RunOneOff(DauberyPipelineData<T>& base) override {
    auto& data = dynamic_cast<FakeDrawingData<T>&>(base);
    data.mediumCanvasTexture = RidgedPaper();
    data.canvasScale = 0.75;
    data.strokeRenderer = NewRenderer<T>();
  }
};

// Puts the fakes in place for whole renders through the driver. The single-tile tests don't depend
// on it, since the harness builds its own pipeline and stage.
void RegisterFakeDrawingMedia() {
  RegisterMediumStages<FakeDrawingMedium<InkTraits>, FakeDrawingSetupTask, FakeInkTask>();
  RegisterMediumStages<FakeDrawingMedium<ColorPencilTraits>, FakeDrawingSetupTask, FakePencilTask>();
  RegisterMediumStages<FakeComicsMedium, FakeDrawingSetupTask, FakeComicsTask>();
}

// ---- One tile, no pipeline runner -------------------------------------------

ParameterMap TileParams() {
  // CVpa and PTth are both set because colour pencil takes its relief from PTth and ink from CVpa.
  // The light is inclined and has a highlight, so slopes in the paper can show in the output.
  ParameterMap p;
  p.insert(Code::RndS, 7);
  p.insert(Code::PTbs, 10);
  p.insert(Code::PTma, 0);
  p.insert(Code::CVpt, Code::CVp1);
  p.insert(Code::CVpa, 60);
  p.insert(Code::PTth, 60);
  p.insert(Code::CVct, QStringLiteral("RGB: 200 180 160 "));
  p.insert(Code::Clr_, QStringLiteral("RGB: 255 255 255 "));
  p.insert(Code::Brgh, 40);
  p.insert(Code::Shrp, 50);
  p.insert(Code::Drct, 135);
  p.insert(Code::INcl, 60);
  return p;
}

// Stands in for the runner: it owns the pipeline, data, stage and context that a tile task
// borrows, and runs one task directly. The context points at this object's params, so a harness
// must not be copied.
template <typename T, class Medium>
struct DrawingHarness {
  using Data = typename Medium::template Data<T>;
  using Task = MediumTileTaskFrame<T, Medium>;
  template <class U> using FrameTask = MediumTileTaskFrame<U, Medium>;

  explicit DrawingHarness(const PixelFormat& format = PixelFormat::RGB(), const Rect& image = Rect(0, 0, 40, 30)) {
    pipeline.SetPipelineData(data);
    data->canvasEnabled = true;
    data->canvasScale = 0.75;
    // The data and the harness share one renderer, so hooks a test sets on the harness are the
    // ones the task calls.
    data->strokeRenderer = renderer;
    source = std::make_shared<Image<T>>(format, image);
    output = std::make_shared<Image<T>>(format, image);
    for (int y = image.top; y < image.bottom; ++y)
      for (int x = image.left; x < image.right; ++x)
        for (int c = 0; c < format.totalChannels; ++c) {
          // A different value for each pixel and channel. In 8 bits it wraps below 255; in 16 bits
          // the default 40 x 30 picture stays under 2000, a dark picture in which ink coverage
          // isn't quartered.
          source->PixelAddress(x, y)[c] = T((x * 37 + y * 11 + c * 71) % Full<T>());
          output->PixelAddress(x, y)[c] = T(0xAB);
        }
    params = TileParams();
    context.filterRect = context.renderRect = image;
    context.inputImage = source;
    context.outputImage = output;
    context.parameters = &params;
    context.scale = 1.0;
  }

  // The tile image is a view of the output, so results land there without a copy back. Errors come
  // out as the returned result, which is how the tests see a failed tile.
  KWResult Run(const Rect& tile) {
    auto task = std::make_shared<Task>(&stage, &context);
    task->tileImage = Image<T>::ViewOf(*output, tile);
    return ProcessTask<T>()(task);
  }
  // Works out the margin from the same parameters and context the task gets, so a test can predict
  // the work rectangle instead of fixing a number.
  int Margin() const {
    return MarginPixels(double(MediumStrokeMargin<Medium>(BoundedSizeParameters(params), context, true)));
  }

  // The stage takes the address of the pipeline, so the pipeline is declared first: it is then
  // built before the stage and destroyed after it.
  DauberyRenderPipeline<T> pipeline{nullptr};
  std::shared_ptr<Data> data = std::make_shared<Data>();
  // Takes the type from the data's own pointer, which lets one harness serve both kinds of
  // pipeline data.
  decltype(Data::strokeRenderer) renderer = std::make_shared<typename decltype(Data::strokeRenderer)::element_type>();
  MediumRenderStage<T, Medium, FrameTask> stage{&pipeline};
  RenderContext<T> context;
  ParameterMap params;
  std::shared_ptr<Image<T>> source, output;
};

template <typename T>
class DrawingTileTaskTest : public testing::Test {};
using Depths = testing::Types<unsigned char, unsigned short>;
TYPED_TEST_SUITE(DrawingTileTaskTest, Depths);

// Ink paints a grey + alpha layer, the others one in the tile's format with
// alpha (the same alpha position); the stroke layer is that layer.
TYPED_TEST(DrawingTileTaskTest, EachMediumGetsItsStrokeLayer) {
  using T = TypeParam;
  const Rect tile(12, 9, 28, 21);
  const PixelFormat alphaFirst(kColorModelRGB, 3, true, 1, 0);
  for (const PixelFormat& format : {PixelFormat::RGB(), alphaFirst}) {
    // A generic lambda, because the ink and pencil harnesses are different types. The expected
    // work rectangle is the tile grown by the full margin, without clipping to the picture.
    auto check = [&](auto& h, bool ink) {
      const Rect work = tile.Inflated(h.Margin());
      // The checks sit inside the paint hook, so a task that skipped Render would pass them
      // unseen. The flag turns that into a failure.
      bool seen = false;
      h.renderer->paint = [&](Call<T>& call) {
        seen = true;
        ASSERT_NE(call.strokeLayer, nullptr);
        EXPECT_EQ(call.strokeLayer, ink ? call.greyLayer : call.paintLayer);
        EXPECT_EQ(call.heightLayer, nullptr);
        EXPECT_EQ(call.preparation, nullptr);
        EXPECT_EQ(call.workRect, work);
        const PixelFormat& f = call.strokeLayer->format;
        EXPECT_EQ(call.strokeLayer->GetRect(), work);
        EXPECT_TRUE(f.hasAlpha);
        EXPECT_EQ(f.straightAlpha, 0);
        EXPECT_EQ(f.colorModel, ink ? kColorModelGray : format.colorModel);
        EXPECT_EQ(f.colorChannels, ink ? 1 : 3);
        EXPECT_EQ(f.alphaLast, ink ? 1 : format.alphaLast);
        // The layer has to arrive cleared over its margin as well as the tile, because
        // PaintFromPosition takes non-zero alpha as a sign of prepared pixels.
        for (int y = work.top; y < work.bottom; ++y)
          for (int i = 0; i < work.Width() * f.totalChannels; ++i)
            ASSERT_EQ(call.strokeLayer->PixelAddress(work.left, y)[i], 0);
        PaintFromPosition<T>(call);
      };
      EXPECT_EQ(h.Run(tile), KWResult::kDone);
      EXPECT_TRUE(seen);
    };
    DrawingHarness<T, FakeDrawingMedium<InkTraits>> ink(format);
    check(ink, true);
    DrawingHarness<T, FakeDrawingMedium<ColorPencilTraits>> pencil(format);
    check(pencil, false);
  }
}

// The comics step runs before Render, over its own progress range.
TYPED_TEST(DrawingTileTaskTest, PreparationRunsFirst) {
  using T = TypeParam;
  DrawingHarness<T, FakeComicsMedium> h;
  // Both hooks append a letter, so the string shows the order and also that each ran once.
  std::string order;
  h.renderer->prepare = [&](Call<T>& call) {
    order += "p";
    ASSERT_NE(call.preparation, nullptr);
    FillFromSource<T>(call);
  };
  h.renderer->paint = [&](Call<T>& call) {
    order += "r";
    // The corner of the work rectangle belongs to the margin, so full alpha there shows that the
    // preparation covered the whole layer and that Render got the same one.
    const T* p = call.strokeLayer->PixelAddress(call.workRect.left, call.workRect.top);
    EXPECT_EQ(p[call.strokeLayer->format.AlphaIndex()], T(Full<T>()));
  };
  EXPECT_EQ(h.Run(Rect(0, 0, 40, 30)), KWResult::kDone);
  EXPECT_EQ(order, "pr");
}

// A renderer the set-up never made, or a preparation that finds no
// segmenter, fails the tile (-1) without reading a null pointer.
TYPED_TEST(DrawingTileTaskTest, MissingPiecesFailTheTile) {
  using T = TypeParam;
  DrawingHarness<T, FakeDrawingMedium<InkTraits>> ink;
  // Clears the pointer in the pipeline data; the harness still holds the renderer, but the task
  // has to go by the data.
  ink.data->strokeRenderer.reset();
  EXPECT_EQ(ink.Run(Rect(0, 0, 20, 15)), KWResult::kFailed);
  DrawingHarness<T, FakeComicsMedium> comics;
  // The exception has to end as a failed result, not leave Run. The zero call count then shows
  // that Render was skipped after the failed preparation.
  comics.renderer->prepare = [](Call<T>&) { throw RenderException("no segmenter"); };
  EXPECT_EQ(comics.Run(Rect(0, 0, 20, 15)), KWResult::kFailed);
  EXPECT_EQ(comics.renderer->calls, 0);
}

// Watercolour's paper lives in the base's canvasTexture.
TYPED_TEST(DrawingTileTaskTest, PaperFromTheBaseCanvas) {
  using T = TypeParam;
  DrawingHarness<T, FakeBaseCanvasMedium> h;
  h.data->canvasTexture = RidgedPaper();
  EXPECT_EQ(h.Run(Rect(4, 4, 30, 20)), KWResult::kDone);
  // The same set-up without any paper: the tile still has to finish, and it gives the result to
  // compare with.
  DrawingHarness<T, FakeBaseCanvasMedium> flat;
  EXPECT_EQ(flat.Run(Rect(4, 4, 30, 20)), KWResult::kDone);
  bool differs = false;
  // Compares the rows of the tile (4, 4, 30, 20), 26 pixels wide. Source, parameters and paint are
  // the same in both, so a difference can come from the paper alone.
  for (int y = 4; y < 20; ++y)
    differs |= std::memcmp(h.output->PixelAddress(4, y), flat.output->PixelAddress(4, y),
                           size_t(26) * size_t(h.output->buffer.pixelBytes)) != 0;
  EXPECT_TRUE(differs);
}

// ---- Whole renders through the driver ----------------------------------------

template <typename T>
std::shared_ptr<Image<T>> Picture(int width, int height, bool alpha);
// Each depth has its own sample picture function, so the template is specialised for both. With
// alpha the picture gains a fourth channel, which the render test reads at index 3.
template <>
std::shared_ptr<Image<unsigned char>> Picture<unsigned char>(int width, int height, bool alpha) {
  auto rgb = MakeSamplePicture8(width, height);
  return alpha ? media_test::WithAlphaRamp(*rgb) : rgb;
}
template <>
std::shared_ptr<Image<unsigned short>> Picture<unsigned short>(int width, int height, bool alpha) {
  auto rgb = MakeSamplePicture16(width, height);
  return alpha ? media_test::WithAlphaRamp(*rgb) : rgb;
}

// The inserts come after the medium's defaults and replace any values already there under the same
// keys.
ParameterMap RenderParams(int medium) {
  ParameterMap p = media_test::MediumDefaults(medium, 1234);
  p.insert(Code::CVpt, Code::CVp1);
  p.insert(Code::CVpa, 100);
  p.insert(Code::Brgh, 60);
  p.insert(Code::INcl, 50);
  p.insert(Code::BKva, 60);
  p.insert(Code::BKda, 40);
  p.insert(Code::COsb, 15);
  return p;
}

// The same three media that RegisterFakeDrawingMedia puts in place; the two lists have to be kept
// in step.
const int kFakeDrawingMedia[] = {Code::FiIN, Code::FiCP, Code::FiCO};

template <typename T>
class DrawingRenderTest : public testing::Test {};
TYPED_TEST_SUITE(DrawingRenderTest, Depths);

// With the canvas off nothing depends on the cut: 1, 7 and 16 pieces give
// the same bytes, with and without alpha.
TYPED_TEST(DrawingRenderTest, CutsAgreeWithTheCanvasOff) {
  using T = TypeParam;
  for (bool alpha : {false, true}) {
    const auto picture = Picture<T>(240, 160, alpha);
    for (int medium : kFakeDrawingMedia) {
      SCOPED_TRACE(std::to_string(medium) + (alpha ? " with alpha" : ""));
      ParameterMap params = RenderParams(medium);
      // CVpr follows the picture, so the pass with alpha also checks that the input alpha
      // survives.
      params.insert(Code::CVpr, alpha);
      media_test::RenderDriver driver;
      std::shared_ptr<Image<T>> first;
      // The render in one piece is the reference, and the other two are compared with it byte for
      // byte.
      for (int pieces : {1, 7, 16}) {
        media_test::RenderOptions options;
        options.pieces = pieces;
        options.disableCanvas = true;
        const auto out = driver.Render(params, *picture, options);
        ASSERT_EQ(out.result, KWResult::kDone);
        if (!first) {
          first = out.output;
          // Without this check, a render that just copied its input would agree across all cuts
          // and pass.
          EXPECT_FALSE(media_test::SameBytes(*first, *picture));
        } else {
          EXPECT_TRUE(media_test::SameBytes(*first, *out.output)) << pieces << " pieces";
        }
      }
      if (alpha) {  // CVpr on: the input alpha comes through
        // Samples both edges and the inside of one row, so a loss of alpha at a border shows too.
        for (int x : {0, 100, 239}) EXPECT_EQ(first->PixelAddress(x, 80)[3], picture->PixelAddress(x, 80)[3]);
      }
    }
  }
}

// With the canvas on, one thread or eight give the same bytes.
TYPED_TEST(DrawingRenderTest, ThreadsDoNotChangeTheBytes) {
  using T = TypeParam;
  const auto picture = Picture<T>(240, 160, false);
  for (int medium : kFakeDrawingMedia) {
    SCOPED_TRACE(medium);
    const ParameterMap params = RenderParams(medium);
    media_test::RenderOptions serial;
    // The number of pieces is the same for both renders, because equal bytes across different cuts
    // are tested with the canvas off. Copying the options leaves the thread count as the one
    // difference.
    serial.pieces = 8;
    serial.threads = 1;
    media_test::RenderOptions parallel = serial;
    parallel.threads = 8;
    media_test::RenderDriver driver;
    const auto a = driver.Render(params, *picture, serial);
    const auto b = driver.Render(params, *picture, parallel);
    ASSERT_EQ(a.result, KWResult::kDone);
    ASSERT_EQ(b.result, KWResult::kDone);
    EXPECT_TRUE(media_test::SameBytes(*a.output, *b.output));
  }
}

}  // namespace

// The registration is passed as a function to the shared driver main, so that the renders by
// medium code below it find the fake stages.
int main(int argc, char** argv) { return media_test::RenderDriverMain(argc, argv, &RegisterFakeDrawingMedia); }
