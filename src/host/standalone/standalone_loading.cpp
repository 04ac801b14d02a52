// Selecting an image (reading its file, installing it, starting its
// pyramid), the batch-strip thumbnail source, and the pyramid slots.
//
// A file that cannot be read leaves the table the moment it fails and is
// reported once: in a message when the caller allows one, else as a line
// of the load errors. Messages are plain text, so a file name holding
// markup is shown as it is.
#include <QCoreApplication>
#include <atomic>
#include <new>

#include "host/standalone/notifier.h"
#include "host/standalone/standalone_host_adapter.h"
#include "image/bit_depth.h"
#include "imageio/image_io.h"
#include "params/settings_keys.h"

bool StandaloneHostAdapter::SelectImage(int id, bool interactive) {
  const auto entry = images.constFind(id);
  if (entry == images.constEnd()) return false;
  const QString path = entry->path;
  auto reader = std::make_shared<ImageIO>();

  QString failure;
  // Multi-argument arg(): a path holding "%2" is not substituted into.
  try {
    reader->Load(path);
  } catch (const ImageIOException& e) {
    failure = tr("Unable to load '%1': %2").arg(path, e.message);
  } catch (const std::bad_alloc&) {
    failure = tr("Unable to load '%1': Ran out of memory.").arg(path);
  } catch (...) {
    failure = tr("Unable to load '%1'. Please verify that it is a valid TIFF image.").arg(path);
  }
  if (!failure.isNull()) {
    RemoveImages({id});
    if (interactive)
      Notifier().Warn(ProductConstants::ProductName(), failure);
    else
      loadErrors += failure + QLatin1Char('\n');
  }

  if (images.contains(id)) {
    currentImageId = id;
    DestroyImagePyramid();
    imageIO = reader;
    std::atomic_store(&currentBuffer, reader->image);
    // The previous image's 8-bit source must neither stay in memory nor
    // feed a later pyramid of this one.
    currentImage8.reset();
    std::atomic_store(&eightBitCopy, std::shared_ptr<const EightBitCopy>());
    if (interactive) {
      MakePyramidSource(currentImage8);
      if (currentImage8 && reader->image && reader->image->bytesPerSample == 2)
        std::atomic_store(&eightBitCopy,
                          std::shared_ptr<const EightBitCopy>(new EightBitCopy{reader->image, currentImage8}));
      BuildImagePyramid();
    }
    return true;
  }
  // Each failure removed one entry, so this ends within the table's size.
  if (images.contains(currentImageId)) return SelectImage(currentImageId, interactive);
  if (!images.isEmpty()) return SelectImage(images.firstKey(), interactive);
  if (GetHostKind() != IHostAdapter::Standalone) QCoreApplication::quit();
  return false;
}

void StandaloneHostAdapter::MakePyramidSource(std::shared_ptr<Image<unsigned char>>& out) {
  const std::shared_ptr<KWImageBuffer> buffer = CurrentBuffer();
  if (!buffer) return;
  const PixelFormat format = GetPixelFormat(buffer);
  const Rect rect = buffer->rect;
  if (buffer->bytesPerSample == 1) {
    // A view of the current pixels that keeps them alive.
    KWImageBuffer view = KWImageBuffer::Wrap(buffer->pixels, rect, 1, buffer->channels, buffer->rowBytes);
    out = std::shared_ptr<Image<unsigned char>>(new Image<unsigned char>(format, std::move(view)),
                                                [buffer](Image<unsigned char>* image) { delete image; });
  } else if (buffer->bytesPerSample == 2) {
    auto copy = std::make_shared<Image<unsigned char>>(format, rect);
    const Image<unsigned short> source(
        format, KWImageBuffer::Wrap(buffer->pixels, rect, 2, buffer->channels, buffer->rowBytes));
    source.CopyRectTo8Bit(*copy, rect);
    out = std::move(copy);
  }
}

void StandaloneHostAdapter::BuildImagePyramid() {
  KWResult result;
  const ImagePyramid::LevelPtr source = currentImage8;
  pyramid.Build(result, source, nullptr);
}

void StandaloneHostAdapter::DestroyImagePyramid() { pyramid.Clear(); }

namespace {

// Decodes the file at path; thread-safe, touching no adapter.
ThumbnailSourceRead ReadThumbnailFile(const QString& path) {
  ThumbnailSourceRead read;
  try {
    ImageIO reader;
    reader.Load(path);
    if (reader.image) {
      read.pixels = reader.image;
      read.format = StandaloneHostAdapter::StandaloneFormat(reader.image->channels);
      return read;
    }
    read.failure = StandaloneHostAdapter::tr("Unable to load '%1'").arg(path);
  } catch (const ImageIOException& e) {
    read.failure = StandaloneHostAdapter::tr("Unable to load '%1': %2").arg(path, e.message);
  } catch (...) {
    read.failure = StandaloneHostAdapter::tr("Unable to load '%1'").arg(path);
  }
  return read;
}

}  // namespace

std::shared_ptr<KWImageBuffer> StandaloneHostAdapter::LoadThumbnailSource(int id, PixelFormat& format) {
  if (!images.contains(id)) return nullptr;
  const ThumbnailSourceRead read = ReadThumbnailFile(GetImageFilePath(id));
  if (read.pixels) {
    format = read.format;
    return read.pixels;
  }
  ThumbnailSourceFailed(id, read.failure);
  return nullptr;
}

std::function<ThumbnailSourceRead()> StandaloneHostAdapter::PrepareThumbnailSourceRead(int id) {
  if (!images.contains(id)) return [] { return ThumbnailSourceRead(); };
  return [path = GetImageFilePath(id)] { return ReadThumbnailFile(path); };
}

void StandaloneHostAdapter::ThumbnailSourceFailed(int id, const QString& reason) {
  RemoveImages({id});
  Notifier().Warn(ProductConstants::ProductName(), reason);
}
