/*
 * Paints one tile in a fixed order: background dots, paper grain, a blend toward the softened
 * source, then each active area over the result. An area gets its own cleared colour and height
 * layers, which are painted, blended toward the same softened source and merged through the area's
 * mask. Colours stay premultiplied throughout and are converted to straight alpha at the very end.
 * Render is const and works on the caller's layers and its own locals, which lets tile tasks share
 * one renderer.
 */
#include "media/pointillism/pointillism_stroke_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "masks/mask_layer_set.h"
#include "media/common/blurred_source.h"
#include "media/common/medium_tile_task.h"
#include "paint/toolkit/brush_dab_renderer.h"
#include "paint/toolkit/brush_texture.h"
#include "paint/toolkit/masked_blending.h"
#include "paint/toolkit/photorealism.h"
#include "paint/toolkit/pixel_values.h"
#include "paint/toolkit/raster_operations.h"
#include "paint/toolkit/relative_amount.h"
#include "params/four_char_code.h"

using namespace Code;

namespace {

constexpr double kPhotorealismBias = 0.2;
constexpr int kDotCellSide = 32;
// Brush textures: grey, height and coverage, 16-bit.
constexpr int64_t kTextureBytesPerTexel = 3 * 2;

// The copy has the format and rectangle of the given layer but none of its content.
template <typename ImageT, typename PixelT>
ImageT ClearedLike(const ImageT& layer) {
  ImageT image(layer.format, layer.GetRect());
  FillImage(image, PixelT(image.format));
  return image;
}

// The twenty variants of one painting, their textures checked against
// memory first (the size comes from outside input), then drawn at the size
// the image allows.
template <typename T>
void BuildDotOperations(Image<T>& colour, Image<unsigned short>& height, RasterOperationList& ops, float size,
                        float thickness, int seed, float variation, const BrushImageList& brushes, const Rect& image) {
  // The side is held to 1..32767 before it is used as an int; NaN fails the first test and gives
  // 1.
  const double side = std::ceil(double(size));
  const int h = side >= 1.0 ? (side <= 32767.0 ? int(side) : 32767) : 1;
  // Twenty variants at 6 bytes a texel make 120 bytes for each texel position, so a side of 100
  // asks for 1.2 million bytes.
  RequireWorkingMemory(Rect(0, 0, h, h),
                       int64_t(PointillismStrokeRenderer<T, unsigned char>::kVariants) * kTextureBytesPerTexel);
  BuildPaintOperations<T>(colour, height, ops, PointillismStrokeRenderer<T, unsigned char>::kVariants,
                          TextureSizeWithinImage(size, image), 0.8 + 0.19999999999999996 * double(thickness),
                          double(thickness), seed, variation, brushes);
}

template <typename V>
const std::vector<V>& ListAt(const std::vector<std::vector<V>>& lists, int i) {
  // An area beyond the lists made at set-up gets this shared empty list, and so paints no dots.
  static const std::vector<V> kNone;
  return size_t(i) < lists.size() ? lists[size_t(i)] : kNone;
}

}  // namespace

// Full photorealism gives only a quarter: 100 becomes 0.25 and 40 becomes 0.1.
float PointillismBackgroundBlend(int photorealism) {
  return std::clamp(float(photorealism) * 0.0025f, 0.0f, 1.0f);
}

float PointillismAreaVariation(float variation, float areaVariation) {
  return 0.5f * AdjustFractionByRelative(variation, std::clamp(areaVariation, -1.0f, 1.0f));
}

float PointillismAreaBrushSize(float brushSize, float minimumSize, float areaSize) {
  // A brush of 20 with a relative size of -1 would be 10; with a minimum of 12 it stays at 12.
  return std::max(minimumSize, brushSize * (1.0f + 0.5f * areaSize));
}

template <typename T, typename U>
void PointillismStrokeRenderer<T, U>::Render(const RenderContext<T>& context, const StrokeSettings& settings,
                                             Image<T>& strokeLayer, const Image<T>& source, const Image<T>& tile,
                                             const DauberyPipelineData<T>& data, Image<unsigned short>& heightLayer,
                                             const SingleChannelImage<T>& paperTile,
                                             ProgressUpdateSink& progress, const Rect* centres) const {
  const MaskLayerSet areas = data.maskLayers;
  const Rect layerRect = strokeLayer.GetRect();
  // This rectangle chooses dots by centre and may be larger than the layer. The tile task passes
  // the whole working rectangle, so a dot centred off the layer can still paint the part that
  // reaches into it.
  const Rect dotCentres = centres ? *centres : layerRect;
  if (layerRect.Width() <= 2 || layerRect.Height() <= 2) return;
  if (!brushTextures || !brushTextures->GetBrush(0)) throw RenderException("pointillism renderer without brushes");

  DummyAbortTester never;
  AbortTester& abort = context.abortTester ? *context.abortTester : never;
  // The ranges nest: the background takes the first half, its dots 0 to 0.4 of the total and the
  // grain 0.4 to 0.5.
  ProgressRange backgroundRange(&progress, 0.0, 0.5);
  ProgressRange sourceRange(&progress, 0.5, 0.6);
  ProgressRange dotRange(&backgroundRange, 0.0, 0.8);
  ProgressRange grainRange(&backgroundRange, 0.8, 1.0);
  ProgressRange blendRange(&progress, 0.6, 0.7);
  ProgressRange areaRange(&progress, 0.7, 1.0);

  const ParameterMap& params = settings.parameters;
  const float b = settings.brushSize;
  const int seed = settings.seed;
  const Rect& tileRect = tile.GetRect();

  const auto brushes = brushTextures->GetBrush(0)->GetSlot(0);

  const float th = float(GetIntParameter(params, PTth)) * 0.01f;
  const float cv = float(GetIntParameter(params, COcv)) * 0.01f;
  // Dots are stored in working pixels; this transform takes them to the pixels of the image being
  // rendered.
  const WorkToImageTransformF transform = settings.WorkToImageTransformF(context.scale);
  {
    // The list lives only in this block, so it is destroyed before the blurred copy below is made.
    RasterOperationList ops;
    BuildDotOperations<T>(strokeLayer, heightLayer, ops, 2.0f * b, th, seed, cv, brushes, context.renderRect);
    // Past the tile only the finishing's one pixel is read.
    DabCells read(layerRect, kDotCellSide);
    read.Mark(tileRect.Inflated(2));
    RenderBrushDabsInCells<T>(backgroundDots, strokeLayer, heightLayer, dotCentres, ops, transform, &abort,
                              &dotRange, read);
  }
  // A value of 50 gives a grain of 0.1; with the canvas switched off it is 0.
  const float grain =
      0.2f * (settings.canvasEnabled ? float(GetIntParameter(params, CVpa)) * 0.01f : 0.0f);
  // Applied before the blend, so the photograph mixed in afterwards is not thinned by the grain.
  // The area layers below do not pass through this call.
  ApplyPaperGrain<T>(strokeLayer, paperTile, grain, seed, &abort, &grainRange);
  backgroundRange.SetProgress(1.0);
  // Blurred once the background strokes are down, so it never lives beside
  // their working layers.
  const float sigma = float(0.3 * double(b) * settings.smoothingFactor);
  // Made once and used for the background and every area.
  const Image<T> softened = BlurredSource(source, tileRect, sigma, &abort, &sourceRange);
  const int photorealism = GetIntParameter(params, PTet);
  BlendTowardSource<T>(strokeLayer, softened, tileRect, PointillismBackgroundBlend(photorealism), &abort, &blendRange,
                       kPhotorealismBias);

  const int n = std::clamp(areas.layerCount, 0, MaskLayerSet::kSlotCount);
  for (int i = 0; i < n; ++i) {
    ProgressRange area(&areaRange, double(i) / n, double(i + 1) / n);
    ProgressRange areaDots(&area, 0.1, 0.3);
    ProgressRange areaBlend(&area, 0.7, 0.8);
    ProgressRange areaMask(&area, 0.9, 1.0);
    if (!areas.IsLayerActive(i)) continue;
    const LayerParameters values = areas.GetLayerParameters(i);
    const std::shared_ptr<SingleChannelImage<T>> mask = data.GetLayerMask(i, context.passCode);
    // An area without a prepared mask covers nothing.
    if (!mask) continue;
    // Merging is confined to the part of the mask inside this layer. An area that misses the tile
    // is skipped before its two layers are allocated.
    const Rect box = MaskBoundingBox<T>(*mask).Intersected(layerRect);
    if (box.IsEmpty()) continue;

    // Fresh layers for each area keep its dots apart from the background and from other areas
    // until the merge; they are released at the end of the pass, so only one pair exists at a
    // time.
    Image<T> areaColour = ClearedLike<Image<T>, Pixel<T>>(strokeLayer);
    Image<unsigned short> areaHeight = ClearedLike<Image<unsigned short>, Pixel<unsigned short>>(heightLayer);
    // Doubled for the textures below, as the background's brush size is.
    const float size = PointillismAreaBrushSize(b, settings.minBrushSize, values.GetRelativeAmount(BEsi));
    const float areaThickness = AdjustFractionByRelative(th, values.GetRelativeAmount(BEbt));
    // The helper halves the variation, whereas the background above uses cv in full.
    const float areaVariation = PointillismAreaVariation(cv, values.GetRelativeAmount(BEcv));
    {
      RasterOperationList ops;
      BuildDotOperations<T>(areaColour, areaHeight, ops, 2.0f * size, areaThickness, seed, areaVariation, brushes,
                            context.renderRect);
      RenderBrushDabs<T>(ListAt(layerDots, i), areaColour, areaHeight, dotCentres, ops, transform, &abort,
                         &areaDots);
    }
    const float e = float(photorealism) * 0.01f;
    // The same quarter scale as the background's blend: with photorealism at 80, a fraction left
    // unadjusted at 0.8 gives 0.2.
    const float areaAmount = 0.25f * AdjustFractionByRelative(e, values.GetRelativeAmount(BEpr));
    BlendTowardSource<T>(areaColour, softened, tileRect, std::clamp(areaAmount, 0.0f, 1.0f), &abort, &areaBlend,
                         kPhotorealismBias);
    // The heights are cut by the mask before they are composited, since that call takes no mask;
    // without this step the area's relief would spill over the whole box. The colour needs no such
    // step because its blend takes the mask directly. Later areas go over earlier ones.
    MultiplyLayerByMask<T>(areaHeight, *mask, box, 1.0f, &abort, &areaMask);
    CompositeOverInRect<unsigned short>(box, areaHeight, heightLayer);
    BlendThroughMask<T>(box, strokeLayer, areaColour, *mask);
  }
  // Must follow the last merge, because the blends above work on premultiplied colour.
  UnpremultiplyImage(strokeLayer);
  progress.SetProgress(1.0);
}

// Both depths use 8-bit dots, hence the fixed second argument; these match the extern declarations
// in the header.
template class PointillismStrokeRenderer<unsigned char, unsigned char>;
template class PointillismStrokeRenderer<unsigned short, unsigned char>;
