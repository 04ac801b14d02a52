/*
 * Answers host calls from pictures kept in memory. AddImage copies pixels into a Picture that
 * nothing changes after it is stored, and MakeCurrent publishes one of them through an atomic
 * shared pointer. The pixel reads start with BeginRead, which may end them early with a scripted
 * status, then take one snapshot through Current() and work from it to the end, so a switch of
 * image during a read cannot mix two pictures. The pyramid belongs to the current picture alone:
 * MakeCurrent clears it, and BuildPyramid has to be called again after a switch.
 */
#include "host/in_memory_host_adapter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "color/local_color_conversion.h"
#include "image/resample.h"

namespace {

// Only a count of 4 gives a format with alpha; every other count is described as RGB, so images
// are expected to have 3 or 4 channels.
PixelFormat FormatFor(int channels) { return channels == 4 ? PixelFormat::RGBA() : PixelFormat::RGB(); }

// A typed view over the caller's buffer, with its own rectangle.
template <typename T>
Image<T> ViewOf(const KWImageBuffer& buffer, const PixelFormat& format) {
  // sizeof(T) becomes the sample size of the view, so T has to match buffer.bytesPerSample;
  // callers branch on the depth before they choose T. What is resampled into the view lands in the
  // caller's own rows, at the caller's stride.
  return Image<T>(format, KWImageBuffer::Wrap(buffer.pixels, buffer.rect, int(sizeof(T)), buffer.channels,
                                              buffer.rowBytes));
}

// The plane of a scaled read: the filter rectangle shrunk onto the origin.
Rect ScaledPlane(Point size) { return Rect(0, 0, size.x, size.y); }

}  // namespace

InMemoryHostAdapter::InMemoryHostAdapter(QObject* parent) : IHostAdapter(parent) {
  // Signal to signal: listeners of the adapter hear of a finished build without knowing the
  // pyramid.
  connect(&pyramid, &ImagePyramid::PyramidCompleted, this, &IHostAdapter::ImagePyramidDone);
}

InMemoryHostAdapter::~InMemoryHostAdapter() {
  // A level job still running would write into levels about to go.
  pyramid.Clear();
}

int InMemoryHostAdapter::AddImage(const Image<unsigned char>& pixels, const ImageOptions& options) {
  auto picture = std::make_shared<Picture>();
  // The copy gets a format derived from the channel count alone, and its own buffer, so the caller
  // may change or drop its pixels afterwards.
  picture->eightBit = std::make_shared<Image<unsigned char>>(FormatFor(pixels.format.totalChannels),
                                                             pixels.GetRect());
  picture->eightBit->buffer.CopyRect(pixels.GetRect(), pixels.buffer);
  return AddPicture(std::move(picture), options);
}

int InMemoryHostAdapter::AddImage(const Image<unsigned short>& pixels, const ImageOptions& options) {
  auto picture = std::make_shared<Picture>();
  const PixelFormat format = FormatFor(pixels.format.totalChannels);
  picture->sixteen = std::make_shared<Image<unsigned short>>(format, pixels.GetRect());
  picture->sixteen->buffer.CopyRect(pixels.GetRect(), pixels.buffer);
  picture->eightBit = std::make_shared<Image<unsigned char>>(format, pixels.GetRect());
  // The 8-bit version is made once, here. Bounds, format, the pyramid and 8-bit reads all use
  // eightBit without asking for the depth, so it has to exist for 16-bit images too.
  picture->sixteen->CopyTo8Bit(*picture->eightBit);
  return AddPicture(std::move(picture), options);
}

// Completes the picture before it goes into the map as const; from then on other threads may read
// it without a lock, so nothing may be filled in later.
int InMemoryHostAdapter::AddPicture(std::shared_ptr<Picture> picture, const ImageOptions& options) {
  const Rect bounds = picture->eightBit->GetRect();
  picture->filterRect = options.filterRect.IsEmpty() ? bounds : options.filterRect;
  if (options.mask) {
    // The mask keeps its own rectangle, which may be smaller than the image; ReadMaskPixels gives
    // 0 outside it.
    picture->mask = std::make_shared<Image<unsigned char>>(PixelFormat::OneChannel(), options.mask->GetRect());
    picture->mask->buffer.CopyRect(options.mask->GetRect(), options.mask->buffer);
  }
  picture->seed = options.seed;
  picture->title = options.title;
  picture->path = options.path;
  // IDs only count up, so the ID of a removed image is not handed out again.
  const int id = nextId++;
  images[id].picture = std::move(picture);
  // The test is for "none current", not for ID 0: after the last image was removed, the next one
  // added becomes current as well.
  if (firstImageBecomesCurrent && currentId.load() < 0) MakeCurrent(id);
  return id;
}

// Pairs with the atomic_store in MakeCurrent. The returned pointer keeps the picture alive even if
// the image is removed while a read is still using it.
std::shared_ptr<const InMemoryHostAdapter::Picture> InMemoryHostAdapter::Current() const {
  return std::atomic_load(&current);
}

void InMemoryHostAdapter::ScriptStatus(ReadKind kind, KWResult status, int count, int skip) {
  std::lock_guard<std::mutex> guard(scriptLock);
  // A negative skip counts as 0. With count 2 and skip 1, four reads give kDone, status, status,
  // kDone. A count of 0 switches the script off.
  scripts[size_t(kind)] = Script{status, std::max(skip, 0), count};
}

void InMemoryHostAdapter::ScriptAllReads(KWResult status, int count) {
  // Each kind gets a count of its own: count 2 means two scripted reads per kind, not two in
  // total. ScriptStatus takes scriptLock itself, so it must not be held here; std::mutex is not
  // recursive.
  for (int kind = 0; kind < kReadKindCount; ++kind) ScriptStatus(ReadKind(kind), status, count);
}

void InMemoryHostAdapter::ClearScripts() {
  std::lock_guard<std::mutex> guard(scriptLock);
  // A default Script has count 0, which BeginRead takes as no script. The read hook stays in
  // place.
  scripts.fill(Script{});
}

void InMemoryHostAdapter::SetReadHook(std::function<void(ReadKind)> hook) {
  std::lock_guard<std::mutex> guard(scriptLock);
  // An empty function removes the hook. A read that has already copied the old one still runs it.
  readHook = std::move(hook);
}

// The counters are loaded one after another, so the sum is exact only while no read is running.
int InMemoryHostAdapter::TotalReadCount() const {
  int total = 0;
  for (const auto& count : readCounts) total += count.load();
  return total;
}

// Scripts, the hook, selectionRequests, outputWrites and the OK and cancel counts are left as they
// are.
void InMemoryHostAdapter::ResetCounters() {
  for (auto& count : readCounts) count = 0;
  pyramidLevelReads = 0;
  displayCorrections = 0;
  argbDisplayCorrections = 0;
  colorConversions = 0;
  imageColorSpaceConversions = 0;
  selections = 0;
}

// The order matters: the read is counted even when scripted, and the hook runs before the script
// is looked up, so a hook can script the very read it was called from.
KWResult InMemoryHostAdapter::BeginRead(ReadKind kind) {
  ++readCounts[size_t(kind)];
  std::function<void(ReadKind)> hook;
  {
    // The hook is copied under the lock and called outside it. It may then call ScriptStatus or
    // SetReadHook without deadlock, or block without holding up reads on other threads.
    std::lock_guard<std::mutex> guard(scriptLock);
    hook = readHook;
  }
  if (hook) hook(kind);
  std::lock_guard<std::mutex> guard(scriptLock);
  Script& script = scripts[size_t(kind)];
  if (script.count == 0) return KWResult::kDone;
  // Skipped reads are used up before count is touched.
  if (script.skip > 0) {
    --script.skip;
    return KWResult::kDone;
  }
  // Only positive counts go down; kEveryRead (-1) stays as it is and so never reaches the 0 that
  // ends a script.
  if (script.count > 0) --script.count;
  return script.status;
}

KWResult InMemoryHostAdapter::BuildPyramid() {
  const std::shared_ptr<const Picture> picture = Current();
  if (!picture) return KWResult::kFailed;
  KWResult result;
  // Built from the 8-bit pixels even when the image has 16 bits, which is enough because
  // ReadPyramidPixels delivers 8-bit pixels only.
  pyramid.Build(result, picture->eightBit, ImagePyramid::LevelPtr());
  return result;
}

bool InMemoryHostAdapter::PyramidComplete() const {
  // The first test is needed for an empty pyramid: with level 0 and no levels the second alone
  // would hold, as 0 >= 0.
  return pyramid.CurrentLevel() >= 1 && size_t(pyramid.CurrentLevel()) >= pyramid.Levels().size();
}

int InMemoryHostAdapter::GetBytesPerChannel() {
  const std::shared_ptr<const Picture> picture = Current();
  return picture && picture->sixteen ? 2 : 1;
}

Rect InMemoryHostAdapter::GetImageBounds() {
  const std::shared_ptr<const Picture> picture = Current();
  return picture ? picture->eightBit->GetRect() : Rect();
}

QString InMemoryHostAdapter::GetImageTitle() {
  const std::shared_ptr<const Picture> picture = Current();
  return picture ? picture->title : QString();
}

Rect InMemoryHostAdapter::GetFilterRect() {
  const std::shared_ptr<const Picture> picture = Current();
  return picture ? picture->filterRect : Rect();
}

Rect InMemoryHostAdapter::GetMaskBounds() {
  const std::shared_ptr<const Picture> picture = Current();
  if (!picture) return Rect();
  // Without a mask the whole filter rectangle counts as masked, in line with the fully selected
  // values the mask reads give.
  return picture->mask ? picture->mask->GetRect() : picture->filterRect;
}

bool InMemoryHostAdapter::HasMask() {
  const std::shared_ptr<const Picture> picture = Current();
  return picture && picture->mask;
}

bool InMemoryHostAdapter::HasAlphaChannel() {
  const std::shared_ptr<const Picture> picture = Current();
  return picture && picture->eightBit->format.hasAlpha;
}

// The area argument is not used; dst.rect alone decides which pixels are filled. With no current
// image the read still succeeds and gives 255 everywhere.
KWResult InMemoryHostAdapter::ReadMaskPixels(Rect, KWImageBuffer& dst) {
  const KWResult scripted = BeginRead(kMaskRead);
  if (scripted != KWResult::kDone) return scripted;
  if (dst.bytesPerSample != 1 && dst.bytesPerSample != 2) return KWResult::kFailed;
  const std::shared_ptr<const Picture> picture = Current();
  const Rect& r = dst.rect;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) {
      // No mask: everything fully selected; beyond the mask: nothing.
      int value = 255;
      if (picture && picture->mask)
        value = picture->mask->GetRect().Contains(Point{x, y}) ? *picture->mask->PixelAddress(x, y) : 0;
      unsigned char* at = dst.ByteAddress(x, y);
      for (int c = 0; c < dst.channels; ++c) {
        // 16-bit masks run from 0 to 32768, not 65535. Adding 127 before the division rounds to
        // nearest: 255 gives 32768, 128 gives 16448, and 1 gives 129 (exactly 128.5).
        if (dst.bytesPerSample == 1)
          at[c] = static_cast<unsigned char>(value);
        else
          reinterpret_cast<unsigned short*>(at)[c] = static_cast<unsigned short>((value * 32768 + 127) / 255);
      }
    }
  }
  return KWResult::kDone;
}

KWResult InMemoryHostAdapter::ReadInputPixels(KWImageBuffer& dst) {
  const KWResult scripted = BeginRead(kInputRead);
  if (scripted != KWResult::kDone) return scripted;
  const std::shared_ptr<const Picture> picture = Current();
  // Channels are never converted: a destination with another count than the picture is refused
  // before anything is written.
  if (!picture || dst.channels != picture->eightBit->format.totalChannels) return KWResult::kFailed;
  // An 8-bit read works for 16-bit images too, from the reduced copy. The reverse fails: 8-bit
  // images have no 16-bit pixels to give.
  if (dst.bytesPerSample == 1) {
    dst.CopyRect(dst.rect, picture->eightBit->buffer);
    return KWResult::kDone;
  }
  if (dst.bytesPerSample == 2 && picture->sixteen) {
    dst.CopyRect(dst.rect, picture->sixteen->buffer);
    return KWResult::kDone;
  }
  return KWResult::kFailed;
}

// dst.rect is in coordinates of the scaled plane, whose origin is the corner of the filter
// rectangle, and may cover just a part of that plane.
KWResult InMemoryHostAdapter::ReadScaled(const Picture& picture, KWImageBuffer& dst, Point scaledSize) const {
  const PixelFormat format = picture.eightBit->format;
  if (dst.channels != format.totalChannels) return KWResult::kFailed;
  if (dst.bytesPerSample != 1 && !(dst.bytesPerSample == 2 && picture.sixteen)) return KWResult::kFailed;
  const KWImageBuffer& source = dst.bytesPerSample == 1 ? picture.eightBit->buffer : picture.sixteen->buffer;
  const Rect& filterRect = picture.filterRect;
  if (dst.rect.IsEmpty()) return KWResult::kDone;
  try {
    if (scaledSize.x == filterRect.Width() && scaledSize.y == filterRect.Height()) {
      // Full size: the plane is the filter rectangle moved to the origin.
      Rect shifted = dst.rect;
      // With the filter rectangle at left 10, top 20, a destination starting at (0, 0) reads from
      // (10, 20) of the image.
      shifted.Offset(Point{filterRect.left, filterRect.top});
      // The same memory under the shifted rectangle, so that CopyRect finds matching coordinates
      // in the source while the caller's dst.rect stays unchanged.
      KWImageBuffer moved = KWImageBuffer::Wrap(dst.pixels, shifted, dst.bytesPerSample, dst.channels, dst.rowBytes);
      moved.CopyRect(shifted, source);
      return KWResult::kDone;
    }
    if (dst.bytesPerSample == 1) {
      Image<unsigned char> to = ViewOf<unsigned char>(dst, format);
      to.Resample(*picture.eightBit, filterRect, ScaledPlane(scaledSize), kResampleLinear);
    } else {
      Image<unsigned short> to = ViewOf<unsigned short>(dst, format);
      to.Resample(*picture.sixteen, filterRect, ScaledPlane(scaledSize), kResampleLinear);
    }
  } catch (const std::bad_alloc&) {
    return KWResult::kOutOfMemory;
  }
  return KWResult::kDone;
}

KWResult InMemoryHostAdapter::ReadScaledInputPixels(KWImageBuffer& dst, Point scaledSize) {
  const KWResult scripted = BeginRead(kScaledRead);
  if (scripted != KWResult::kDone) return scripted;
  // Taken after BeginRead, so if the hook switches images this read already answers from the new
  // one.
  const std::shared_ptr<const Picture> picture = Current();
  if (!picture) return KWResult::kFailed;
  return ReadScaled(*picture, dst, scaledSize);
}

KWResult InMemoryHostAdapter::ReadPyramidPixels(Image<unsigned char>& dst, Point scaledSize, bool usePyramid) {
  const KWResult scripted = BeginRead(kPyramidRead);
  if (scripted != KWResult::kDone) return scripted;
  const std::shared_ptr<const Picture> picture = Current();
  if (!picture) return KWResult::kFailed;
  if (dst.GetRect().IsEmpty()) return KWResult::kDone;
  const Rect scaledRect = ScaledPlane(scaledSize);
  // The levels halve the whole image, so they serve only a whole-image filter rectangle.
  if (usePyramid && pyramid.CurrentLevel() >= 1 && picture->filterRect == picture->eightBit->GetRect()) {
    const ImagePyramid::LevelPtr level = pyramid.LevelForArea(scaledRect);
    // No level, or one with another channel count, is no error: the read falls through to
    // ReadScaled, which works from the full image.
    if (level && level->buffer.channels == dst.buffer.channels) {
      try {
        // The whole level is the source because it covers the whole image; the filter rectangle,
        // in full-size coordinates, would not fit it.
        dst.Resample(*level, level->GetRect(), scaledRect, kResampleLinear);
      } catch (const std::bad_alloc&) {
        return KWResult::kOutOfMemory;
      }
      // Counted on success only, so a test can tell reads served by a level from those that fell
      // back.
      ++pyramidLevelReads;
      return KWResult::kDone;
    }
  }
  return ReadScaled(*picture, dst.buffer, scaledSize);
}

KWResult InMemoryHostAdapter::ReadScaledMaskPixels(SingleChannelImage<unsigned char>& dst, Point scaledSize) {
  const KWResult scripted = BeginRead(kScaledMaskRead);
  if (scripted != KWResult::kDone) return scripted;
  const std::shared_ptr<const Picture> picture = Current();
  if (!picture) return KWResult::kFailed;
  if (dst.GetRect().IsEmpty()) return KWResult::kDone;
  if (!picture->mask) {
    dst.Fill(255, dst.GetRect());
    return KWResult::kDone;
  }
  try {
    Image<unsigned char> to = ViewOf<unsigned char>(dst.buffer, PixelFormat::OneChannel());
    // The same filter rectangle and scaled plane as in ReadScaled, so mask and pixels read at one
    // scaledSize line up.
    to.Resample(*picture->mask, picture->filterRect, ScaledPlane(scaledSize), kResampleLinear);
  } catch (const std::bad_alloc&) {
    return KWResult::kOutOfMemory;
  }
  return KWResult::kDone;
}

std::shared_ptr<KWImageBuffer> InMemoryHostAdapter::GetMaskImage() {
  const std::shared_ptr<const Picture> picture = Current();
  if (!picture || !picture->mask) return nullptr;
  auto copy = std::make_shared<KWImageBuffer>(picture->mask->GetRect(), 1, 1);
  copy->CopyRect(copy->rect, picture->mask->buffer);
  return copy;
}

KWResult InMemoryHostAdapter::WriteOutputPixels(const KWImageBuffer&) {
  ++outputWrites;
  return KWResult::kDone;
}

PixelFormat InMemoryHostAdapter::GetPixelFormat(std::shared_ptr<KWImageBuffer> buffer) {
  // A given buffer decides by its channels alone; the current picture is asked only when there is
  // none.
  if (buffer) return FormatFor(buffer->channels);
  const std::shared_ptr<const Picture> picture = Current();
  return picture ? picture->eightBit->format : PixelFormat::RGB();
}

void InMemoryHostAdapter::ConvertColor(int fromModel, const HostColor& color, int toModel, HostColor& result) {
  ++colorConversions;
  ConvertColorLocally(fromModel, color.components, toModel, result.components);
}

KWResult InMemoryHostAdapter::ConvertImageColorSpace(Image<unsigned char>&) {
  ++imageColorSpaceConversions;
  return KWResult::kDone;
}

void InMemoryHostAdapter::GetForegroundColor(int& colorModel, HostColor& color) {
  colorModel = kColorModelRGB;
  color = HostColor{{170, 170, 170, 255}};
}

void InMemoryHostAdapter::GetBackgroundColor(int& colorModel, HostColor& color) {
  colorModel = kColorModelRGB;
  color = HostColor{{85, 85, 85, 255}};
}

void InMemoryHostAdapter::ColorCorrectForDisplay(Image<unsigned char>& image, Point, unsigned char* argbOut) {
  // Counts every call; argbDisplayCorrections counts only those that asked for output.
  ++displayCorrections;
  if (!argbOut) return;
  ++argbDisplayCorrections;
  const Rect& r = image.GetRect();
  const int first = image.format.FirstColorIndex();
  const bool grey = image.format.colorChannels < 3;
  // Moves on 4 bytes per pixel with no padding between rows, so argbOut must hold width x height x
  // 4 bytes.
  unsigned char* out = argbOut;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) {
      const unsigned char* in = image.PixelAddress(x, y) + first;
      // Reverses the channel order: a pixel 10, 20, 30 becomes 30, 20, 10, 255. Grey 40 is
      // repeated as 40, 40, 40, 255.
      out[0] = grey ? in[0] : in[2];
      out[1] = grey ? in[0] : in[1];
      out[2] = in[0];
      out[3] = 255;
      out += 4;
    }
  }
}

bool InMemoryHostAdapter::SelectImage(int id, bool) {
  selectionRequests.append(id);
  const auto it = images.constFind(id);
  if (it == images.constEnd() || failingSelections.contains(id)) return false;
  ++selections;
  // Choosing the current image again counts as a selection but keeps its pyramid, which
  // MakeCurrent would clear.
  if (id != currentId.load()) MakeCurrent(id);
  return true;
}

void InMemoryHostAdapter::MakeCurrent(int id) {
  // Goes before the swap, so that levels of the old picture cannot be taken for the new one.
  pyramid.Clear();
  const auto it = images.constFind(id);
  std::atomic_store(&current, it != images.constEnd() ? it->picture : std::shared_ptr<const Picture>());
  currentId = it != images.constEnd() ? id : -1;
}

void InMemoryHostAdapter::SetImageParameters(int id, const ParameterMap& parameters) {
  const auto it = images.find(id);
  if (it != images.end()) it->parameters = parameters;
}

ParameterMap InMemoryHostAdapter::GetImageParameters(int id) {
  const auto it = images.constFind(id);
  return it != images.constEnd() ? it->parameters : NewParameterMap();
}

QString InMemoryHostAdapter::GetImageFilePath(int id) {
  const auto it = images.constFind(id);
  return it != images.constEnd() ? it->picture->path : QString();
}

int InMemoryHostAdapter::GetImageSeed(int id) {
  const auto it = images.constFind(id);
  return it != images.constEnd() ? it->picture->seed : 0;
}

std::shared_ptr<KWImageBuffer> InMemoryHostAdapter::LoadThumbnailSource(int id, PixelFormat& format) {
  const auto it = images.constFind(id);
  if (it == images.constEnd()) return nullptr;
  const Picture& picture = *it->picture;
  const KWImageBuffer& source = picture.sixteen ? picture.sixteen->buffer : picture.eightBit->buffer;
  auto copy = std::make_shared<KWImageBuffer>(source.rect, source.bytesPerSample, source.channels);
  copy->CopyRect(source.rect, source);
  // Also right for 16-bit pixels, since AddImage gives both depths the same format. For an unknown
  // ID format is left untouched.
  format = picture.eightBit->format;
  return copy;
}

void InMemoryHostAdapter::RemoveImages(QList<int> ids) {
  // Holds only what was really removed: unknown IDs drop out and a repeated ID is listed once.
  QList<int> removed;
  for (int id : ids)
    if (images.remove(id) > 0) removed.append(id);
  if (removed.isEmpty()) return;
  if (removed.contains(currentId.load())) {
    // The lowest remaining ID takes over, as QMap keeps its keys sorted. This comes before the
    // signal, so directly connected listeners already see the new current image.
    MakeCurrent(images.isEmpty() ? -1 : images.firstKey());
  }
  emit FilesRemoved(removed);
}
