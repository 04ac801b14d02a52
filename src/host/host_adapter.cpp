/*
 * Default steps for adapters that do not load in two halves: the work runs at once on the calling
 * thread.
 */
#include "host/host_adapter.h"

#include <utility>

IHostAdapter::~IHostAdapter() = default;

std::function<ThumbnailSourceRead()> IHostAdapter::PrepareThumbnailSourceRead(int id) {
  ThumbnailSourceRead read;
  read.format = PixelFormat(kColorModelNone, 0, false, 1, 1);
  // The placeholder format stands if the load does not replace it.
  read.pixels = LoadThumbnailSource(id, read.format);
  return [read = std::move(read)] { return read; };
}

void IHostAdapter::ThumbnailSourceFailed(int id, const QString&) { RemoveImages({id}); }

std::function<std::shared_ptr<PreparedImage>()> IHostAdapter::PrepareImageSelection(int) { return {}; }

bool IHostAdapter::SelectPreparedImage(int id, std::shared_ptr<PreparedImage>, bool interactive) {
  return SelectImage(id, interactive);
}
