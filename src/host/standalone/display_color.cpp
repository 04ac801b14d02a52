#include "host/standalone/display_color.h"

#include <lcms2.h>

#include <QtConcurrent/QtConcurrentMap>
#include <algorithm>
#include <mutex>
#include <vector>

namespace {

struct ProfileCloser {
  void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using ProfileHandle = std::unique_ptr<void, ProfileCloser>;

struct TransformDeleter {
  void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using TransformHandle = std::shared_ptr<void>;

// An empty block stands for sRGB.
ProfileHandle OpenProfile(const QByteArray& bytes) {
  if (bytes.isEmpty()) return ProfileHandle(cmsCreate_sRGBProfile());
  return ProfileHandle(cmsOpenProfileFromMem(bytes.constData(), cmsUInt32Number(bytes.size())));
}

// Preview tiles and thumbnails arrive one after another with the same two
// profiles, so the last transform is kept. A transform depends only on the
// two profiles' bytes, so a kept one gives the same pixels as a new one.
class TransformCache {
 public:
  TransformHandle Get(const QByteArray& source, const QByteArray& destination) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (transform_ && source == source_ && destination == destination_) return transform_;
    }
    TransformHandle made = Make(source, destination);
    if (!made) return made;
    std::lock_guard<std::mutex> lock(mutex_);
    source_ = source;
    destination_ = destination;
    transform_ = made;
    return made;
  }

 private:
  static TransformHandle Make(const QByteArray& source, const QByteArray& destination) {
    ProfileHandle from = OpenProfile(source);
    ProfileHandle to = OpenProfile(destination);
    if (!from || !to) return nullptr;
    // Without the one-pixel cache a kept transform may run on several
    // threads at once; that cache never changes a result.
    cmsHTRANSFORM transform = cmsCreateTransform(from.get(), TYPE_RGB_8, to.get(), TYPE_RGB_8,
                                                 INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE);
    if (!transform) return nullptr;
    return TransformHandle(transform, TransformDeleter());
  }

  std::mutex mutex_;
  QByteArray source_;
  QByteArray destination_;
  TransformHandle transform_;
};

TransformCache transformCache;

constexpr int kBandRows = 64;

}  // namespace

void CorrectForDisplay(Image<unsigned char>& image, const QByteArray& sourceProfile, bool forceSrgb,
                       DisplayProfileProvider& display, unsigned char* argbOut) {
  const int w = image.Width();
  const int h = image.Height();
  // Only RGB with three colour samples a pixel is ever produced here; any
  // other layout would be read past its pixels.
  if (w <= 0 || h <= 0 || image.format.colorChannels != 3) return;
  const QByteArray destinationProfile = forceSrgb ? QByteArray() : display.DisplayProfile();
  TransformHandle transform = transformCache.Get(sourceProfile, destinationProfile);
  if (!transform) return;

  // Row by row through packed triplets: the image may carry alpha and
  // padding, and argbOut has its own layout. A display-sized picture takes
  // long on one thread, so bands of rows run on the pool; the transform
  // keeps no per-call state, so every band gives the pixels one pass would.
  const int first = image.format.FirstColorIndex();
  const ptrdiff_t step = image.pixelStride;
  const auto correctRows = [&](int top) {
    const int bottom = std::min(h, top + kBandRows);
    std::vector<unsigned char> in(size_t(w) * 3);
    std::vector<unsigned char> out(size_t(w) * 3);
    for (int y = top; y < bottom; ++y) {
      unsigned char* pixel = image.PixelAddress(image.GetRect().left, image.GetRect().top + y) + first;
      const unsigned char* p = pixel;
      for (int x = 0; x < w; ++x, p += step) {
        in[size_t(x) * 3] = p[0];
        in[size_t(x) * 3 + 1] = p[1];
        in[size_t(x) * 3 + 2] = p[2];
      }
      cmsDoTransform(transform.get(), in.data(), out.data(), cmsUInt32Number(w));
      const unsigned char* c = out.data();
      if (argbOut) {
        unsigned char* o = argbOut + size_t(y) * size_t(w) * 4;
        for (int x = 0; x < w; ++x, c += 3, o += 4) {
          o[0] = c[2];
          o[1] = c[1];
          o[2] = c[0];
          o[3] = 255;
        }
      } else {
        unsigned char* q = pixel;
        for (int x = 0; x < w; ++x, c += 3, q += step) {
          q[0] = c[0];
          q[1] = c[1];
          q[2] = c[2];
        }
      }
    }
  };
  std::vector<int> bands;
  for (int top = 0; top < h; top += kBandRows) bands.push_back(top);
  if (bands.size() == 1) {
    correctRows(0);
    return;
  }
  // The calling thread runs bands itself, so this also works from a pool thread.
  QtConcurrent::blockingMap(bands, correctRows);
}
