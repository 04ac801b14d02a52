/*
 * Paints the stored pencil strokes into one tile's layer, first the background and then each
 * painted area on a layer of its own. Each of these goes through the same steps: a fill pass, an
 * edge pass, the pull toward the blurred photograph, and premultiplication. Areas are then blended
 * through their masks in index order, the grain is applied to the combined result, and the layer
 * is turned back to straight alpha. One operation list is reused throughout, so BuildPass has to
 * run before each drawing pass to set its target, size, pressure and brush slot.
 */
#include "media/colorpencil/color_pencil_stroke_renderer.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

#include "masks/mask_layer_set.h"
#include "media/colorpencil/pencil_operation.h"
#include "media/common/blurred_source.h"
#include "media/common/medium_tile_task.h"
#include "paint/toolkit/brush_texture.h"
#include "paint/toolkit/masked_blending.h"
#include "paint/toolkit/photorealism.h"
#include "paint/toolkit/pixel_values.h"
#include "paint/toolkit/raster_operations.h"
#include "paint/toolkit/relative_amount.h"
#include "paint/toolkit/scan_conversion.h"
#include "paint/toolkit/stroke_rasterizer.h"
#include "params/four_char_code.h"

namespace {

// floor(v) as a vertex; NaN and far-off values become one the scan
// converter refuses.
int32_t FloorCoordinate(float v) {
  const float f = std::floor(v);
  // The test is negated because every comparison with NaN is false, which sends NaN here too. It
  // has to come before the cast: converting a float outside the integer's range is undefined.
  if (!(std::fabs(f) <= float(scan_detail::kMaxVertexCoordinate))) return INT32_MIN;
  return int32_t(f);
}

template <typename T>
Image<T> ClearedLike(const Image<T>& layer) {
  // Asks for the memory before allocating. The cost per pixel is channels times sample size, so
  // four 16-bit channels count as 8 bytes.
  RequireWorkingMemory(layer.GetRect(), int64_t(layer.format.totalChannels) * int64_t(sizeof(T)));
  Image<T> image(layer.format, layer.GetRect());
  Pixel<T> zero(image.format);
  image.FillRect(zero, image.GetRect());
  return image;
}

// One pass's twenty operations, their textures checked against memory at the
// brush's size first, then drawn at the size the image allows.
template <typename T>
void BuildPass(Image<T>& target, RasterOperationList& ops, float size, double pressure, int seed,
               const TextureList& brushes, int slot, const Rect& image) {
  const int count = ColorPencilStrokeRenderer<T, unsigned char>::kOperationsPerPass;
  // Bounds the side so that it fits an int and its square stays in range. A size of 12.3 is
  // checked as 13 x 13 pixels at 20 x 2 x 2 bytes each, 13520 bytes in all.
  const double side = std::clamp(std::ceil(double(size)), 1.0, 32767.0);
  RequireWorkingMemory(Rect(0, 0, int(side), int(side)), int64_t(count) * 2 * int64_t(sizeof(unsigned short)));
  BuildPencilOperations<T>(target, ops, count, TextureSizeWithinImage(size, image), pressure, seed, 1.0f,
                           brushes.GetBrush(0)->GetSlot(slot));
}

template <typename T>
const T& Element(const std::vector<T>& list, size_t i) {
  // Static, so the returned reference stays valid after the call. An index past the end gives this
  // empty element instead of reading outside the list.
  static const T empty;
  return i < list.size() ? list[i] : empty;
}

}  // namespace

// Below full thickness the fill presses harder than the edges: at 0.5 the fill gets 0.8 and the
// edges 0.75, and at 1 both reach 1.
double PencilFillPressure(float thickness) { return 0.6 + 0.4 * double(thickness); }

double PencilEdgePressure(float thickness) { return 0.5 + 0.5 * double(thickness); }

float PencilGrainAmount(const StrokeSettings& settings) {
  if (!settings.canvasEnabled) return 0.0f;
  // A CVpa of 50 gives 0.15.
  return 0.3f * (float(GetIntParameter(settings.parameters, Code::CVpa)) / 100.0f);
}

template <typename T>
void RenderPencilDabs(const std::vector<BrushDab>& dabs, Image<T>& target, const Rect& clip,
                      const WorkToImageTransformF& t, const RasterOperationList& ops, AbortTester* abort,
                      ProgressUpdateSink* progress) {
  // Without this return, the remainder by the number of operations below would divide by zero.
  if (ops.empty()) return;
  const std::vector<ColorOperation<T>*> colorOps = ColorOperationsOf<T>(ops);
  StrokeRasterizer r(target.GetRect());
  const size_t m = dabs.size();
  // A width has no axis of its own, so it takes the mean of the two scales, while the anchor and
  // the length vector are scaled per axis.
  const float k = (t.scaleX + t.scaleY) * 0.5f;
  Point corners[4];
  Point texture[4];
  size_t drawn = 0;
  for (size_t j = 0; j < m; ++j) {
    const BrushDab& dab = dabs[j];
    const float x = (dab.x - t.workX) * t.scaleX + t.imageX;
    const float y = (dab.y - t.workY) * t.scaleY + t.imageY;
    // The anchor alone decides, so every tile whose layer holds it draws it.
    if (!(x >= float(clip.left) && x < float(clip.right) && y >= float(clip.top) && y < float(clip.bottom))) continue;
    if (drawn % 50 == 0) {
      if (progress) progress->SetProgress(double(j) / double(m));
      if (abort) abort->ThrowIfAborted();
    }
    // The index in the list picks the operation, not the drawn count: that count depends on the
    // clip, so a dab crossing a tile border could change texture there.
    ColorOperation<T>& op = *colorOps[j % colorOps.size()];
    // Operations are shared by many dabs, so the colour has to be set again before each one is
    // filled.
    op.SetColor(StrokeColorFor<T>(dab.color));

    const float dx = dab.dx * t.scaleX, dy = dab.dy * t.scaleY;
    const float w = std::max(1.5f, dab.width * k);
    const float length = std::sqrt(dx * dx + dy * dy);
    // A dab of almost no length points along x, which avoids dividing by zero; it is still drawn,
    // as a square of its width.
    const float ux = length < 1e-10f ? 1.0f : dx / length;
    const float uy = length < 1e-10f ? 0.0f : dy / length;
    const float nx = -uy, ny = ux;
    const float h = w * 0.5f;
    const float reach = std::max(h, length);
    const float cx = x + 0.5f, cy = y + 0.5f;
    // Takes a distance along the stroke and one across it, measured from the centre of the
    // anchor's pixel. A dab at (20, 20) of width 4 and length 10 pointing right has h = 2 and
    // reach = 10, so its corners lie at x 18 and 30 and y 18 and 22.
    auto corner = [&](float along, float side) {
      return Point{FloorCoordinate(cx + along * ux + side * nx), FloorCoordinate(cy + along * uy + side * ny)};
    };
    // Texture corners are the indices of the last column and row, hence the minus one.
    const int32_t tw = op.texture->Width() - 1, th = op.texture->Height() - 1;
    corners[0] = corner(-h, h);
    corners[1] = corner(-h, -h);
    corners[2] = corner(reach, h);
    corners[3] = corner(reach, -h);
    // Paired with the corners by index: the texture's x runs along the stroke and its y across it.
    texture[0] = Point{0, th};
    texture[1] = Point{0, 0};
    texture[2] = Point{tw, th};
    texture[3] = Point{tw, 0};
    // The corners are in strip order: the first triangle uses 0, 1, 2 and the second 1, 2, 3,
    // sharing the edge from 1 to 2. The second one turns the other way round, which is why it
    // needs the odd variant.
    FillStripTriangleEven(r, op, StrokePolygon{3, &corners[0]}, &texture[0]);
    FillStripTriangleOdd(r, op, StrokePolygon{3, &corners[1]}, &texture[1]);
    ++drawn;
  }
}

template <typename T, typename U>
void ColorPencilStrokeRenderer<T, U>::Render(const RenderContext<T>& context, const StrokeSettings& settings,
                                             Image<T>& strokeLayer, const Image<T>& source, const Image<T>&,
                                             const DauberyPipelineData<T>& data, const SingleChannelImage<T>& paperTile,
                                             ProgressUpdateSink& progress, const Rect* anchors) const {
  const MaskLayerSet areas = data.maskLayers;
  if (!brushTextures) throw RenderException("colour pencil renderer without brushes");
  // Takes the place of a missing abort tester, so that the calls below always have one to poll.
  DummyAbortTester never;
  AbortTester& abort = context.abortTester ? *context.abortTester : never;
  const ParameterMap& params = settings.parameters;
  const Rect layerRect = strokeLayer.GetRect();
  // The tile task passes the whole working rectangle, so a dab anchored outside this layer still
  // paints the part that reaches into it.
  const Rect dabAnchors = anchors ? *anchors : layerRect;
  const float b = settings.brushSize;
  const int seed = settings.seed;
  const float thickness = float(GetIntParameter(params, Code::PTth)) / 100.0f;
  const float photorealism = float(GetIntParameter(params, Code::PTet)) / 100.0f;
  const WorkToImageTransformF dabTransform = settings.WorkToImageTransformF(context.scale);
  const WorkToImageTransform ribbonTransform = settings.WorkToImageTransform(context.scale);

  ProgressRange photoProgress(&progress, 0.0, 0.1);
  ProgressRange baseProgress(&progress, 0.1, 0.6);
  ProgressRange fillProgress(&baseProgress, 0.0, 0.8);
  ProgressRange blendProgress(&progress, 0.6, 0.7);
  ProgressRange areasProgress(&progress, 0.7, 0.9);
  ProgressRange grainProgress(&progress, 0.9, 1.0);

  // Over the source's part of the layer, premultiplied while blurred.
  const float sigma = float(0.2 * double(b) * settings.smoothingFactor);
  // A brush of 20 with a smoothing factor of 0.5 gives a sigma of 2 pixels.
  // ColorPencilTraits::StrokeMargin works out the same sigma for the tile's margin, so the two
  // must change together.
  const Image<T> photo = BlurredSource(source, layerRect.Intersected(source.GetRect()), sigma, &abort, &photoProgress);

  RasterOperationList ops;
  BuildPass(strokeLayer, ops, b, PencilFillPressure(thickness), seed, *brushTextures, 0, context.renderRect);
  RenderPencilDabs<T>(fillDabs, strokeLayer, dabAnchors, dabTransform, ops, &abort, &fillProgress);
  // Drawn after the fill, so the ribbons lie over the hatches.
  BuildPass(strokeLayer, ops, b, PencilEdgePressure(thickness), seed, *brushTextures, 1, context.renderRect);
  RenderCurveStrokes<T>(edgeStrokes, strokeLayer, ops, ribbonTransform, abort);
  baseProgress.SetProgress(1.0);

  ApplyPencilPhotorealism<T>(strokeLayer, photo, &abort, &blendProgress, double(std::clamp(photorealism, 0.0f, 1.0f)));
  // The mask blend below mixes this layer with each area's image, so both are premultiplied first.
  // The layer stays that way through the grain.
  PremultiplyImage(strokeLayer);

  const int n = std::clamp(areas.layerCount, 0, DauberyPipelineData<T>::kLayerCount);
  for (int i = 0; i < n; ++i) {
    if (!areas.IsLayerActive(i)) continue;
    ProgressRange areaProgress(&areasProgress, double(i) / n, double(i + 1) / n);
    const LayerParameters area = areas.GetLayerParameters(i);
    const std::shared_ptr<SingleChannelImage<T>> mask = data.GetLayerMask(i, context.passCode);
    // An area without a mask for this pass is skipped, as is one whose mask does not touch the
    // layer; both tests come before the costly area image is made.
    if (!mask) continue;
    const Rect box = MaskBoundingBox<T>(*mask).Intersected(layerRect);
    if (box.IsEmpty()) continue;

    // Starts from zero and not from a copy of the background, because the area's strokes are to
    // replace the background's and not lie over them.
    Image<T> layerImage = ClearedLike(strokeLayer);
    // Sets the size of the brush textures only; each dab brings its own width from the set-up.
    // With b = 20, an amount of -0.5 gives 10, and -1 is held at 3.
    const float size = std::max(3.0f, (1.0f + area.GetRelativeAmount(Code::BEsi)) * b);
    const float areaThickness = AdjustFractionByRelative(thickness, area.GetRelativeAmount(Code::BEbt));
    ProgressRange areaFill(&areaProgress, 0.1, 0.3);
    BuildPass(layerImage, ops, size, PencilFillPressure(areaThickness), seed, *brushTextures, 0, context.renderRect);
    // An area that had no dabs made at set-up gets an empty list here, so only the edge ribbons
    // are drawn for it.
    RenderPencilDabs<T>(Element(layerDabs, size_t(i)), layerImage, dabAnchors, dabTransform, ops, &abort, &areaFill);
    // The edges take the area's brush size but keep the background's thickness; only the hatches
    // use areaThickness.
    BuildPass(layerImage, ops, size, PencilEdgePressure(thickness), seed, *brushTextures, 1, context.renderRect);
    RenderCurveStrokes<T>(edgeStrokes, layerImage, ops, ribbonTransform, abort);

    ProgressRange areaBlend(&areaProgress, 0.5, 1.0);
    const float areaPhotorealism = AdjustFractionByRelative(photorealism, area.GetRelativeAmount(Code::BEpr));
    ApplyPencilPhotorealism<T>(layerImage, photo, &abort, &areaBlend, double(std::clamp(areaPhotorealism, 0.0f, 1.0f)));
    PremultiplyImage(layerImage);
    // Only the mask's box within the layer is blended. Where masks overlap, the area with the
    // higher index is blended over the earlier ones.
    BlendThroughMask<T>(box, strokeLayer, layerImage, *mask);
  }
  // Drops the last pass's operations before the grain, which does not use them; they may have been
  // built for an area image that no longer exists.
  ops.clear();

  ApplyPaperGrain<T>(strokeLayer, paperTile, PencilGrainAmount(settings), seed, &abort, &grainProgress);
  UnpremultiplyImage(strokeLayer);
  progress.SetProgress(1.0);
}

// The template bodies are in this source file, so each depth used elsewhere has to be instantiated
// here; a new sample type needs its own lines.
template void RenderPencilDabs<unsigned char>(const std::vector<BrushDab>&, Image<unsigned char>&, const Rect&,
                                              const WorkToImageTransformF&, const RasterOperationList&, AbortTester*,
                                              ProgressUpdateSink*);
template void RenderPencilDabs<unsigned short>(const std::vector<BrushDab>&, Image<unsigned short>&, const Rect&,
                                               const WorkToImageTransformF&, const RasterOperationList&, AbortTester*,
                                               ProgressUpdateSink*);
template class ColorPencilStrokeRenderer<unsigned char, unsigned char>;
template class ColorPencilStrokeRenderer<unsigned short, unsigned char>;
