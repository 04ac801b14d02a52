// Loading and saving a 12-megapixel JPEG photograph with its EXIF, XMP and
// ICC blocks at quality 80, against `djpeg | cjpeg -quality 80` of the same
// file, which decodes and encodes as much but copies no metadata and does not
// sync. The file is made here with libjpeg. Ends with the ratio; run with
// --benchmark_repetitions=5 on a busy machine.
#include <benchmark/benchmark.h>
#include <lcms2.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_support.h"
#include "params/parameter_map.h"
#include "imageio/image_io.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

void Put16(std::string& s, uint16_t v) {
  s.push_back(char(v & 0xff));
  s.push_back(char(v >> 8));
}
void Put32(std::string& s, uint32_t v) {
  Put16(s, uint16_t(v & 0xffff));
  Put16(s, uint16_t(v >> 16));
}

// A camera-like EXIF block: IFD0 (Make, Model, Orientation, the Exif IFD)
// and an Exif IFD with the capture date, little-endian.
std::string ExifSegment() {
  const std::string make = "Bench Camera";
  const std::string date = "2024:05:01 10:20:30";
  std::string t("II*\0", 4);
  Put32(t, 8);
  const uint32_t ifd0Size = 2 + 4 * 12 + 4;
  const uint32_t exifIfd = 8 + ifd0Size;
  const uint32_t exifIfdSize = 2 + 1 * 12 + 4;
  const uint32_t makeAt = exifIfd + exifIfdSize;
  const uint32_t dateAt = makeAt + uint32_t(make.size()) + 1;
  auto entry = [&t](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
    Put16(t, tag);
    Put16(t, type);
    Put32(t, count);
    Put32(t, value);
  };
  Put16(t, 4);
  entry(0x010f, 2, uint32_t(make.size()) + 1, makeAt);  // Make
  entry(0x0110, 2, uint32_t(make.size()) + 1, makeAt);  // Model
  entry(0x0112, 3, 1, 1);                               // Orientation
  entry(0x8769, 4, 1, exifIfd);                         // Exif IFD
  Put32(t, 0);
  Put16(t, 1);
  entry(0x9003, 2, uint32_t(date.size()) + 1, dateAt);  // DateTimeOriginal
  Put32(t, 0);
  t += make;
  t.push_back('\0');
  t += date;
  t.push_back('\0');
  return std::string("Exif\0\0", 6) + t;
}

std::string XmpSegment() {
  return std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
         "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
         "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
         "<rdf:Description rdf:about=\"\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" "
         "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
         "tiff:Orientation=\"1\" xmp:CreatorTool=\"Bench Camera\">"
         "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Harbour at dusk</rdf:li></rdf:Alt>"
         "</dc:title></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

std::string IccSegment() {
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(srgb, nullptr, &size);
  std::string profile(size, '\0');
  cmsSaveProfileToMem(srgb, profile.data(), &size);
  cmsCloseProfile(srgb);
  return std::string("ICC_PROFILE\0\1\1", 14) + profile;
}

// Smooth gradients with grain, at quality 92, as a camera would write them.
bool WritePhotoJpeg(const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr jerr;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  cinfo.image_width = kWidth;
  cinfo.image_height = kHeight;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 92, TRUE);
  cinfo.density_unit = 1;
  cinfo.X_density = 300;
  cinfo.Y_density = 300;
  jpeg_start_compress(&cinfo, TRUE);
  for (const std::string& segment : {ExifSegment(), XmpSegment()})
    jpeg_write_marker(&cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(segment.data()),
                      unsigned(segment.size()));
  const std::string icc = IccSegment();
  jpeg_write_marker(&cinfo, JPEG_APP0 + 2, reinterpret_cast<const JOCTET*>(icc.data()),
                    unsigned(icc.size()));
  std::vector<unsigned char> row(size_t(kWidth) * 3);
  uint32_t grain = 1;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      grain = grain * 1664525u + 1013904223u;
      const int noise = int(grain >> 28) - 8;
      row[size_t(x) * 3] = (unsigned char)std::clamp(x * 255 / kWidth + noise, 0, 255);
      row[size_t(x) * 3 + 1] = (unsigned char)std::clamp(y * 255 / kHeight + noise, 0, 255);
      row[size_t(x) * 3 + 2] = (unsigned char)std::clamp((x + y) * 255 / 7000 - noise, 0, 255);
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::fclose(file) == 0;
}

struct Files {
  QTemporaryDir dir;
  std::string source;
  bool ok = false;
};

const Files& PhotoFiles() {
  static const Files* files = [] {
    auto* f = new Files;
    f->source = f->dir.filePath("photo.jpg").toStdString();
    f->ok = f->dir.isValid() && WritePhotoJpeg(f->source);
    return f;
  }();
  return *files;
}

void OursLoadSave(benchmark::State& state) {
  const Files& files = PhotoFiles();
  if (!files.ok) return state.SkipWithError("could not write the photograph");
  const QString source = QString::fromStdString(files.source);
  const QString target = files.dir.filePath("ours.jpg");
  for (auto _ : state) {
    try {
      ImageIO io;
      io.Load(source);
      io.Save(source, target, ParameterMap(), io.image, 0.8f);
    } catch (const ImageIOException& e) {
      return state.SkipWithError(qUtf8Printable(e.message));
    }
  }
}

void DjpegCjpeg(benchmark::State& state) {
  const Files& files = PhotoFiles();
  if (!files.ok) return state.SkipWithError("could not write the photograph");
  const std::string command = "djpeg '" + files.source + "' | cjpeg -quality 80 -outfile '" +
                              files.dir.filePath("theirs.jpg").toStdString() + "'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0)
      return state.SkipWithError("djpeg | cjpeg failed (libjpeg-turbo-progs missing?)");
}

}  // namespace

int main(int argc, char** argv) {
  const char* ours = "daubery/jpeg_12mp_load_save_q80";
  const char* theirs = "djpeg_cjpeg/jpeg_12mp_q80";
  benchmark::RegisterBenchmark(ours, OursLoadSave)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(theirs, DjpegCjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  const auto a = reporter.times.find(ours);
  const auto b = reporter.times.find(theirs);
  if (a != reporter.times.end() && b != reporter.times.end())
    std::printf(
        "\nSummary (best real time): ours %.1f ms, djpeg | cjpeg %.1f ms, ratio %.2f (goal <= "
        "1.20)\n",
        a->second, b->second, a->second / b->second);
  return 0;
}
