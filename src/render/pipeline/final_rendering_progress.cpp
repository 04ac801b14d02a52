/*
 * Turns the running stage's fraction into a share of the whole render. Each update polls for a
 * cancel, passes the slowest task's fraction through the stage's range, then reads the shared
 * largest value back for the delegate.
 */
#include "render/pipeline/final_rendering_progress.h"

#include <cmath>

#include "render/pipeline/final_rendering_job.h"

FinalRenderingProgress::FinalRenderingProgress(std::vector<Rect> blocks)
    : blockCount(int32_t(blocks.size())) {
  double total = 0.0;
  for (const Rect& block : blocks) {
    // Blocks come from tiling, so width x height fits 32 bits.
    const double area = double(int32_t(block.Width() * block.Height()));
    blockWeights.push_back(area);
    total += area;
  }
  // Without blocks this loop has no passes, so the zero total is never divided by.
  for (double& weight : blockWeights) weight /= total;
}

void FinalRenderingProgress::SetProgress(double fraction) {
  // After the last block the index equals blockCount, so late reports are dropped.
  if (currentBlock < 0 || currentBlock >= blockCount) return;
  // With two equal blocks, the second half done: floor(1000 * (0.5 * 0.5 + 0.5) + 0.5) = 750.
  const double v = std::floor(valueScale * (fraction * blockWeights[size_t(currentBlock)] + completedWeight) + 0.5);
  // Written as a negation so that NaN returns here too and never reaches the cast.
  if (!(v > double(largestValue))) return;
  largestValue = v >= double(valueScale) ? valueScale : int32_t(v);
}

void FinalRenderingProgress::SetBlock(int index) {
  currentBlock = index;
  completedWeight = 0.0;
  for (int i = 0; i < index && i < blockCount; ++i) completedWeight += blockWeights[size_t(i)];
}

FinalRenderingProxy::FinalRenderingProxy(FinalRenderingAbort* abortTester, const FinalRenderingJob* job,
                                         std::shared_ptr<ProgressRange> stageRange,
                                         FinalRenderingProgress* progress, QObject* parent)
    : QObject(parent),
      abortTester_(abortTester),
      job_(job),
      stageRange_(std::move(stageRange)),
      progress_(progress) {}

void FinalRenderingProxy::update() {
  if (abortTester_->IsAborted()) return;
  try {
    ProgressAbortDelegate* delegate = job_->delegate;
    // This tick still reports its progress; the next one returns at the top.
    if (delegate && delegate->IsAborted()) abortTester_->SetAborted();
    stageRange_->SetProgress(SlowestTask());
    const double fraction = double(progress_->largestValue) / double(progress_->valueScale);
    if (delegate) delegate->SetProgress(fraction, QString());
  } catch (...) {
    // A failing delegate counts as a cancel.
    abortTester_->SetAborted();
  }
}
