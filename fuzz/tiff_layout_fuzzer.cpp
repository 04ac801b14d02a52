// Feeds TIFF files of every layout the reader takes (strips and tiles,
// contiguous and planar, 8 and 16 bits, alpha, LZW and Deflate, several
// pages) to a load through ImageIO, and saves a small result beside the
// source, as a render would: a save reads the source again for its
// metadata and its other pages. The corpus, fuzz/corpus/tiff_layout, is
// written from a release build with
//   DAUBERY_TIFF_LAYOUT_SEEDS=fuzz/corpus/tiff_layout imageio_tests --gtest_filter='TiffLayoutSeeds.*'
#include <stdlib.h>
#include <unistd.h>

#include <QDir>
#include <QString>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "fuzz_input.h"
#include "imageio/frame_decoder.h"
#include "imageio/image_io.h"
#include "imageio/image_io_error.h"

namespace {

// Saves are slower than loads: only small images are saved.
constexpr int64_t kFuzzMaxSavedPixels = 64 * 64;

struct Scratch {
  std::string folder;
  std::string source;
  QString target;

  Scratch() {
    char name[] = "/tmp/daubery_tiff_fuzz_XXXXXX";
    if (!mkdtemp(name)) std::abort();
    folder = name;
    source = folder + "/source.tif";
    target = QString::fromStdString(folder + "/painted.tif");
  }
  ~Scratch() { QDir(QString::fromStdString(folder)).removeRecursively(); }
};

Scratch& Files() {
  static Scratch scratch;
  return scratch;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Scratch& files = Files();
  if (!WriteFuzzFile(files.source, data, size)) return 0;
  try {
    // Load retries a file that does not open, as another program may still
    // write it; the fuzzer only hands it files that open.
    std::unique_ptr<FrameDecoder> decoder = MakeTiffDecoder();
    if (!decoder->Open(files.source)) return 0;
    const FrameDescription d = decoder->Describe();
    decoder.reset();
    const int64_t pixels = d.width * d.height;
    if (pixels * d.pixelFormat.channels * (d.pixelFormat.bitsPerSample / 8) > kFuzzMaxImageBytes)
      return 0;
    ImageIO io;
    const QString source = QString::fromStdString(files.source);
    io.Load(source);
    if (pixels <= kFuzzMaxSavedPixels) io.Save(source, files.target, ParameterMap(), io.image, 0.9f);
  } catch (const ImageIOException&) {
  } catch (const std::bad_alloc&) {
  }
  return 0;
}
