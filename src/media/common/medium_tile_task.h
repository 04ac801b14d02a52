// The tile task of the stroke media (paint, impasto, pastel, pencil sketch),
// written once over the medium. Each task copies the source into its tile,
// builds the medium's stroke settings and the working rectangle (the tile
// grown by the stroke margin), has the medium's shared stroke renderer paint
// working layers over it, and finishes the tile in place (tile_finishing.h).
//
// A medium declares its tile task with a policy and an alias:
//
//   struct PaintTileMedium {
//     // The row of the stroke-constant table: settings function and margin.
//     static constexpr MediumIndex kMedium = kPaint;
//     static constexpr TileFinishing kFinishing = TileFinishing::kPaint;
//     // A tile without brush textures keeps the copied source (Paint only).
//     static constexpr bool kNeedsBrushTextures = true;
//     template <typename T> using Data = PaintPipelineData<T>;
//     // The medium's own renderer call, with what it needs of the call.
//     template <typename T>
//     static void Render(MediumTileCall<T, Data<T>>& call) {
//       call.renderer->Render(call.context, call.settings, *call.paintLayer, call.source, call.tile, call.data,
//                             *call.heightLayer, call.canvasTile, call.progress);
//     }
//   };
//   template <typename T> using PaintTileTask = MediumTileTaskFrame<T, PaintTileMedium>;
//   ...
//   RegisterMediumStages<kPaint, PaintPipelineData, PaintSetupTask, PaintTileTask>();
//
// Tasks run in parallel, one per tile; each writes only its own tile and its
// own layers, and reads the pipeline data, the renderer, the source and the
// parameters. No locks.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>

#include "filter/four_char_code.h"
#include "filter/parameter_map.h"
#include "image/image.h"
#include "image/progress.h"
#include "image/rect.h"
#include "image/render_exception.h"
#include "media/common/medium_stroke_settings.h"
#include "media/common/tile_finishing.h"
#include "paint/toolkit/canvas_texture.h"
#include "paint/toolkit/stroke_settings.h"
#include "render/pipeline/render_stage.h"
#include "render/stages/media_pipeline_data.h"
#include "render/stages/stage_family.h"
#include "render/stages/stroke_margin.h"

// The parameters with the percentages that size brushes, margins and paper
// (PTbs, PTma, CVcs) held to their controls' range 0..100; a map whose
// values are in range comes back unchanged. Set-up and tile tasks of one
// medium read their geometry through it, so both agree.
ParameterMap BoundedSizeParameters(const ParameterMap& params);

// A one-channel 8-bit image over the canvas field's pixels, in the form the
// paper tiling takes; it keeps the field alive.
std::shared_ptr<Image<unsigned char>> CanvasImageView(const std::shared_ptr<SingleChannelImage<unsigned char>>& field);

// Throws std::bad_alloc when bytesPerPixel x the pixels of area (64-bit)
// exceed the machine's physical memory: under overcommit such a block would
// be handed out and then end the process when touched.
void RequireWorkingMemory(const Rect& area, int64_t bytesPerPixel);

// What a medium's renderer call receives. The layers that the medium does
// not use are null: paint, impasto and pastel get paintLayer and
// heightLayer, the pencil sketch greyLayer. All layers cover workRect and
// are all 0 on entry; the renderer leaves the colour layer with straight
// alpha. data is only read.
template <typename T, class Data>
struct MediumTileCall {
  using RendererPtr = decltype(Data::strokeRenderer);

  RendererPtr renderer;  // never null here; held for the whole call
  const RenderContext<T>& context;
  StrokeSettings& settings;
  TileRenderStageTask<T>& task;
  Image<T>* paintLayer;
  Image<unsigned short>* heightLayer;
  Image<T>* greyLayer;
  const Image<T>& source;  // the context's input image
  const Image<T>& tile;    // holding the copied source; its rectangle is the tile
  Data& data;
  SingleChannelImage<T>& canvasTile;
  ProgressRange& progress;
  Rect workRect;
};

namespace tile_task_detail {

class NoProgress : public ProgressUpdateSink {
 public:
  void SetProgress(double) override {}
};

template <typename ImageT>
void ClearImage(ImageT& image) {
  const KWImageBuffer& b = image.buffer;
  if (b.rect.IsEmpty()) return;
  for (int y = b.rect.top; y < b.rect.bottom; ++y)
    std::memset(b.ByteAddress(b.rect.left, y), 0, size_t(b.rect.Width()) * size_t(b.pixelBytes));
}

}  // namespace tile_task_detail

template <typename T, class Medium>
class MediumTileTaskFrame : public TileRenderStageTask<T> {
 public:
  using Data = typename Medium::template Data<T>;
  using TileRenderStageTask<T>::TileRenderStageTask;

  void Run() override {
    Image<T>* tile = this->tileImage.get();
    if (!tile || tile->GetRect().IsEmpty()) return;
    const RenderContext<T>& context = *this->context;
    AbortTester* abort = context.abortTester;
    if (abort) abort->ThrowIfAborted();
    Data* data = dynamic_cast<Data*>(StageData<T>(this->stage));
    if (!data || !context.parameters || !context.inputImage) throw RenderException("tile task without its render");
    const Image<T>& source = *context.inputImage;
    tile->CopyFrom(source);

    const ParameterMap params = BoundedSizeParameters(*context.parameters);
    StrokeSettings settings;
    SetupMediumStrokeSettings<Medium::kMedium>(settings, params, context, data->canvasEnabled, context.scale);
    const float margin = MediumStrokeMargin<Medium::kMedium>(params, context, data->canvasEnabled);
    const Rect workRect = tile->GetRect().Inflated(MarginPixels(double(margin)));
    if (Medium::kNeedsBrushTextures && !data->brushTextures) return;
    // Held for the whole run: a later set-up may replace the data's one.
    const typename MediumTileCall<T, Data>::RendererPtr renderer = data->strokeRenderer;
    if (!renderer) throw RenderException("no stroke renderer");

    constexpr bool kSketch = Medium::kFinishing == TileFinishing::kSketch;
    // Colour (or grey) layer, height layer and its copy, paper tile, relief field.
    const int64_t colorBytes = int64_t(kSketch ? 2 : tile->format.colorChannels + 1) * int64_t(sizeof(T));
    const int64_t heightBytes = kSketch ? 0 : 4 + 2;
    RequireWorkingMemory(workRect.Inflated(1), colorBytes + heightBytes + int64_t(sizeof(T)) + 4);

    tile_task_detail::NoProgress silent;
    ProgressUpdateSink* sink = this->progressSink ? this->progressSink.get() : &silent;
    const TileProgressPlan& plan = ProgressPlanFor(Medium::kFinishing);
    ProgressRange paperRange(sink, plan.paper[0], plan.paper[1]);
    ProgressRange strokesRange(sink, plan.strokes[0], plan.strokes[1]);

    std::unique_ptr<Image<T>> paintLayer;
    std::unique_ptr<Image<unsigned short>> heightLayer;
    std::unique_ptr<Image<T>> greyLayer;
    if (kSketch) {
      greyLayer = std::make_unique<Image<T>>(PixelFormat(kColorModelGray, 1, true, 0, 1), workRect);
      tile_task_detail::ClearImage(*greyLayer);
      if (abort) abort->ThrowIfAborted();
    } else {
      const PixelFormat& f = tile->format;
      paintLayer = std::make_unique<Image<T>>(PixelFormat(f.colorModel, f.colorChannels, true, 0, f.alphaLast), workRect);
      tile_task_detail::ClearImage(*paintLayer);
      if (abort) abort->ThrowIfAborted();
      heightLayer = std::make_unique<Image<unsigned short>>(PixelFormat(kColorModelGray, 1, true, 0, 1), workRect);
      tile_task_detail::ClearImage(*heightLayer);
      if (abort) abort->ThrowIfAborted();
    }

    // No paper chosen, or one that never loaded: a flat tile of 0.
    SingleChannelImage<T> canvasTile(workRect);
    std::shared_ptr<Image<unsigned char>> canvas;
    if (GetIntParameter(params, Code::CVpt) != Code::CVp0 && data->mediumCanvasTexture)
      canvas = CanvasImageView(data->mediumCanvasTexture);
    FillCanvasTile<T>(canvas, canvasTile, data->canvasScale, context, abort, &paperRange);

    MediumTileCall<T, Data> call{renderer,         context,         settings, *this,       paintLayer.get(),
                                 heightLayer.get(), greyLayer.get(), source,   *tile,       *data,
                                 canvasTile,       strokesRange,    workRect};
    Medium::Render(call);

    TileFinishingInput<T> finishing;
    finishing.medium = Medium::kFinishing;
    finishing.context = &context;
    finishing.tile = tile;
    finishing.paintLayer = paintLayer.get();
    finishing.heightLayer = heightLayer.get();
    finishing.greyLayer = greyLayer.get();
    finishing.canvasTile = &canvasTile;
    finishing.brushSize = settings.brushSize;
    finishing.canvasEnabled = data->canvasEnabled;
    finishing.canvasScale = data->canvasScale;
    finishing.progress = sink;
    FinishTile(finishing);
  }
};
