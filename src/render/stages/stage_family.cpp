/*
 * Implements the task lists and shared tasks of the three stage kinds. Setup reads the painted
 * areas from the parameters and prepares their masks, Masking paints those masks piece by piece,
 * and Render hands out views of the output block. The stages share the pipeline data, above all
 * layerMaskTexts: Masking takes a copy and then marks entries, and Render records the current
 * texts. That exchange relies on the stages' task lists being created in this order for a pass.
 */
#include "render/stages/stage_family.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "params/four_char_code.h"
#include "render/stages/piece_cost_map.h"

namespace {

// Indexed by layer. The length comes from the 8-bit data but both depths use the table, so their
// kLayerCount must agree.
constexpr int kMaskKeys[DauberyPipelineData<unsigned char>::kLayerCount] = {Code::PBm1, Code::PBm2, Code::PBm3};

// Equal strips along one side, the last taking the remainder.
std::vector<Rect> Strips(const Rect& area, int count, bool horizontal) {
  std::vector<Rect> strips;
  const int length = horizontal ? area.Height() : area.Width();
  // The caller keeps count at or below length, so step is at least 1. A length of 10 in 4 strips
  // gives 2, 2, 2 and 4.
  const int step = length / count;
  for (int i = 0; i < count; ++i) {
    const int from = i * step;
    const int to = i + 1 == count ? length : from + step;
    if (horizontal) strips.emplace_back(area.left, area.top + from, area.right, area.top + to);
    else strips.emplace_back(area.left + from, area.top, area.left + to, area.bottom);
  }
  return strips;
}

}  // namespace

int MarginPixels(double margin) {
  if (!(margin > 0.0)) return 0;  // NaN too
  const double up = std::ceil(margin);
  // Compared as double before the cast, so infinity or a huge margin saturates instead of
  // overflowing int; 12.1 gives 13.
  return up >= double(kMaximumMarginPixels) ? kMaximumMarginPixels : int(up);
}

Rect WithinImageReach(const Rect& grown, const Rect& keep, const Rect& image) {
  if (image.IsEmpty()) return grown;
  // For a 4000 x 100 image d is 200, so a side of grown lying 600 pixels outside is pulled back to
  // 200. The sums are 64-bit because the coordinate differences could overflow int.
  const int64_t d = 2 * std::min(int64_t(image.right) - image.left, int64_t(image.bottom) - image.top);
  const bool inside = int64_t(image.left) - grown.left <= d && int64_t(image.top) - grown.top <= d &&
                      int64_t(grown.right) - image.right <= d && int64_t(grown.bottom) - image.bottom <= d;
  if (inside) return grown;
  // Held to the margin limit, so the inflation stays inside int.
  const Rect reach = image.Inflated(int(std::min<int64_t>(d, kMaximumMarginPixels)));
  // The inner min or max moves the limit out to keep where keep lies farther, and the outer one
  // stops the result from exceeding grown.
  return Rect(std::max(grown.left, std::min(keep.left, reach.left)), std::max(grown.top, std::min(keep.top, reach.top)),
              std::min(grown.right, std::max(keep.right, reach.right)),
              std::min(grown.bottom, std::max(keep.bottom, reach.bottom)));
}

QString TextParameter(const ParameterMap& params, int key) {
  const QVariant value = params.value(key);
  return value.canConvert<QString>() ? value.toString() : QString();
}

std::vector<Rect> StagePieces(const Rect& area, int threadCount) {
  if (area.IsEmpty()) return {};
  const int n = std::max(1, threadCount);
  std::vector<Rect> pieces = area.SplitIntoPieces(n);
  // The splitter gives a thin rectangle a single piece; strips along its
  // long side keep every worker busy and stay disjoint.
  if (int(pieces.size()) < n) {
    // The count is capped at the long side so that no strip is empty. An area 3 wide and 1000 tall
    // with 8 workers becomes 8 strips of 125 rows.
    if (area.Width() < n && area.Height() >= area.Width()) pieces = Strips(area, std::min(n, area.Height()), true);
    else if (area.Height() < n && area.Width() > area.Height()) pieces = Strips(area, std::min(n, area.Width()), false);
  }
  std::vector<Rect> nonEmpty;
  for (const Rect& piece : pieces)
    if (!piece.IsEmpty()) nonEmpty.push_back(piece);
  return nonEmpty;
}

std::vector<Rect> TilePieces(const Rect& block, int threadCount) {
  // Rounds the piece count up: 2000 x 1000 pixels need 10 pieces, so 8 workers get 10 and 16
  // workers get 16.
  const int64_t count =
      std::max<int64_t>(std::max(1, threadCount), (block.Area() + kTilePiecePixels - 1) / kTilePiecePixels);
  return StagePieces(block, int(std::min<int64_t>(count, std::numeric_limits<int>::max())));
}

// ---- Setup ----------------------------------------------------------------

template <typename T>
void SetupRenderStageTask<T>::Run() {
  // The areas are parsed first, their masks prepared next, and RunOneOff comes last, so a medium's
  // own work finds both in data.
  const RenderContext<T>& context = *this->context;
  DauberyPipelineData<T>* data = StageData<T>(this->stage);
  if (!data || !context.parameters) throw RenderException("no pipeline data");
  const ParameterMap& params = *context.parameters;
  data->maskLayers.FromText(TextParameter(params, Code::PBco));
  for (int layer = 0; layer < DauberyPipelineData<T>::kLayerCount; ++layer)
    data->maskLayers.ParseLayerStrokes(layer, TextParameter(params, kMaskKeys[layer]));
  if (context.outputImage) {
    // The cast is unchecked, so this task may only be created by a stage derived from MediumStage.
    const auto* stage = static_cast<const MediumStage<T>*>(this->stage);
    const Rect& block = context.outputImage->GetRect();
    // Must stay the same rectangle as in MaskingStage::CreateTasks, since the masks prepared here
    // are the ones painted there.
    const Rect area = WithinImageReach(block.Inflated(stage->MarginPixelsFor(context)), block, context.renderRect);
    for (int layer = 0; layer < DauberyPipelineData<T>::kLayerCount; ++layer)
      data->PrepareLayerMask(layer, context.passCode, TextParameter(params, kMaskKeys[layer]), area, context);
  }
  if (context.blockIndex == 0) RunOneOff(*data);
  this->ReportProgress(1.0);
}

template <typename T>
TaskList<T> SetupRenderStage<T>::CreateTasks(int, RenderContext<T>& context) {
  TaskList<T> tasks;
  tasks.push_back(NewTask(context));
  return tasks;
}

// Only the call that creates the image returns a buffer; without a holder, or with an image
// already in place, the result is null. The holder shares ownership of the image, so the buffer
// pointer is valid only while the image is kept alive. The image is 8-bit at both depths.
template <typename T>
KWImageBuffer* SetupRenderStage<T>::Prepare(const PixelFormat& format, RenderContext<T>& context) {
  DauberyPipelineData<T>* data = StageData<T>(this);
  std::shared_ptr<Image<unsigned char>>* holder = data ? data->WorkingImageHolder() : nullptr;
  if (!holder || *holder) return nullptr;
  auto image = std::make_shared<Image<unsigned char>>(format, WorkingRect(context));
  *holder = image;
  return &image->buffer;
}

// ---- Masking --------------------------------------------------------------

template <typename T>
void MaskingStageTask<T>::Run() {
  const RenderContext<T>& context = *this->context;
  if (context.abortTester) context.abortTester->ThrowIfAborted();
  DauberyPipelineData<T>* data = StageData<T>(this->stage);
  if (!data || !context.parameters) throw RenderException("no pipeline data");
  for (int layer = 0; layer < DauberyPipelineData<T>::kLayerCount; ++layer) {
    // The index depends on the pass as well as the layer, so the same index must be used for the
    // text and the image.
    const size_t index = size_t(LayerMaskIndex(layer, context.passCode));
    // Passes the current text beside the one recorded earlier. The latter comes from the snapshot,
    // because layerMaskTexts already holds the marks by the time the task runs.
    data->PaintLayerMask(layer, context.passCode, TextParameter(*context.parameters, kMaskKeys[layer]),
                         (*recordedTexts_)[index], tileRect, context);
  }
}

template <typename T>
TaskList<T> MaskingStage<T>::CreateTasks(int threadCount, RenderContext<T>& context) {
  TaskList<T> tasks;
  DauberyPipelineData<T>* data = StageData<T>(this);
  if (!context.outputImage || !data) return tasks;
  const Rect& block = context.outputImage->GetRect();
  const Rect area = WithinImageReach(block.Inflated(this->MarginPixelsFor(context)), block, context.renderRect);
  // Must be copied before the loop below overwrites the texts. The tasks share this one constant
  // copy, so later changes to layerMaskTexts do not reach them.
  const auto recorded = std::make_shared<const std::vector<QString>>(data->layerMaskTexts);
  for (const Rect& piece : StagePieces(area, threadCount))
    tasks.push_back(std::make_shared<MaskingStageTask<T>>(this, &context, piece, recorded));
  for (int layer = 0; layer < DauberyPipelineData<T>::kLayerCount; ++layer) {
    const size_t index = size_t(LayerMaskIndex(layer, context.passCode));
    // An entry without an image keeps its text, as it has no earlier pixels to invalidate.
    if (data->layerMaskImages[index]) data->layerMaskTexts[index] = QStringLiteral("0");
  }
  return tasks;
}

// ---- Render ---------------------------------------------------------------

template <typename T>
TaskList<T> TileRenderStage<T>::CreateTasks(int threadCount, RenderContext<T>& context) {
  TaskList<T> tasks;
  if (context.outputImage) {
    const std::vector<Rect> pieces = TilePieces(context.outputImage->GetRect(), threadCount);
    const std::vector<double> costs = PieceCosts(pieces, context);
    std::vector<size_t> order(pieces.size());
    // A list of any other length, such as the default empty one, cannot be matched to the pieces,
    // so they keep their own order.
    if (costs.size() == pieces.size()) order = DearestFirst(costs);
    else std::iota(order.begin(), order.end(), size_t(0));
    for (const size_t i : order) {
      std::shared_ptr<TileRenderStageTask<T>> task = NewTask(context);
      // The tile is a view of outputImage, so what a task writes lands in the block without a copy
      // back. It keeps the coordinates of pieces[i].
      task->tileImage = Image<T>::ViewOf(*context.outputImage, pieces[i]);
      tasks.push_back(std::move(task));
    }
  }
  // This happens when the tasks are created, not when they finish, and replaces the "0" marks. The
  // masking tasks must have completed by then, or a cancelled pass would leave texts describing
  // masks that were never fully painted.
  if (DauberyPipelineData<T>* data = StageData<T>(this)) {
    for (int layer = 0; layer < DauberyPipelineData<T>::kLayerCount; ++layer)
      data->layerMaskTexts[size_t(LayerMaskIndex(layer, context.passCode))] =
          context.parameters ? TextParameter(*context.parameters, kMaskKeys[layer]) : QString();
  }
  return tasks;
}

template <typename T>
void CopyInputTileTask<T>::Run() {
  const RenderContext<T>& context = *this->context;
  Image<T>* tile = this->tileImage.get();
  if (!tile || !context.inputImage) throw RenderException("tile without input");
  const Rect& area = tile->GetRect();
  // Copying in bands of 32 rows bounds how much work passes between two abort checks.
  constexpr int kRowsPerPoll = 32;
  for (int y = area.top; y < area.bottom; y += kRowsPerPoll) {
    if (context.abortTester) context.abortTester->ThrowIfAborted();
    tile->CopyFrom(*context.inputImage, Rect(area.left, y, area.right, std::min(area.bottom, y + kRowsPerPoll)));
    // Reports the rows done before this band: a height of 100 gives 0, 0.32, 0.64 and 0.96, and
    // the call after the loop completes it. An empty tile skips the loop, so the height is never a
    // zero divisor.
    this->ReportProgress(double(y - area.top) / double(area.Height()));
  }
  this->ReportProgress(1.0);
}

// The member definitions live in this source file and the header declares these instances extern,
// so another pixel type needs a line in both places or it fails to link.
template class SetupRenderStageTask<unsigned char>;
template class SetupRenderStageTask<unsigned short>;
template class SetupRenderStage<unsigned char>;
template class SetupRenderStage<unsigned short>;
template class MaskingStageTask<unsigned char>;
template class MaskingStageTask<unsigned short>;
template class MaskingStage<unsigned char>;
template class MaskingStage<unsigned short>;
template class TileRenderStage<unsigned char>;
template class TileRenderStage<unsigned short>;
template class CopyInputTileTask<unsigned char>;
template class CopyInputTileTask<unsigned short>;
