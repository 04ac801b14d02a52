/*
 * Forwards each call to the one ThumbnailFactory instance and holds no state, so several of these
 * objects act on the same factory.
 */
#include "ui/window/window_thumbnails.h"

#include "ui/preview/thumbnail_factory.h"

bool FactoryWindowThumbnails::IsBusy() const { return ThumbnailFactory::Instance().IsBusy(); }
void FactoryWindowThumbnails::StopAll() { ThumbnailFactory::Instance().StopAll(); }
void FactoryWindowThumbnails::Resume() { ThumbnailFactory::Instance().Resume(); }
void FactoryWindowThumbnails::NewImage() { ThumbnailFactory::Instance().NewImage(); }
