/*
 * Loads brush and paper pictures through one process-wide cache and converts them to 8-bit images.
 * A request reads the file's bytes, compares them with the cached entry, and on a miss decodes
 * them with size limits and passes the picture to ImageFromPicture. ReadBrushImage and
 * LoadPaperTexture then apply their own format rules to the result. The cache's map is touched
 * only under its mutex, while file reading and decoding run outside it. Images are handed out as
 * shared pointers, so callers and the cache hold the same pixels and must not write to them.
 */
#include "paint/toolkit/brush_texture.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <algorithm>
#include <map>
#include <mutex>
#include <new>

#include "image/render_exception.h"
#include "params/data_folders.h"
#include "params/four_char_code.h"

namespace {

struct PaperEntry {
  int32_t code;
  const char* file;
};

// Codes may share a file, as CVp1 and CVpF do; the cache is keyed by path, so they share one
// decoded picture too.
constexpr PaperEntry kPapers[] = {
    {FourCC("CVp0"), ""},
    {FourCC("CVp1"), "Canvas.png"},
    {FourCC("CVp3"), "CloseWeave.png"},
    {FourCC("CVp4"), "Parchment.png"},
    {FourCC("CVp5"), "RoughPaper.png"},
    {FourCC("CVp7"), "PSCanvas.png"},
    {FourCC("CVp8"), "Cardboard.png"},
    {FourCC("CVp9"), "RoughWeave.png"},
    {FourCC("CVpA"), "BrickWall.png"},
    {FourCC("CVpB"), "CanvasCloth.png"},
    {FourCC("CVpC"), "HotPress.png"},
    {FourCC("CVpD"), "Leather.png"},
    {FourCC("CVpE"), "Wood.png"},
    {FourCC("CVpF"), "Canvas.png"},
    {FourCC("CVpG"), "ColdPress.png"},
};

// Reads the picture, refusing oversized ones before their pixels are
// decoded; a null image on any failure.
QImage ReadLimited(QImageReader& reader) {
  // Some formats cannot tell their size before decoding and give an invalid one here, so the limit
  // is tested again on the decoded image.
  const QSize size = reader.size();
  if (size.isValid() && (size.width() > kMaxTextureSide || size.height() > kMaxTextureSide))
    return QImage();
  QImage image = reader.read();
  if (image.width() > kMaxTextureSide || image.height() > kMaxTextureSide) return QImage();
  return image;
}

int ImageFromPicture(QImage source, BrushImage& holder);

// Decoded brush and paper files, shared by every pipeline and worker: each
// data object (every thumbnail job, every change of medium) would otherwise
// decode them again, and a paper is a megapixel PNG. An entry is used only
// while the file holds the very bytes it was decoded from; failures are not
// kept. The images are only read once loaded.
class TextureFileCache {
 public:
  // Returns 0 or -1 and replaces the holder only on success. The file is read on every call, even
  // on a hit: what the cache saves is the decoding, not the reading.
  int Load(const QString& path, BrushImage& holder) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return -1;
    // Larger files than any texture are left to the plain reader's limits.
    if (file.size() > kMaxFileBytes) {
      file.close();
      return LoadImageFile(path, holder);
    }
    const QByteArray bytes = file.readAll();
    file.close();
    {
      // Held for the lookup alone, so a slow decode does not block other threads. Two threads that
      // miss the same path may both decode it; the later one replaces the entry with its own
      // image.
      std::lock_guard<std::mutex> lock(mutex_);
      const auto found = entries_.find(path);
      if (found != entries_.end() && found->second.bytes == bytes) {
        holder = found->second.image;
        return 0;
      }
    }
    QBuffer buffer;
    buffer.setData(bytes);
    if (!buffer.open(QIODevice::ReadOnly)) return -1;
    // A buffer has no file name, so the path's suffix is passed as the format, "png" for
    // "Canvas.png".
    QImageReader reader(&buffer, QFileInfo(path).suffix().toLatin1());
    BrushImage image;
    if (ImageFromPicture(ReadLimited(reader), image) != 0) return -1;
    std::lock_guard<std::mutex> lock(mutex_);
    // Many data folders (tests make one each) must not pile up pictures.
    if (entries_.size() >= kMaxEntries) entries_.clear();
    // Copies the pointer into the entry before the next line moves it away; the other order would
    // cache a null image.
    entries_[path] = Entry{bytes, image};
    holder = std::move(image);
    return 0;
  }

  // Images already handed out stay valid, since their holders share ownership.
  void Clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
  }

 private:
  static constexpr size_t kMaxEntries = 256;
  static constexpr qint64 kMaxFileBytes = qint64(64) << 20;
  struct Entry {
    QByteArray bytes;
    BrushImage image;
  };
  std::mutex mutex_;
  std::map<QString, Entry> entries_;
};

// Never destroyed: a worker may still load while the process exits.
TextureFileCache& TextureFiles() {
  // The language runs this initialisation once, even when several threads make the first call
  // together.
  static TextureFileCache* const cache = new TextureFileCache;
  return *cache;
}

int LoadTextureFile(const QString& path, BrushImage& holder) { return TextureFiles().Load(path, holder); }

}  // namespace

BrushTexture::BrushTexture(int slotCount) : slots_(size_t(std::max(0, slotCount))) {}

KWResult ReadBrushImage(const QString& fileName, BrushImage& holder) {
  BrushImage image;
  if (LoadTextureFile(TextureDataFolder() + QStringLiteral("/BrushTextures/") + fileName, image) != 0)
    return KWResult::kFailed;
  // Tested on the local image, so a picture of the wrong kind leaves the caller's holder alone. It
  // stays in the cache all the same, as its decoding succeeded.
  if (image->format.colorModel != kColorModelGray || !image->format.hasAlpha) return KWResult::kFailed;
  holder = std::move(image);
  return KWResult::kDone;
}

KWResult BrushTexture::AddImageFile(const QString& fileName, int slot) {
  if (slot < 0 || slot >= SlotCount()) throw RenderException("brush slot out of range");
  BrushImage image;
  const KWResult result = ReadBrushImage(fileName, image);
  if (result != KWResult::kDone) return result;
  AddImage(std::move(image), slot);
  return KWResult::kDone;
}

void BrushTexture::AddImage(BrushImage image, int slot) {
  if (slot < 0 || slot >= SlotCount()) throw RenderException("brush slot out of range");
  slots_[size_t(slot)].push_back(std::move(image));
}

// Copies the list but not the pixels: the returned pointers refer to the same images as the slot.
std::vector<BrushImage> BrushTexture::GetSlot(int slot) const {
  if (slot < 0 || slot >= SlotCount()) throw RenderException("brush slot out of range");
  return slots_[size_t(slot)];
}

// At least one group keeps the upper bound in GetBrush from falling below 0, which std::clamp does
// not allow. With 3 groups, index 7 gives group 2 and index -1 gives group 0.
TextureList::TextureList(int groupCount, int slotsPerGroup) : groupCount_(std::max(1, groupCount)) {
  groups_.reserve(size_t(groupCount_));
  // One object per group; filling the vector with copies of a single pointer would make all groups
  // share their slots.
  for (int i = 0; i < groupCount_; ++i) groups_.push_back(std::make_shared<BrushTexture>(slotsPerGroup));
}

std::shared_ptr<BrushTexture> TextureList::GetBrush(int index) const {
  return groups_[size_t(std::clamp(index, 0, groupCount_ - 1))];
}

QString TextureDataFolder() { return FactoryDataFolder(); }

void ForgetTextureFiles() { TextureFiles().Clear(); }

// Reads straight from the path without the cache, which is also how Load handles files above its
// byte limit.
int LoadImageFile(const QString& path, BrushImage& holder) {
  QImageReader reader(path);
  return ImageFromPicture(ReadLimited(reader), holder);
}

namespace {

// Converts a decoded picture, replacing the holder only at the very end, so each early -1 leaves
// it as it was.
int ImageFromPicture(QImage source, BrushImage& holder) {
  if (source.isNull() || source.width() <= 0 || source.height() <= 0) return -1;

  // A palette that is coloured or carries alpha cannot become one grey value
  // per pixel: such files take the 32-bit road instead.
  if (source.format() == QImage::Format_Indexed8 && (!source.isGrayscale() || source.hasAlphaChannel()))
    source = source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);

  // Taken after the palette conversion above, so an Indexed8 layout from here on has a grey
  // palette without alpha.
  const QImage::Format layout = source.format();
  const bool known = layout == QImage::Format_ARGB32 || layout == QImage::Format_RGB32 ||
                     layout == QImage::Format_Indexed8 || layout == QImage::Format_Grayscale8;
  if (!known) return -1;

  // For 32-bit pictures Qt compares the channels of the pixels, so an RGB file whose pixels are
  // all grey becomes a one-channel image.
  const bool grey = source.isGrayscale();
  const bool alpha = source.hasAlphaChannel() && layout == QImage::Format_ARGB32;
  const PixelFormat format(grey ? kColorModelGray : kColorModelRGB, grey ? 1 : 3, alpha, 1, 1);
  const int width = source.width(), height = source.height();
  auto image = std::make_shared<Image<unsigned char>>(format, Rect(0, 0, width, height));

  const int channels = format.totalChannels;
  for (int y = 0; y < height; ++y) {
    unsigned char* out = image->PixelAddress(0, y);
    const uchar* line = source.constScanLine(y);
    if (layout == QImage::Format_ARGB32 || layout == QImage::Format_RGB32) {
      const QRgb* in = reinterpret_cast<const QRgb*>(line);
      for (int x = 0; x < width; ++x, out += channels) {
        const QRgb p = in[x];
        // In a grey picture red equals green and blue, so this one channel holds the whole value.
        out[0] = uchar(qRed(p));
        if (!grey) {
          out[1] = uchar(qGreen(p));
          out[2] = uchar(qBlue(p));
        }
        // Alpha follows the colours: index 1 for grey, 3 for RGB.
        if (alpha) out[format.colorChannels] = uchar(qAlpha(p));
      }
    } else if (layout == QImage::Format_Indexed8) {
      const QVector<QRgb> palette = source.colorTable();
      for (int x = 0; x < width; ++x, out += channels) {
        const int i = line[x];
        // An index past the end of the palette counts as black instead of reading outside the
        // table.
        const QRgb c = i < palette.size() ? palette[i] : 0;
        // The weights add up to 32, so a grey entry keeps its value: 200 gives 6400 / 32 = 200.
        out[0] = uchar((11 * qRed(c) + 16 * qGreen(c) + 5 * qBlue(c)) / 32);
      }
    } else {
      for (int x = 0; x < width; ++x, out += channels) out[0] = line[x];
    }
  }
  holder = std::move(image);
  return 0;
}

}  // namespace

// Callers must tell the two empty answers apart: nullptr means the code is not in the table, an
// empty name means it is known but has no file.
const char* PaperFileName(int32_t code) {
  for (const PaperEntry& e : kPapers)
    if (e.code == code) return e.file;
  return nullptr;
}

void LoadPaperTexture(int32_t code, BrushImage& holder, AbortTester*, ProgressUpdateSink*) {
  // Emptied first, unlike in the other loaders, so after a throw the caller holds no paper rather
  // than the previous one.
  holder.reset();
  const QString folder = TextureDataFolder() + QStringLiteral("/PaperTextures/");
  const char* file = PaperFileName(code);
  if (file == nullptr) throw paper_texture_file_exception();
  if (*file == '\0') return;
  BrushImage paper;
  try {
    if (LoadTextureFile(folder + QLatin1String(file), paper) != 0) throw paper_texture_file_exception();
  } catch (const std::bad_alloc&) {
    // Passed on unchanged ahead of the catch-all, which would otherwise report a lack of memory as
    // a bad paper file.
    throw;
  } catch (const RenderAbortException&) {
    throw;
  } catch (...) {
    throw paper_texture_file_exception();
  }
  // Only the colour model matters here: a grey paper may carry alpha or not, whereas
  // ReadBrushImage insists on alpha.
  if (paper->format.colorModel != kColorModelGray) throw paper_texture_file_exception();
  holder = std::move(paper);
}
