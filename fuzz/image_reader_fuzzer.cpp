// libFuzzer target of the JPEG and TIFF readers and the XMP read: the input
// is an image file (JPEG when it starts with FF D8, else TIFF). Its corpus,
// fuzz/corpus/image_reader, holds the test fixtures; they are written the
// same on every run, so after a change to the fixtures rewrite it from a
// release build with
//   DAUBERY_IMAGE_FUZZ_SEEDS=fuzz/corpus/image_reader imageio_tests --gtest_filter='ImageReaderSeeds.*'
#include <unistd.h>

#include <QString>
#include <cstdio>
#include <new>
#include <string>

#include "fuzz_input.h"
#include "imageio/frame_decoder.h"
#include "imageio/image_io_error.h"
#include "imageio/orientation.h"
#include "imageio/xmp_metadata.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool jpeg = size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
  const std::string path =
      "/tmp/daubery_image_fuzz_" + std::to_string(::getpid()) + (jpeg ? ".jpg" : ".tif");
  if (!WriteFuzzFile(path, data, size)) return 0;
  std::unique_ptr<FrameDecoder> decoder = jpeg ? MakeJpegDecoder() : MakeTiffDecoder();
  if (decoder->Open(path)) {
    try {
      const FrameDescription d = decoder->Describe();
      const int bytesPerSample = d.pixelFormat.bitsPerSample / 8;
      CheckDecodedSize(d.width, d.height, d.pixelFormat.channels, bytesPerSample);
      if (d.width * d.height * d.pixelFormat.channels * bytesPerSample <= kFuzzMaxImageBytes) {
        KWImageBuffer buffer(Rect(0, 0, int32_t(d.width), int32_t(d.height)), bytesPerSample,
                             d.pixelFormat.channels);
        decoder->Decode(buffer);
        TurnUpright(buffer, 6);
      }
    } catch (const ImageIOException&) {
    } catch (const std::bad_alloc&) {
    }
  }
  decoder.reset();
  XmpPacket packet;
  int32_t orientation = 1;
  ReadXmp(QString::fromStdString(path), packet, orientation);
  std::remove(path.c_str());
  return 0;
}
