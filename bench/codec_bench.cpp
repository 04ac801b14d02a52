// Loading and saving 12-megapixel photographs with their EXIF, XMP and ICC
// blocks: a JPEG at quality 80 against libjpeg-turbo's own decode and encode
// in process and against `djpeg | cjpeg -quality 80`, and an uncompressed
// 16-bit TIFF against libtiff's own scanline read and write in process. The
// peers decode and encode as much but copy no metadata and check nothing.
// Their plain runs leave the file in the page cache; their safe-save runs do
// what our save does with it: write beside the target, sync, rename over it
// and sync the folder. The TIFF is ranked against the safe save, the JPEG
// against the plain run; the TIFF also runs all three in turn, seven times,
// for figures that met the same load. The files are made here with libjpeg
// and libtiff. Ends with the ratios; run with --benchmark_repetitions=5 on a
// busy machine.
#include <benchmark/benchmark.h>
#include <lcms2.h>

// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on
#include <tiffio.h>

#include <fcntl.h>
#include <unistd.h>

#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "imageio/image_io.h"
#include "params/parameter_map.h"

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

// The same picture as 16-bit RGB in strips of libtiff's default size, with
// the camera's tags in IFD0, an EXIF IFD, XMP and the ICC profile.
bool WritePhotoTiff(const std::string& path) {
  TIFF* tif = TIFFOpen(path.c_str(), "w");
  if (!tif) return false;
  const std::string icc = IccSegment().substr(14);
  const std::string xmp = XmpSegment().substr(29);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(kWidth));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(kHeight));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(16));
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
  TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0f);
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
  TIFFSetField(tif, TIFFTAG_MAKE, "Bench Camera");
  TIFFSetField(tif, TIFFTAG_MODEL, "Bench Camera");
  TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
  TIFFSetField(tif, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.data());
  TIFFSetField(tif, TIFFTAG_XMLPACKET, uint32_t(xmp.size()), xmp.data());
  TIFFSetField(tif, TIFFTAG_EXIFIFD, uint64_t(0));
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  std::vector<uint16_t> row(size_t(kWidth) * 3);
  uint32_t grain = 1;
  bool ok = true;
  for (int y = 0; ok && y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      grain = grain * 1664525u + 1013904223u;
      const int noise = int(grain >> 24) - 128;
      row[size_t(x) * 3] = uint16_t(std::clamp(x * 65535 / kWidth + noise, 0, 65535));
      row[size_t(x) * 3 + 1] = uint16_t(std::clamp(y * 65535 / kHeight + noise, 0, 65535));
      row[size_t(x) * 3 + 2] =
          uint16_t(std::clamp(int(int64_t(x + y) * 65535 / 7000) - noise, 0, 65535));
    }
    ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) >= 0;
  }
  // The EXIF IFD goes after the image; IFD0 is then written again pointing at it.
  ok = ok && TIFFWriteDirectory(tif) && TIFFCreateEXIFDirectory(tif) == 0;
  uint64_t exifAt = 0;
  ok = ok && TIFFSetField(tif, EXIFTAG_DATETIMEORIGINAL, "2024:05:01 10:20:30") &&
       TIFFWriteCustomDirectory(tif, &exifAt) && TIFFSetDirectory(tif, 0) &&
       TIFFSetField(tif, TIFFTAG_EXIFIFD, exifAt) && TIFFRewriteDirectory(tif);
  TIFFClose(tif);
  return ok;
}

struct Files {
  QTemporaryDir dir;
  std::string jpeg;
  std::string tiff;
  bool ok = false;
};

// Made on first use, removed at the end of main.
std::unique_ptr<Files>& MadeFiles() {
  static std::unique_ptr<Files> files;
  return files;
}

const Files& PhotoFiles() {
  std::unique_ptr<Files>& files = MadeFiles();
  if (!files) {
    files = std::make_unique<Files>();
    files->jpeg = files->dir.filePath("photo.jpg").toStdString();
    files->tiff = files->dir.filePath("photo.tif").toStdString();
    files->ok = files->dir.isValid() && WritePhotoJpeg(files->jpeg) && WritePhotoTiff(files->tiff);
  }
  return *files;
}

// One load and save of ours; the failure's message in error.
bool OursLoadSaveOnce(const QString& source, const QString& target, QString& error) {
  try {
    ImageIO io;
    io.Load(source);
    io.Save(source, target, ParameterMap(), io.image, 0.8f);
    return true;
  } catch (const ImageIOException& e) {
    error = e.message;
    return false;
  }
}

void OursLoadSave(benchmark::State& state, const std::string& sourcePath, const char* targetName) {
  const Files& files = PhotoFiles();
  if (!files.ok) return state.SkipWithError("could not write the photographs");
  const QString source = QString::fromStdString(sourcePath);
  const QString target = files.dir.filePath(targetName);
  QString error;
  for (auto _ : state)
    if (!OursLoadSaveOnce(source, target, error)) return state.SkipWithError(qUtf8Printable(error));
}

void OursJpeg(benchmark::State& state) { OursLoadSave(state, PhotoFiles().jpeg, "ours.jpg"); }
void OursTiff(benchmark::State& state) { OursLoadSave(state, PhotoFiles().tiff, "ours.tif"); }

// Waits for the file or folder to reach the disk.
bool SyncPath(const std::string& path, int flags = 0) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | flags);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  return ::close(fd) == 0 && synced;
}

// The end of a safe save: the file written beside the target reaches the
// disk, is renamed over the target, and the folder's new entry is synced.
bool ReplaceSafely(const std::string& written, const std::string& target) {
  if (!SyncPath(written) || ::rename(written.c_str(), target.c_str()) != 0) return false;
  return SyncPath(target.substr(0, target.find_last_of('/')), O_DIRECTORY);
}

// Where a peer writes: the target itself, or a file beside it for a safe save.
std::string WritePath(const std::string& target, bool safe) { return safe ? target + ".tmp" : target; }

// libjpeg-turbo's decode into one buffer and encode of it at quality 80.
bool LibjpegDecodeEncode(const std::string& from, const std::string& to) {
  std::FILE* in = std::fopen(from.c_str(), "rb");
  if (!in) return false;
  jpeg_decompress_struct dinfo;
  jpeg_error_mgr jerr;
  dinfo.err = jpeg_std_error(&jerr);
  jpeg_create_decompress(&dinfo);
  jpeg_stdio_src(&dinfo, in);
  jpeg_read_header(&dinfo, TRUE);
  dinfo.out_color_space = JCS_RGB;
  jpeg_start_decompress(&dinfo);
  const size_t rowBytes = size_t(dinfo.output_width) * 3;
  // Left uninitialised, as a decoder's buffer is.
  std::unique_ptr<unsigned char[]> pixels(new unsigned char[rowBytes * dinfo.output_height]);
  while (dinfo.output_scanline < dinfo.output_height) {
    JSAMPROW row = pixels.get() + rowBytes * dinfo.output_scanline;
    jpeg_read_scanlines(&dinfo, &row, 1);
  }
  const JDIMENSION width = dinfo.output_width, height = dinfo.output_height;
  jpeg_finish_decompress(&dinfo);
  jpeg_destroy_decompress(&dinfo);
  std::fclose(in);

  std::FILE* out = std::fopen(to.c_str(), "wb");
  if (!out) return false;
  jpeg_compress_struct cinfo;
  cinfo.err = jpeg_std_error(&jerr);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, out);
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = 3;
  cinfo.in_color_space = JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 80, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = pixels.get() + rowBytes * cinfo.next_scanline;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return std::fclose(out) == 0;
}

void LibjpegInProcess(benchmark::State& state, bool safe) {
  const Files& files = PhotoFiles();
  if (!files.ok) return state.SkipWithError("could not write the photographs");
  const std::string target = files.dir.filePath("libjpeg.jpg").toStdString();
  const std::string written = WritePath(target, safe);
  for (auto _ : state)
    if (!LibjpegDecodeEncode(files.jpeg, written) || (safe && !ReplaceSafely(written, target)))
      return state.SkipWithError("libjpeg failed");
}

// libtiff's scanline read of the whole image into one buffer and scanline
// write of it with the same tags of layout and resolution.
bool LibtiffReadWrite(const std::string& from, const std::string& to) {
  TIFF* in = TIFFOpen(from.c_str(), "rm");
  if (!in) return false;
  uint32_t width = 0, height = 0;
  uint16_t samples = 0, bits = 0;
  float xres = 72, yres = 72;
  TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(in, TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(in, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(in, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(in, TIFFTAG_XRESOLUTION, &xres);
  TIFFGetField(in, TIFFTAG_YRESOLUTION, &yres);
  const size_t rowBytes = size_t(TIFFScanlineSize64(in));
  std::unique_ptr<unsigned char[]> pixels(new unsigned char[rowBytes * height]);
  bool ok = true;
  for (uint32_t y = 0; ok && y < height; ++y)
    ok = TIFFReadScanline(in, pixels.get() + rowBytes * y, y, 0) >= 0;
  TIFFClose(in);
  TIFF* out = ok ? TIFFOpen(to.c_str(), "w") : nullptr;
  if (!out) return false;
  TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
  TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
  TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(out, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB));
  TIFFSetField(out, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
  TIFFSetField(out, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
  TIFFSetField(out, TIFFTAG_XRESOLUTION, xres);
  TIFFSetField(out, TIFFTAG_YRESOLUTION, yres);
  TIFFSetField(out, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
  TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(out, 0));
  for (uint32_t y = 0; ok && y < height; ++y)
    ok = TIFFWriteScanline(out, pixels.get() + rowBytes * y, y, 0) >= 0;
  TIFFClose(out);
  return ok;
}

void LibtiffInProcess(benchmark::State& state, bool safe) {
  const Files& files = PhotoFiles();
  if (!files.ok) return state.SkipWithError("could not write the photographs");
  const std::string target = files.dir.filePath("libtiff.tif").toStdString();
  const std::string written = WritePath(target, safe);
  for (auto _ : state)
    if (!LibtiffReadWrite(files.tiff, written) || (safe && !ReplaceSafely(written, target)))
      return state.SkipWithError("libtiff failed");
}

// Medians of the TIFF turns below, for the summary.
struct TiffTurns {
  double ours = 0, safe = 0, plain = 0;
};
TiffTurns& PairedTiff() {
  static TiffTurns turns;
  return turns;
}

double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// Ours, libtiff's safe save and libtiff's plain run in turn in each
// iteration, so all three meet the same load and the same disk.
void TiffPaired(benchmark::State& state) {
  const Files& files = PhotoFiles();
  if (!files.ok) return state.SkipWithError("could not write the photographs");
  const QString source = QString::fromStdString(files.tiff);
  const QString ours = files.dir.filePath("paired-ours.tif");
  const std::string plain = files.dir.filePath("paired-libtiff.tif").toStdString();
  const std::string safe = files.dir.filePath("paired-libtiff-safe.tif").toStdString();
  const std::string written = WritePath(safe, true);
  std::vector<double> oursMs, safeMs, plainMs;
  QString error;
  auto timed = [](std::vector<double>& into, auto&& run) {
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = run();
    into.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    return ok;
  };
  for (auto _ : state) {
    if (!timed(oursMs, [&] { return OursLoadSaveOnce(source, ours, error); }))
      return state.SkipWithError(qUtf8Printable(error));
    if (!timed(safeMs, [&] { return LibtiffReadWrite(files.tiff, written) && ReplaceSafely(written, safe); }) ||
        !timed(plainMs, [&] { return LibtiffReadWrite(files.tiff, plain); }))
      return state.SkipWithError("libtiff failed");
  }
  TiffTurns& turns = PairedTiff();
  turns = {Median(oursMs), Median(safeMs), Median(plainMs)};
  state.counters["ours_ms"] = turns.ours;
  state.counters["libtiff_safe_save_ms"] = turns.safe;
  state.counters["libtiff_ms"] = turns.plain;
}

void DjpegCjpeg(benchmark::State& state) {
  const Files& files = PhotoFiles();
  if (!files.ok) return state.SkipWithError("could not write the photographs");
  const std::string command = "djpeg '" + files.jpeg + "' | cjpeg -quality 80 -outfile '" +
                              files.dir.filePath("theirs.jpg").toStdString() + "'";
  for (auto _ : state)
    if (std::system(command.c_str()) != 0)
      return state.SkipWithError("djpeg | cjpeg failed (libjpeg-turbo-progs missing?)");
}

// Best and median real time (ms) of each benchmark over its repetitions.
class PairReporter : public SummaryReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    SummaryReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (!run.error_occurred && run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians[run.run_name.function_name] = run.GetAdjustedRealTime();
  }
  // The median when there were repetitions, else the one time.
  bool Time(const std::string& name, double& ms) const {
    const auto m = medians.find(name);
    if (m != medians.end()) return ms = m->second, true;
    const auto t = times.find(name);
    if (t != times.end()) return ms = t->second, true;
    return false;
  }
  std::map<std::string, double> medians;
};

struct Pair {
  const char* ours;
  const char* peer;
  const char* peerName;
  double goal;  // 0: shown for reference
};

// The safe-save peers show what a save's sync and rename cost on this disk;
// the plain ones leave their files in the page cache.
const Pair kPairs[] = {
    {"daubery/jpeg_12mp_load_save_q80", "libjpeg/jpeg_12mp_decode_encode_q80",
     "libjpeg-turbo in process", 1.2},
    {"daubery/jpeg_12mp_load_save_q80", "djpeg_cjpeg/jpeg_12mp_q80", "djpeg | cjpeg", 1.2},
    {"daubery/tiff16_12mp_load_save", "libtiff/tiff16_12mp_scanline_read_write_safe_save",
     "libtiff in process, safe save", 1.3},
    {"daubery/jpeg_12mp_load_save_q80", "libjpeg/jpeg_12mp_decode_encode_q80_safe_save",
     "libjpeg-turbo, safe save", 0},
    {"daubery/tiff16_12mp_load_save", "libtiff/tiff16_12mp_scanline_read_write",
     "libtiff in process", 0},
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::RegisterBenchmark(kPairs[0].ours, OursJpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(kPairs[0].peer, LibjpegInProcess, false)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark(kPairs[3].peer, LibjpegInProcess, true)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark(kPairs[1].peer, DjpegCjpeg)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(kPairs[2].ours, OursTiff)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark(kPairs[4].peer, LibtiffInProcess, false)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark(kPairs[2].peer, LibtiffInProcess, true)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime();
  benchmark::RegisterBenchmark("paired/tiff16_12mp_load_save", TiffPaired)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(7)
      ->UseRealTime();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  PairReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  MadeFiles().reset();

  std::printf("\nSummary (median real time, one thread):\n");
  for (const Pair& p : kPairs) {
    double ours = 0, peer = 0;
    if (reporter.Time(p.ours, ours) && reporter.Time(p.peer, peer))
      std::printf("  %-32s ours %7.1f ms, %-30s %7.1f ms, ratio %.2f%s\n", p.ours, ours,
                  p.peerName, peer, ours / peer,
                  p.goal > 0 ? qPrintable(QStringLiteral(" (goal <= %1)").arg(p.goal, 0, 'f', 2))
                             : "");
  }
  const TiffTurns& turns = PairedTiff();
  if (turns.ours > 0 && turns.safe > 0 && turns.plain > 0)
    std::printf("  TIFF in turns (median of 7): ours %.1f ms, libtiff safe save %.1f ms (ratio %.2f, goal <= 1.30), "
                "libtiff %.1f ms (ratio %.2f)\n",
                turns.ours, turns.safe, turns.ours / turns.safe, turns.plain, turns.ours / turns.plain);
  return 0;
}
