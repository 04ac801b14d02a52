// The tile task of the stroke media, written once over the medium. Each
// task copies the source into its tile, builds the medium's stroke settings and the working
// rectangle (the tile grown by the stroke margin), has the medium's shared
// stroke renderer paint working layers over it, and finishes the tile in
// place (tile_finishing.h).
//
// A medium declares its tile task with a policy over its traits (which
// give Data, kStrokes, StrokeMargin and kFinishing) and an alias:
//
//   struct PaintTileMedium : PaintTraits {
//     // A tile without brush textures keeps the copied source (false when
//     // left out).
//     static constexpr bool kNeedsBrushTextures = true;
//     // The medium's own renderer call, with what it needs of the call.
//     template <typename T>
//     static void Render(MediumTileCall<T, Data<T>>& call) {
//       call.renderer->Render(call.context, call.settings, *call.paintLayer, call.source, call.tile, call.data,
//                             *call.heightLayer, call.canvasTile, call.progress);
//     }
//     // Optional: a step between the paper tile and Render (a medium that
//     // segments its source fills the stroke layer here), reporting into
//     // *call.preparation.
//     // template <typename T> static void Prepare(MediumTileCall<T, Data<T>>& call);
//   };
//   template <typename T> using PaintTileTask = MediumTileTaskFrame<T, PaintTileMedium>;
//   ...
//   RegisterMediumStages<PaintTraits, PaintSetupTask, PaintTileTask>();
//
// Tasks run in parallel, one per tile; each writes only its own tile and its
// own layers, and reads the pipeline data, the renderer, the source and the
// parameters. No locks.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "image/image.h"
#include "image/progress.h"
#include "image/rect.h"
#include "image/render_exception.h"
#include "media/common/medium_pipeline_data.h"
#include "media/common/medium_stroke_settings.h"
#include "media/common/stroke_costs.h"
#include "media/common/stroke_margin.h"
#include "media/common/tile_finishing.h"
#include "paint/toolkit/canvas_texture.h"
#include "paint/toolkit/stroke_settings.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"
#include "render/pipeline/render_stage.h"
#include "render/stages/stage_family.h"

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

// The rectangle a tile's working layers cover: the tile grown by the stroke
// margin, within the image's reach (WithinImageReach).
Rect WorkingLayerRect(const Rect& tile, int marginPixels, const Rect& image);

// What a medium's renderer call receives. The layers that the medium's
// finishing style does not take are null: a grey stroke layer gives
// greyLayer (grey + alpha), a colour one paintLayer, with heightLayer when
// the style has one. strokeLayer is whichever of greyLayer and paintLayer
// the style takes. All layers cover workRect, or only the tile grown by the
// medium's halo when it declares one (tile_task_detail::LayerHalo; the height
// layer may reach less far, HeightLayerHalo), are all 0 on entry and have
// premultiplied-flag formats (straightAlpha 0); the renderer leaves the colour
// layer with straight alpha. canvasTile covers the
// layers too, unless the medium says its renderer never reads it
// (kRendererReadsPaper false). data is only read.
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
  ProgressRange& progress;  // the render step's range
  Rect workRect;
  Image<T>* strokeLayer;
  // The preparation step's range; null for a medium without Prepare.
  ProgressRange* preparation;
};

namespace tile_task_detail {

template <typename ImageT>
void ClearImage(ImageT& image) {
  const KWImageBuffer& b = image.buffer;
  if (b.rect.IsEmpty()) return;
  for (int y = b.rect.top; y < b.rect.bottom; ++y)
    std::memset(b.ByteAddress(b.rect.left, y), 0, size_t(b.rect.Width()) * size_t(b.pixelBytes));
}

// Which working layers a finishing branch takes.
struct TileLayerSet {
  bool color;   // paintLayer: the tile's format with alpha
  bool height;  // heightLayer: 16-bit grey, + alpha unless HeightLayerAlpha says not
  bool grey;    // greyLayer: grey + alpha in T
};
constexpr TileLayerSet LayersOf(const TileFinishingStyle& f) {
  const bool grey = f.strokeLayer != TileStrokeLayer::kColor;
  return {!grey, f.heightLayer, grey};
}

template <class Medium, class = void>
struct NeedsBrushTextures : std::false_type {};
template <class Medium>
struct NeedsBrushTextures<Medium, std::void_t<decltype(Medium::kNeedsBrushTextures)>>
    : std::bool_constant<Medium::kNeedsBrushTextures> {};

// How far past the tile a medium's layers must reach; -1, the whole working
// rectangle, when the medium does not say. A medium may declare kLayerHalo
// when its renderer draws every stroke that touches a layer, whatever the
// layer's size, and nothing after it reads further from the tile: the
// margin is then needed only to find those strokes.
template <class Medium, class = void>
struct LayerHalo : std::integral_constant<int, -1> {};
template <class Medium>
struct LayerHalo<Medium, std::void_t<decltype(Medium::kLayerHalo)>>
    : std::integral_constant<int, Medium::kLayerHalo> {};

// A medium whose halo depends on its settings (one mode reads its layers
// over the margin, another only near the tile) gives
// static int LayerHaloFor(const StrokeSettings&) instead.
template <class Medium, class = void>
struct HasSettingsHalo : std::false_type {};
template <class Medium>
struct HasSettingsHalo<Medium, std::void_t<decltype(Medium::LayerHaloFor(std::declval<const StrokeSettings&>()))>>
    : std::true_type {};

template <class Medium>
int LayerHaloOf(const StrokeSettings& settings) {
  if constexpr (HasSettingsHalo<Medium>::value)
    return Medium::LayerHaloFor(settings);
  else
    return LayerHalo<Medium>::value;
}

// Whether the medium's renderer reads the paper tile (true when it does not
// say). The finishing reads it only around the tile, so a medium whose
// renderer never does keeps no paper over the rest of its layers.
template <class Medium, class = void>
struct RendererReadsPaper : std::true_type {};
template <class Medium>
struct RendererReadsPaper<Medium, std::void_t<decltype(Medium::kRendererReadsPaper)>>
    : std::bool_constant<Medium::kRendererReadsPaper> {};

// Whether the height layer keeps a coverage beside its value (true when the
// medium does not say). A medium whose renderer and finishing read only the
// value keeps one channel.
template <class Medium, class = void>
struct HeightLayerAlpha : std::true_type {};
template <class Medium>
struct HeightLayerAlpha<Medium, std::void_t<decltype(Medium::kHeightLayerAlpha)>>
    : std::bool_constant<Medium::kHeightLayerAlpha> {};

// How far past the tile the height layer must reach; -1, all of the layers'
// rectangle, when the medium does not say. A medium whose renderer and
// finishing read the heights only that near the tile may declare
// kHeightLayerHalo: strokes then paint heights only there.
template <class Medium, class = void>
struct HeightLayerHalo : std::integral_constant<int, -1> {};
template <class Medium>
struct HeightLayerHalo<Medium, std::void_t<decltype(Medium::kHeightLayerHalo)>>
    : std::integral_constant<int, Medium::kHeightLayerHalo> {};

template <class Medium, class Call, class = void>
struct HasPrepare : std::false_type {};
template <class Medium, class Call>
struct HasPrepare<Medium, Call, std::void_t<decltype(Medium::Prepare(std::declval<Call&>()))>> : std::true_type {};

// The scaled paper: the medium's own field, or the base's when it keeps none.
template <class Data, class = void>
struct HasMediumCanvas : std::false_type {};
template <class Data>
struct HasMediumCanvas<Data, std::void_t<decltype(std::declval<Data&>().mediumCanvasTexture)>> : std::true_type {};
template <class Data>
const std::shared_ptr<SingleChannelImage<unsigned char>>& ScaledPaper(const Data& data) {
  if constexpr (HasMediumCanvas<Data>::value)
    return data.mediumCanvasTexture;
  else
    return data.canvasTexture;
}

// A medium that says what its planned strokes cost its tiles gives
// template <class R> static void AddStrokeCosts(StrokeCostCall<R>&).
template <class Medium, class Renderer, class = void>
struct HasStrokeCosts : std::false_type {};
template <class Medium, class Renderer>
struct HasStrokeCosts<Medium, Renderer,
                      std::void_t<decltype(Medium::AddStrokeCosts(std::declval<StrokeCostCall<Renderer>&>()))>>
    : std::true_type {};

}  // namespace tile_task_detail

template <typename T, class Medium>
class MediumTileTaskFrame : public TileRenderStageTask<T> {
 public:
  using Data = typename Medium::template Data<T>;
  using TileRenderStageTask<T>::TileRenderStageTask;

  // The Render stage's piece costs from the medium's planned strokes; empty
  // (the pieces' own order) for a medium that does not say, or before its
  // strokes are planned.
  static std::vector<double> PieceCosts(const RenderStage<T>& stage, const std::vector<Rect>& pieces,
                                        const RenderContext<T>& context) {
    using Renderer = std::remove_cv_t<std::remove_reference_t<decltype(*std::declval<Data&>().strokeRenderer)>>;
    if constexpr (!tile_task_detail::HasStrokeCosts<Medium, Renderer>::value) {
      (void)stage, (void)pieces, (void)context;
      return {};
    } else {
      const Data* data = dynamic_cast<const Data*>(StageData<T>(&stage));
      if (!data || !data->strokeRenderer || !context.parameters || !context.outputImage) return {};
      const ParameterMap params = BoundedSizeParameters(*context.parameters);
      StrokeSettings settings;
      SetupMediumStrokeSettings<Medium>(settings, params, context, data->canvasEnabled, context.scale);
      PieceCostMap map(context.outputImage->GetRect());
      StrokeCostCall<Renderer> call{map, *data->strokeRenderer, settings.WorkToImageTransformF(context.scale),
                                    settings.WorkToImageTransform(context.scale)};
      Medium::AddStrokeCosts(call);
      if (map.IsEmpty()) return {};
      std::vector<double> costs;
      costs.reserve(pieces.size());
      for (const Rect& piece : pieces) costs.push_back(map.CostOf(piece));
      return costs;
    }
  }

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
    SetupMediumStrokeSettings<Medium>(settings, params, context, data->canvasEnabled, context.scale);
    const float margin = MediumStrokeMargin<Medium>(params, context, data->canvasEnabled);
    const Rect workRect = WorkingLayerRect(tile->GetRect(), MarginPixels(double(margin)), context.renderRect);
    const int halo = tile_task_detail::LayerHaloOf<Medium>(settings);
    const Rect layerRect = halo >= 0 ? workRect.Intersected(tile->GetRect().Inflated(halo)) : workRect;
    if (tile_task_detail::NeedsBrushTextures<Medium>::value && !data->brushTextures) return;
    // Held for the whole run: a later set-up may replace the data's one.
    const typename MediumTileCall<T, Data>::RendererPtr renderer = data->strokeRenderer;
    if (!renderer) throw RenderException("no stroke renderer");

    constexpr tile_task_detail::TileLayerSet kLayers = tile_task_detail::LayersOf(Medium::kFinishing);
    constexpr bool kCoverage = Medium::kFinishing.strokeLayer == TileStrokeLayer::kInkCoverage;
    // Layers, the height layer's copy, paper tile, relief field, ink coverage.
    constexpr bool kHeightAlpha = tile_task_detail::HeightLayerAlpha<Medium>::value;
    const int64_t sample = int64_t(sizeof(T));
    const int64_t layerBytes = (kLayers.color ? int64_t(tile->format.colorChannels + 1) * sample : 0) +
                               (kLayers.grey ? 2 * sample : 0) + (kLayers.height ? (kHeightAlpha ? 4 : 2) + 2 : 0) +
                               (kCoverage ? sample : 0);
    RequireWorkingMemory(layerRect.Inflated(1), layerBytes + sample + 4);

    NullProgressSink silent;
    ProgressUpdateSink* sink = this->progressSink ? this->progressSink.get() : &silent;
    const TileProgressPlan& plan = Medium::kFinishing.plan;
    ProgressRange paperRange(sink, plan.paper[0], plan.paper[1]);
    ProgressRange preparationRange(sink, plan.preparation[0], plan.preparation[1]);
    ProgressRange strokesRange(sink, plan.strokes[0], plan.strokes[1]);

    std::unique_ptr<Image<T>> paintLayer;
    std::unique_ptr<Image<unsigned short>> heightLayer;
    std::unique_ptr<Image<T>> greyLayer;
    if (kLayers.grey) {
      greyLayer = std::make_unique<Image<T>>(PixelFormat(kColorModelGray, 1, true, 0, 1), layerRect);
      tile_task_detail::ClearImage(*greyLayer);
      if (abort) abort->ThrowIfAborted();
    }
    if (kLayers.color) {
      const PixelFormat& f = tile->format;
      paintLayer =
          std::make_unique<Image<T>>(PixelFormat(f.colorModel, f.colorChannels, true, 0, f.alphaLast), layerRect);
      tile_task_detail::ClearImage(*paintLayer);
      if (abort) abort->ThrowIfAborted();
    }
    if (kLayers.height) {
      constexpr int kHeightHalo = tile_task_detail::HeightLayerHalo<Medium>::value;
      const Rect heightRect =
          kHeightHalo >= 0 ? layerRect.Intersected(tile->GetRect().Inflated(kHeightHalo)) : layerRect;
      heightLayer =
          std::make_unique<Image<unsigned short>>(PixelFormat(kColorModelGray, 1, kHeightAlpha, 0, 1), heightRect);
      tile_task_detail::ClearImage(*heightLayer);
      if (abort) abort->ThrowIfAborted();
    }

    // No paper chosen, or one that never loaded: a flat tile of 0.
    // Over the layers, with the levels of the whole canvas.
    const Rect paperRect = tile_task_detail::RendererReadsPaper<Medium>::value
                               ? layerRect
                               : layerRect.Intersected(tile->GetRect().Inflated(1));
    SingleChannelImage<T> canvasTile(paperRect);
    std::shared_ptr<Image<unsigned char>> canvas;
    const std::shared_ptr<SingleChannelImage<unsigned char>>& scaledPaper = tile_task_detail::ScaledPaper(*data);
    if (GetIntParameter(params, Code::CVpt) != Code::CVp0 && scaledPaper) canvas = CanvasImageView(scaledPaper);
    FillCanvasTile<T>(canvas, canvasTile, abort, &paperRange);

    using Call = MediumTileCall<T, Data>;
    constexpr bool kPrepares = tile_task_detail::HasPrepare<Medium, Call>::value;
    Image<T>* strokeLayer = kLayers.grey ? greyLayer.get() : paintLayer.get();
    Call call{renderer,         context,       settings,     *this,  paintLayer.get(),
              heightLayer.get(), greyLayer.get(), source,     *tile,  *data,
              canvasTile,       strokesRange,  workRect,     strokeLayer, kPrepares ? &preparationRange : nullptr};
    if constexpr (kPrepares) Medium::Prepare(call);
    Medium::Render(call);

    TileFinishingInput<T> finishing;
    finishing.style = &Medium::kFinishing;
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
