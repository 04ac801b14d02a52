/*
 * Keeps entries in a map, where unknown IDs read as a default entry.
 */
#include "batch/fake_batch_window.h"

BatchImageEntry FakeBatchWindow::GetImageEntry(int imageId) const {
  return entries_.value(imageId, BatchImageEntry());
}

void FakeBatchWindow::SetImageEntry(int imageId, const BatchImageEntry& entry) {
  // Counts ignored stores too.
  ++entryStores_;
  auto found = entries_.find(imageId);
  if (found != entries_.end()) *found = entry;
}
