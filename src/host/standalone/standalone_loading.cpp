// Selecting an image (reading its file, at once or on a worker, installing
// it, starting its pyramid), the batch-strip thumbnail source, and the
// pyramid slots.
//
// A file that cannot be read leaves the table the moment it fails and is
// reported once: in a message when the caller allows one, else as a line
// of the load errors. Messages are plain text, so a file name holding
// markup is shown as it is.
#include <QCoreApplication>
#include <atomic>
#include <new>
#include <vector>

#include "host/standalone/notifier.h"
#include "host/standalone/standalone_host_adapter.h"
#include "image/bit_depth.h"
#include "imageio/image_io.h"
#include "params/settings_keys.h"

// One decode of a file to select, made without the adapter; a read for
// the window brings the 8-bit source and the whole pyramid along.
struct StandaloneHostAdapter::SelectionRead : PreparedImage {
  std::shared_ptr<ImageIO> reader;
  QString failure;  // null when the file was read
  std::shared_ptr<Image<unsigned char>> image8;
  std::vector<ImagePyramid::LevelPtr> levels;  // empty: build on installing
};

namespace {

// The 8-bit source of a pyramid: a view of 8-bit pixels that keeps them
// alive, or an 8-bit copy of 16-bit ones; none for other sample sizes.
std::shared_ptr<Image<unsigned char>> PyramidSourceOf(const std::shared_ptr<KWImageBuffer>& buffer) {
  if (!buffer) return nullptr;
  const PixelFormat format = StandaloneHostAdapter::StandaloneFormat(buffer->channels);
  const Rect rect = buffer->rect;
  if (buffer->bytesPerSample == 1) {
    KWImageBuffer view = KWImageBuffer::Wrap(buffer->pixels, rect, 1, buffer->channels, buffer->rowBytes);
    return std::shared_ptr<Image<unsigned char>>(new Image<unsigned char>(format, std::move(view)),
                                                 [buffer](Image<unsigned char>* image) { delete image; });
  }
  if (buffer->bytesPerSample == 2) {
    auto copy = std::make_shared<Image<unsigned char>>(format, rect);
    const Image<unsigned short> source(
        format, KWImageBuffer::Wrap(buffer->pixels, rect, 2, buffer->channels, buffer->rowBytes));
    source.CopyRectTo8Bit(*copy, rect);
    return copy;
  }
  return nullptr;
}

// Thread-safe: it touches no adapter. Multi-argument arg(): a path holding
// "%2" is not substituted into.
std::shared_ptr<StandaloneHostAdapter::SelectionRead> ReadSelectionFile(const QString& path) {
  auto read = std::make_shared<StandaloneHostAdapter::SelectionRead>();
  read->reader = std::make_shared<ImageIO>();
  try {
    read->reader->Load(path);
  } catch (const ImageIOException& e) {
    read->failure = StandaloneHostAdapter::tr("Unable to load '%1': %2").arg(path, e.message);
  } catch (const std::bad_alloc&) {
    read->failure = StandaloneHostAdapter::tr("Unable to load '%1': Ran out of memory.").arg(path);
  } catch (...) {
    read->failure =
        StandaloneHostAdapter::tr("Unable to load '%1'. Please verify that it is a valid TIFF image.").arg(path);
  }
  if (!read->failure.isNull()) read->reader.reset();
  return read;
}

}  // namespace

bool StandaloneHostAdapter::SelectImage(int id, bool interactive) {
  const auto entry = images.constFind(id);
  if (entry == images.constEnd()) return false;
  if (InstallRead(id, *ReadSelectionFile(entry->path), interactive)) return true;
  // Each failure removed one entry, so this ends within the table's size.
  if (images.contains(currentImageId)) return SelectImage(currentImageId, interactive);
  if (!images.isEmpty()) return SelectImage(images.firstKey(), interactive);
  if (GetHostKind() != IHostAdapter::Standalone) QCoreApplication::quit();
  return false;
}

std::function<std::shared_ptr<PreparedImage>()> StandaloneHostAdapter::PrepareImageSelection(int id) {
  const auto entry = images.constFind(id);
  if (entry == images.constEnd()) return [] { return std::shared_ptr<PreparedImage>(); };
  return [path = entry->path]() -> std::shared_ptr<PreparedImage> {
    std::shared_ptr<SelectionRead> read = ReadSelectionFile(path);
    if (read->reader) {
      try {
        read->image8 = PyramidSourceOf(read->reader->image);
      } catch (const std::bad_alloc&) {
        // The adapter tries again on installing, as for any selection.
      }
      read->levels = ImagePyramid::BuildLevels(read->image8);
    }
    return read;
  };
}

bool StandaloneHostAdapter::SelectPreparedImage(int id, std::shared_ptr<PreparedImage> prepared, bool interactive) {
  const auto entry = images.constFind(id);
  if (entry == images.constEnd()) return false;
  std::shared_ptr<SelectionRead> read = std::dynamic_pointer_cast<SelectionRead>(prepared);
  if (!read) read = ReadSelectionFile(entry->path);
  if (InstallRead(id, *read, interactive)) return true;
  if (images.isEmpty() && GetHostKind() != IHostAdapter::Standalone) QCoreApplication::quit();
  return false;
}

bool StandaloneHostAdapter::InstallRead(int id, const SelectionRead& read, bool interactive) {
  if (!read.failure.isNull() || !read.reader) {
    RemoveImages({id});
    const QString failure = read.failure;
    if (interactive)
      Notifier().Warn(ProductConstants::ProductName(), failure);
    else
      loadErrors += failure + QLatin1Char('\n');
    return false;
  }
  currentImageId = id;
  DestroyImagePyramid();
  imageIO = read.reader;
  std::atomic_store(&currentBuffer, imageIO->image);
  // The previous image's 8-bit source must neither stay in memory nor
  // feed a later pyramid of this one.
  currentImage8.reset();
  std::atomic_store(&eightBitCopy, std::shared_ptr<const EightBitCopy>());
  if (interactive) {
    const bool complete = read.image8 && !read.levels.empty();
    if (complete)
      currentImage8 = read.image8;
    else
      MakePyramidSource(currentImage8);
    if (currentImage8 && imageIO->image && imageIO->image->bytesPerSample == 2)
      std::atomic_store(&eightBitCopy,
                        std::shared_ptr<const EightBitCopy>(new EightBitCopy{imageIO->image, currentImage8}));
    // A pyramid made with the read is complete before anything reads the
    // image: nobody needs to read again once it is done.
    if (complete)
      pyramid.Adopt(read.levels);
    else
      BuildImagePyramid();
  }
  return true;
}

void StandaloneHostAdapter::MakePyramidSource(std::shared_ptr<Image<unsigned char>>& out) {
  if (std::shared_ptr<Image<unsigned char>> source = PyramidSourceOf(CurrentBuffer())) out = std::move(source);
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
