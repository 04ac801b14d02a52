// The program as a user runs it from a script: "daubery -no-ui" painting a
// 12-megapixel JPEG with each medium's demo preset, the whole process from
// start to exit, beside the peers' nearest filters run as processes on the
// same file (ImageMagick "convert -paint 4", GEGL gegl:oilify, G'MIC
// fx_painting with loading from the network off; each only when its program
// was found at configure time). Each peer runs once: fx_painting alone takes
// minutes on 12 megapixels.
// Each medium paints the JPEG and a 16-bit TIFF of the same pixels. Reports
// wall time and peak resident memory, also as a multiple of the 16-bit
// image's own size (goal: at most 4x), prints a table of our time
// over each peer's, and how the time grows with the pixel count (the
// factory default at 3, 12 and 48 megapixels: t ~ pixels^exponent).
//
// The picture is DAUBERY_BENCH_PHOTO (a JPEG of about 12 MP) when set,
// else the generated sample picture.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "child_process.h"
#include "image/bit_depth.h"
#include "image/sample_picture.h"
#include "imageio/image_io.h"

namespace {

constexpr int kWidth = 4240;
constexpr int kHeight = 2830;  // 12.0 megapixels

struct Look {
  const char* medium;
  const char* preset;
};
const Look kLooks[] = {
    {"oil paint", "-s:factory|Oil Paint|Bold Strokes"},
    {"impasto", "-s:factory|Impasto|Thick Paste"},
    {"pastel", "-s:factory|Pastel|Broad Chalk"},
    {"pencil sketch", "-s:factory|Pencil Sketch|Loose Hatching"},
    {"ink", "-s:factory|Ink|Bold Brush Pen"},
    {"colour pencil", "-s:factory|Color Pencil|Loose Scribble"},
    {"comics", "-s:factory|Comics|Bold Shading"},
    {"watercolour", "-s:factory|Watercolor|Loose Wash"},
    {"pointillism", "-s:factory|Pointillism|Canvas Dots"},
    {"stylize", "-s:factory|Stylize|Bold Lines"},
};
constexpr int kLookCount = int(sizeof(kLooks) / sizeof(kLooks[0]));

// A generated JPEG of the given size in the folder; empty when it cannot be
// written.
QString WriteSample(const QTemporaryDir& folder, int width, int height) {
  const QString path = folder.filePath(QStringLiteral("sample-%1x%2.jpg").arg(width).arg(height));
  const auto sample = MakeSamplePicture8(width, height);
  try {
    ImageIO().Save(QString(), path, ParameterMap(), std::shared_ptr<KWImageBuffer>(sample, &sample->buffer), 0.92f);
  } catch (const ImageIOException& e) {
    std::fprintf(stderr, "could not write %s: %s\n", qPrintable(path), qPrintable(e.message));
    return QString();
  }
  return path;
}

// The picture as a 16-bit TIFF beside it; empty when it cannot be written.
QString WriteSixteenBitCopy(const QTemporaryDir& folder, const QString& picture) {
  const QString path = folder.filePath(QStringLiteral("picture16.tif"));
  try {
    ImageIO io;
    io.Load(picture);
    const KWImageBuffer& eight = *io.image;
    if (eight.bytesPerSample != 1) return QString();
    auto sixteen = std::make_shared<KWImageBuffer>(eight.rect, 2, eight.channels);
    for (int y = eight.rect.top; y < eight.rect.bottom; ++y) {
      const unsigned char* from = eight.ByteAddress(eight.rect.left, y);
      auto* to = reinterpret_cast<unsigned short*>(sixteen->ByteAddress(eight.rect.left, y));
      for (int i = 0; i < eight.rect.Width() * eight.channels; ++i) to[i] = To16Bit(from[i]);
    }
    ImageIO().Save(QString(), path, ParameterMap(), sixteen, 1.0f);
  } catch (const ImageIOException& e) {
    std::fprintf(stderr, "could not write %s: %s\n", qPrintable(path), qPrintable(e.message));
    return QString();
  }
  return path;
}

// The pictures and the program's home for the whole run.
struct Workspace : BenchWorkspace {
  QString picture;    // pristine; each run paints a copy
  QString picture16;  // the same pixels in 16 bits
  double pixels = double(kWidth) * double(kHeight);

  Workspace() {
    if (!folder.isValid()) return;
    const char* photo = std::getenv("DAUBERY_BENCH_PHOTO");
    if (photo && *photo && QFileInfo::exists(QString::fromLocal8Bit(photo))) {
      picture = FreshCopy(QString::fromLocal8Bit(photo), QStringLiteral("photo.jpg"));
      try {
        ImageIO io;
        io.Load(picture);
        pixels = double(io.image->rect.Area());
      } catch (const ImageIOException&) {
        picture.clear();
      }
    } else {
      picture = WriteSample(folder, kWidth, kHeight);
    }
    if (!picture.isEmpty()) picture16 = WriteSixteenBitCopy(folder, picture);
  }

  // A sample of about `megapixels`, in the 3:2 shape of the main picture.
  QString SampleOf(double megapixels) const {
    const double side = std::sqrt(megapixels * 1e6 / (double(kWidth) * double(kHeight)));
    return WriteSample(folder, int(std::lround(kWidth * side)), int(std::lround(kHeight * side)));
  }
};

const Workspace& TheWorkspace() {
  static const Workspace workspace;
  return workspace;
}

struct Figure {
  double seconds = 0.0;  // the fastest run
  double peakBytes = 0.0;
};
std::map<std::string, Figure>& Figures() {
  static std::map<std::string, Figure> figures;
  return figures;
}

// Runs the child once per iteration on a fresh copy of `original` named
// `copy` (none when empty); false with the benchmark skipped when it fails.
bool TimeChild(benchmark::State& state, const std::string& key, const std::string& program,
               const std::vector<std::string>& arguments, const QString& copy,
               const QString& original = QString()) {
  const Workspace& workspace = TheWorkspace();
  const std::vector<std::string> environment = workspace.Environment();
  Figure& figure = Figures()[key];
  for (auto _ : state) {
    if (!copy.isEmpty()) workspace.FreshCopy(original.isEmpty() ? workspace.picture : original, copy);
    const ChildRun run = RunChild(program, arguments, environment);
    if (!run.ok) {
      state.SkipWithError((program + " failed").c_str());
      return false;
    }
    state.SetIterationTime(run.seconds);
    figure.peakBytes = std::max(figure.peakBytes, run.peakBytes);
    if (figure.seconds == 0.0 || run.seconds < figure.seconds) figure.seconds = run.seconds;
  }
  state.counters["peak MB"] = figure.peakBytes / (1024.0 * 1024.0);
  return true;
}

// The 16-bit RGB image's own bytes, the yardstick of the peaks.
double SixteenBitImageBytes(const Workspace& workspace) { return workspace.pixels * 3.0 * 2.0; }

void BM_CommandLineRender(benchmark::State& state) {
  const Workspace& workspace = TheWorkspace();
  if (workspace.picture.isEmpty()) {
    state.SkipWithError("no picture");
    return;
  }
  const Look& look = kLooks[state.range(0)];
  const bool sixteen = state.range(1) == 16;
  if (sixteen && workspace.picture16.isEmpty()) {
    state.SkipWithError("no 16-bit picture");
    return;
  }
  const QString copy = sixteen ? QStringLiteral("painted.tif") : QStringLiteral("painted.jpg");
  const std::string path = workspace.folder.filePath(copy).toStdString();
  const std::string key = std::string(look.medium) + (sixteen ? " 16" : "");
  if (!TimeChild(state, key, DAUBERY_EXECUTABLE, {"-no-ui", look.preset, path}, copy,
                 sixteen ? workspace.picture16 : workspace.picture))
    return;
  state.counters["peak/image16"] = Figures()[key].peakBytes / SixteenBitImageBytes(workspace);
  state.SetLabel(key);
}

struct Peer {
  const char* name;
  const char* program;  // empty when not found
  std::vector<std::string> Arguments(const std::string& in, const std::string& out) const {
    const std::string n = name;
    if (n == "ImageMagick -paint 4") return {in, "-paint", "4", out};
    if (n == "GEGL oilify") return {"-i", in, "-o", out, "--", "gegl:oilify"};
    // The command has no defaults for its first three arguments and turns
    // the smoothing and watershed of the last two off unless given.
    return {"network", "-1", in, "fx_painting", "5,2.5,1.5,50,1", "output", out};
  }
};

#ifndef DAUBERY_IMAGEMAGICK_CONVERT
#define DAUBERY_IMAGEMAGICK_CONVERT ""
#endif
#ifndef DAUBERY_GEGL
#define DAUBERY_GEGL ""
#endif
#ifndef DAUBERY_GMIC
#define DAUBERY_GMIC ""
#endif
const Peer kPeers[] = {
    {"ImageMagick -paint 4", DAUBERY_IMAGEMAGICK_CONVERT},
    {"GEGL oilify", DAUBERY_GEGL},
    {"G'MIC fx_painting", DAUBERY_GMIC},
};
// The most of the peer's time we allow ourselves; 0 for none.
const double kPeerGoals[] = {0.7, 0.3, 0.05};

void BM_Peer(benchmark::State& state) {
  const Workspace& workspace = TheWorkspace();
  const Peer& peer = kPeers[state.range(0)];
  if (workspace.picture.isEmpty() || !*peer.program) {
    state.SkipWithError("not available");
    return;
  }
  const std::string out = workspace.folder.filePath(QStringLiteral("peer.jpg")).toStdString();
  if (!TimeChild(state, peer.name, peer.program, peer.Arguments(workspace.picture.toStdString(), out), QString()))
    return;
  state.SetLabel(peer.name);
}

// The factory default on samples of 3, 12 and 48 megapixels.
void BM_PixelScaling(benchmark::State& state) {
  const Workspace& workspace = TheWorkspace();
  const double megapixels = double(state.range(0));
  const QString sample = workspace.SampleOf(megapixels);
  if (sample.isEmpty()) {
    state.SkipWithError("no picture");
    return;
  }
  const std::vector<std::string> environment = workspace.Environment();
  const QString copy = workspace.folder.filePath(QStringLiteral("scaled.jpg"));
  Figure& figure = Figures()["scaling " + std::to_string(state.range(0))];
  for (auto _ : state) {
    QFile::remove(copy);
    QFile::copy(sample, copy);
    const ChildRun run = RunChild(DAUBERY_EXECUTABLE, {"-no-ui", "-s:factory|Default|Factory Default", copy.toStdString()},
                                  environment);
    if (!run.ok) {
      state.SkipWithError("the program failed");
      return;
    }
    state.SetIterationTime(run.seconds);
    if (figure.seconds == 0.0 || run.seconds < figure.seconds) figure.seconds = run.seconds;
    figure.peakBytes = std::max(figure.peakBytes, run.peakBytes);
  }
  QFile::remove(sample);
  state.counters["peak MB"] = figure.peakBytes / (1024.0 * 1024.0);
}

void PrintTable() {
  std::map<std::string, Figure>& figures = Figures();
  const Workspace& workspace = TheWorkspace();
  std::printf("\nWhole program, %.1f MP JPEG (fastest run of each):\n", workspace.pixels * 1e-6);
  std::printf("%-14s %8s %9s %7s %9s %7s", "medium", "seconds", "peak MB", "x16bit", "16-bit MB", "x16bit");
  for (const Peer& peer : kPeers)
    if (figures.count(peer.name)) std::printf("  %22s", (std::string("/ ") + peer.name).c_str());
  std::printf("\n");
  for (const Look& look : kLooks) {
    const auto ours = figures.find(look.medium);
    if (ours == figures.end()) continue;
    const Figure& f = ours->second;
    const double yardstick = SixteenBitImageBytes(workspace);
    std::printf("%-14s %8.3f %9.0f %7.2f", look.medium, f.seconds, f.peakBytes / 1e6, f.peakBytes / yardstick);
    const auto deep = figures.find(std::string(look.medium) + " 16");
    if (deep != figures.end())
      std::printf(" %9.0f %7.2f", deep->second.peakBytes / 1e6, deep->second.peakBytes / yardstick);
    else
      std::printf(" %9s %7s", "-", "-");
    for (size_t i = 0; i < sizeof(kPeers) / sizeof(kPeers[0]); ++i) {
      const auto peer = figures.find(kPeers[i].name);
      if (peer == figures.end() || peer->second.seconds <= 0.0) continue;
      const double ratio = f.seconds / peer->second.seconds;
      if (kPeerGoals[i] > 0.0)
        std::printf("  %14.3f (<=%.2f)%s", ratio, kPeerGoals[i], ratio <= kPeerGoals[i] ? " " : "!");
      else
        std::printf("  %22.3f", ratio);
    }
    std::printf("\n");
  }
  for (const Peer& peer : kPeers) {
    const auto it = figures.find(peer.name);
    if (it != figures.end())
      std::printf("%-22s %8.3f s %9.0f MB  (one run)\n", peer.name, it->second.seconds,
                  it->second.peakBytes / 1048576.0);
  }
  const auto small = figures.find("scaling 3");
  const auto large = figures.find("scaling 48");
  if (small != figures.end() && large != figures.end() && small->second.seconds > 0.0)
    std::printf("time ~ pixels^%.3f from 3 to 48 MP (goal <= 1.05)\n",
                std::log(large->second.seconds / small->second.seconds) / std::log(16.0));
}

}  // namespace

BENCHMARK(BM_CommandLineRender)->ArgsProduct({benchmark::CreateDenseRange(0, kLookCount - 1, 1), {8, 16}})->Unit(benchmark::kSecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_Peer)->DenseRange(0, 2)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
BENCHMARK(BM_PixelScaling)->Arg(3)->Arg(12)->Arg(48)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  PrintTable();
  return 0;
}
