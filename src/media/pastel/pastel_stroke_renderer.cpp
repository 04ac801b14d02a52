/*
 * Paints one tile in pastel, working in premultiplied colour with a separate height layer.
 * BuildPass turns brush images, a size and the pass values into raster operations, and the dab or
 * curve call after it draws with them, so each build must directly precede its own strokes. The
 * background gets its strokes, then the paper grain, then a pull toward the blurred source. Each
 * active area repeats these steps in layers of its own before its mask merges them into the tile,
 * and straight colour is restored once at the very end.
 */
#include "media/pastel/pastel_stroke_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "masks/mask_layer_set.h"
#include "media/common/blurred_source.h"
#include "media/common/dab_reach.h"
#include "media/common/medium_parameters.h"
#include "media/common/medium_tile_task.h"
#include "paint/toolkit/brush_body.h"
#include "paint/toolkit/brush_dab_renderer.h"
#include "paint/toolkit/brush_texture.h"
#include "paint/toolkit/masked_blending.h"
#include "paint/toolkit/photorealism.h"
#include "paint/toolkit/pixel_values.h"
#include "paint/toolkit/raster_operations.h"
#include "paint/toolkit/relative_amount.h"
#include "params/four_char_code.h"
#include "render/stages/stage_family.h"

namespace {

constexpr double kPhotorealismBias = 0.2;

// The square of one pass's brush textures, with the side limits
// BuildPaintOperations applies.
Rect PassTextureRect(float size) {
  // A size of 12.3 gives a side of 13; the lower limit keeps the rectangle from being empty.
  const double side = std::clamp(std::ceil(double(size)), 1.0, 32767.0);
  return Rect(0, 0, int(side), int(side));
}

template <typename T>
Image<T> Cleared(const PixelFormat& format, const Rect& rect) {
  // Counts the bytes of a pixel, 8 for four 16-bit channels, and asks before the image is
  // allocated.
  RequireWorkingMemory(rect, int64_t(format.totalChannels) * int64_t(sizeof(T)));
  Image<T> image(format, rect);
  Pixel<T> zero(image.format);
  image.FillRect(zero, image.GetRect());
  return image;
}

template <typename T>
void BuildPass(Image<T>& colorLayer, Image<unsigned short>& heightLayer, RasterOperationList& ops, float size,
               const PastelPassValues& values, int seed, const BrushImageList& images, const Rect& image) {
  // At size 100 the check below asks for 10,000 texels at 20 x 3 x 2 = 120 bytes, 1,200,000 in
  // all. It takes the size as requested, while the build takes the one fitted to the image.
  const int count = PastelStrokeRenderer<T, unsigned char>::kOperationsPerPass;
  // Three 16-bit samples a texel, for every variant.
  RequireWorkingMemory(PassTextureRect(size), int64_t(count) * 3 * int64_t(sizeof(unsigned short)));
  BuildPaintOperations<T>(colorLayer, heightLayer, ops, count, TextureSizeWithinImage(size, image), values.thickness,
                          values.relief, seed, values.streakJitter, images);
}

// An index past the end yields a shared empty list, so an area without strokes in the renderer
// simply paints none. The static is initialised once even when several tiles get here together,
// and returning a reference to it is valid after the call.
template <typename T>
const T& Element(const std::vector<T>& list, size_t i) {
  static const T empty;
  return i < list.size() ? list[i] : empty;
}

}  // namespace

// The chalk images leave a wide clear margin, and where detail keeps the
// dabs short and few that margin left the paper showing through eyes and
// mouths.
PastelBrushBodies::PastelBrushBodies(const TextureList& brushes) {
  for (int g = 0; g < brushes.GroupCount(); ++g) {
    const BrushTexture& group = *brushes.GetBrush(g);
    std::vector<BrushImageList> lists;
    for (int slot = 0; slot < group.SlotCount(); ++slot) {
      BrushImageList bodies;
      // A null image keeps its place, so the slot's count and order stay those of the brush list.
      for (const auto& image : group.GetSlot(slot)) bodies.push_back(image ? BrushBody(image) : image);
      lists.push_back(std::move(bodies));
    }
    groups_.push_back(std::move(lists));
  }
}

const BrushImageList& PastelBrushBodies::Slot(int group, int slot) const {
  const std::vector<BrushImageList>& lists = groups_[size_t(std::clamp(group, 0, int(groups_.size()) - 1))];
  if (slot < 0 || slot >= int(lists.size())) throw RenderException("brush slot out of range");
  return lists[size_t(slot)];
}

// Thickness runs from 0.5 at t = 0 to 0.9 at t = 1; relief and streak stay fixed.
PastelPassValues PastelFillPassValues(float t) { return {0.5 + 0.4 * double(t), 0.7, 0.2f}; }

// Thinner than the fill at the same t, 0.55 against 0.7 at t = 0.5, but with more relief.
PastelPassValues PastelEdgePassValues(float t) { return {0.4 + 0.3 * double(t), 0.9, 0.2f}; }

// Runs from 0.6 at p = 0 to about 0.95 at p = 1.
double PastelSpacingFactor(float p) { return 0.6 + double(0.34999996f) * double(p); }

float PastelPhotorealismAmount(int photorealism) {
  // A stored 50 gives 0.15 and 100 gives 0.3; the upper limit is met only from 334 on.
  return std::clamp(float(photorealism) * 0.003f, 0.0f, 1.0f);
}

constexpr int kFillCellSide = 32;

float PastelGrainAmount(const StrokeSettings& settings) {
  if (!settings.canvasEnabled) return 0.0f;
  return 0.3f * (float(GetIntParameter(settings.parameters, Code::CVpa)) * 0.01f);
}

template <typename T, typename U>
void PastelStrokeRenderer<T, U>::Render(const RenderContext<T>& context, const StrokeSettings& settings,
                                        Image<T>& paintLayer, const Image<T>& source, const Image<T>& tile,
                                        const DauberyPipelineData<T>& data, Image<unsigned short>& heightLayer,
                                        const SingleChannelImage<T>& canvasTile,
                                        ProgressUpdateSink& progress) const {
  const MaskLayerSet areas = data.maskLayers;
  const Rect layerRect = paintLayer.GetRect();
  if (layerRect.Width() <= 2 || layerRect.Height() <= 2) return;
  if (!brushTextures) throw RenderException("pastel renderer without brushes");
  const std::shared_ptr<const PastelBrushBodies> bodies =
      brushBodies ? brushBodies : std::make_shared<const PastelBrushBodies>(*brushTextures);

  // Stands in when the context has no tester, so the calls below can take a reference.
  DummyAbortTester never;
  AbortTester& abort = context.abortTester ? *context.abortTester : never;
  const ParameterMap& params = settings.parameters;
  const float s = settings.brushSize;
  const int seed = settings.seed;
  const float t = float(PercentParameter(params, Code::PTth)) * 0.01f;
  const float photorealism = float(GetIntParameter(params, Code::PTet)) * 0.01f;
  const float grain = PastelGrainAmount(settings);
  const Rect tileRect = tile.GetRect();
  const WorkToImageTransformF dabTransform = settings.WorkToImageTransformF(context.scale);
  const WorkToImageTransform ribbonTransform = settings.WorkToImageTransform(context.scale);

  // Nested ranges multiply: the fill's 0.8 of the first half ends at 0.4 of the whole.
  ProgressRange backgroundProgress(&progress, 0.0, 0.5);
  ProgressRange blurProgress(&progress, 0.5, 0.6);
  ProgressRange fillProgress(&backgroundProgress, 0.0, 0.8);
  ProgressRange blendProgress(&progress, 0.6, 0.7);
  ProgressRange areasProgress(&progress, 0.7, 1.0);

  RasterOperationList ops;
  const int group = GetIntParameter(params, Code::PTbp);
  // A brush size of 20 asks for textures 40 pixels wide. The seed and the whole render's rectangle
  // go in, not the tile's, so that neighbouring tiles build matching brushes for a stroke that
  // crosses their border.
  BuildPass(paintLayer, heightLayer, ops, 2.0f * s, PastelFillPassValues(t), seed,
            bodies->Slot(group, 0), context.renderRect);
  // Past the tile only the finishing's one pixel is read: a layer wider
  // than that (a caller without the tile frame's halo) is drawn only there.
  DabCells read(layerRect, kFillCellSide);
  read.Mark(tileRect.Inflated(2));
  // The rectangle is widened by the dabs' reach, since a dab centred outside the layer can still
  // paint into it.
  RenderBrushDabsInCells<T>(fillStrokes, paintLayer, heightLayer,
                            layerRect.Inflated(DabReach(fillStrokes, dabTransform)), ops, dabTransform, &abort,
                            &fillProgress, read);
  BuildPass(paintLayer, heightLayer, ops, 2.0f * s, PastelEdgePassValues(t), seed,
            bodies->Slot(group, 1), context.renderRect);
  RenderCurveStrokes<T>(edgeStrokes, paintLayer, ops, ribbonTransform, abort);
  backgroundProgress.SetProgress(1.0);
  // Blurred once the background strokes are down, so it never lives beside
  // their working layers.
  const float sigma = float(0.4 * double(s) * settings.smoothingFactor);
  // Made once for the tile; the area blends below use it again.
  const Image<T> blurred = BlurredSource(source, tileRect, sigma, &abort, &blurProgress);

  // Only where the paper tile lies: past it the finishing reads nothing.
  const Rect grainRect = canvasTile.GetRect().Intersected(layerRect);
  // The grain goes in before the blend, so the pull toward the source softens the grain as well.
  ApplyPaperGrain<T>(*Image<T>::ViewOf(paintLayer, grainRect), canvasTile, grain, seed, &abort, &blendProgress);
  BlendTowardSource<T>(paintLayer, blurred, tileRect, PastelPhotorealismAmount(GetIntParameter(params, Code::PTet)),
                       &abort, &blendProgress, kPhotorealismBias);

  const int n = std::clamp(areas.layerCount, 0, DauberyPipelineData<T>::kLayerCount);
  for (int i = 0; i < n; ++i) {
    if (!areas.IsLayerActive(i)) continue;
    ProgressRange areaProgress(&areasProgress, double(i) / n, double(i + 1) / n);
    const std::shared_ptr<SingleChannelImage<T>> mask = data.GetLayerMask(i, context.passCode);
    if (!mask) continue;
    // Cut to both layers because the merge writes to both; an area that misses them is skipped
    // before its layers are allocated.
    const Rect box = MaskBoundingBox<T>(*mask).Intersected(layerRect).Intersected(heightLayer.GetRect());
    if (box.IsEmpty()) continue;

    const LayerParameters area = areas.GetLayerParameters(i);
    Image<T> areaPaint = Cleared<T>(paintLayer.format, layerRect);
    // With its coverage, which lays the area's heights over the background's.
    Image<unsigned short> areaHeight =
        Cleared<unsigned short>(PixelFormat(kColorModelGray, 1, true, 0, 1), heightLayer.GetRect());
    // At s = 20 an adjustment of 0.5 gives 30, while -1 gives 0 and the minimum size takes over.
    const float si = std::max(settings.minBrushSize, (1.0f + area.GetRelativeAmount(Code::BEsi)) * s);
    const float ti = AdjustFractionByRelative(t, area.GetRelativeAmount(Code::BEbt));
    const int areaGroup = VariantToInt(area.GetValue(Code::BEbs));

    ProgressRange areaFill(&areaProgress, 0.1, 0.3);
    BuildPass(areaPaint, areaHeight, ops, 2.0f * si, PastelFillPassValues(ti), seed,
              bodies->Slot(areaGroup, 0), context.renderRect);
    const std::vector<BrushDab>& areaDabs = Element(layerFillStrokes, size_t(i));
    RenderBrushDabs<T>(areaDabs, areaPaint, areaHeight, box.Inflated(DabReach(areaDabs, dabTransform)), ops,
                       dabTransform, &abort, &areaFill);
    BuildPass(areaPaint, areaHeight, ops, 2.0f * si, PastelEdgePassValues(ti), seed,
              bodies->Slot(areaGroup, 1), context.renderRect);
    RenderCurveStrokes<T>(Element(layerEdgeStrokes, size_t(i)), areaPaint, ops, ribbonTransform, abort);
    areaProgress.SetProgress(0.7);

    ProgressRange areaGrain(&areaProgress, 0.7, 0.8);
    ApplyPaperGrain<T>(*Image<T>::ViewOf(areaPaint, grainRect), canvasTile, grain, seed, &abort, &areaGrain);
    ProgressRange areaBlend(&areaProgress, 0.8, 0.9);
    // The same scale as the background's: if the adjustment leaves a PTet of 50 at 0.5, this gives
    // 0.5 x 0.3 = 0.15, as 50 x 0.003 does there.
    const float areaPhotorealism =
        AdjustFractionByRelative(photorealism, area.GetRelativeAmount(Code::BEpr)) * 0.3f;
    BlendTowardSource<T>(areaPaint, blurred, tileRect, areaPhotorealism, &abort, &areaBlend, kPhotorealismBias);
    ProgressRange areaHeightProgress(&areaProgress, 0.9, 1.0);
    // The heights need the mask multiplied in first, because the composite takes no mask. The
    // colour must not be masked here, as BlendThroughMask applies the mask to it.
    MultiplyLayerByMask<T>(areaHeight, *mask, box, 1.0f, &abort, &areaHeightProgress);
    CompositeOverInRect<unsigned short>(box, areaHeight, heightLayer);
    // Where the mask is full the area's painting replaces the background.
    BlendThroughMask<T>(box, paintLayer, areaPaint, *mask);
  }
  // Has to wait for the last area: the merges above mix paintLayer with premultiplied area paint,
  // so both must be in the same form until then.
  UnpremultiplyImage(paintLayer);
  progress.SetProgress(1.0);
}

// The header declares these instantiations extern, so they have to be emitted here, beside the
// definitions.
template class PastelStrokeRenderer<unsigned char, unsigned char>;
template class PastelStrokeRenderer<unsigned short, unsigned char>;
