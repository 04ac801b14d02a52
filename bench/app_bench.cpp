// The program as a user runs it from a script: "daubery -no-ui" painting a
// generated 12-megapixel JPEG with the factory default preset (oil paint),
// the whole process from start to exit. Reports the wall time and the
// process's peak resident memory, also as a multiple of the 16-bit image's
// own size (width x height x 4 channels x 2 bytes; goal: at most 4x). Built
// with DAUBERY_BENCH_IMAGEMAGICK, it also times ImageMagick's
// "convert in.jpg -paint 4 out.jpg" on the same file and reports our time
// over theirs.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "image/sample_picture.h"
#include "imageio/image_io.h"

extern char** environ;

namespace {

constexpr int kWidth = 4240;
constexpr int kHeight = 2830;  // 12.0 megapixels
const char kPreset[] = "-s:factory|Default|Factory Default";

// The picture and the program's home for the whole run.
struct Workspace {
  QTemporaryDir folder;
  QString picture;  // pristine; each run paints a copy
  bool ready = false;

  Workspace() {
    if (!folder.isValid()) return;
    for (const char* sub : {"home/config", "home/data", "home/cache", "home/runtime"})
      QDir(folder.path()).mkpath(QLatin1String(sub));
    QFile::setPermissions(folder.filePath("home/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    picture = folder.filePath(QStringLiteral("picture.jpg"));
    const auto sample = MakeSamplePicture8(kWidth, kHeight);
    try {
      ImageIO().Save(QString(), picture, ParameterMap(),
                     std::shared_ptr<KWImageBuffer>(sample, &sample->buffer), 0.92f);
      ready = true;
    } catch (const ImageIOException& e) {
      std::fprintf(stderr, "could not write %s: %s\n", qPrintable(picture), qPrintable(e.message));
    }
  }

  QString Copy(const QString& name) const {
    const QString path = folder.filePath(name);
    QFile::remove(path);
    return QFile::copy(picture, path) ? path : QString();
  }

  // Without a display, settings in the workspace's home.
  std::vector<std::string> Environment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
      environment.remove(QLatin1String(name));
    const QString home = folder.filePath(QStringLiteral("home"));
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    std::vector<std::string> entries;
    for (const QString& entry : environment.toStringList()) entries.push_back(entry.toStdString());
    return entries;
  }
};

const Workspace& TheWorkspace() {
  static const Workspace workspace;
  return workspace;
}

struct ChildRun {
  bool ok = false;
  double seconds = 0.0;
  double peakBytes = 0.0;
};

// Starts the program, waits for it and reads its own resource use; ok when
// it exited with code 0. Output goes to /dev/null, the program's progress
// lines would drown the table.
ChildRun RunChild(const std::string& program, const std::vector<std::string>& arguments,
                  const std::vector<std::string>& environment) {
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  ChildRun run;
  QElapsedTimer clock;
  clock.start();
  pid_t pid = 0;
  const int spawned =
      posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.seconds = double(clock.nsecsElapsed()) * 1e-9;
  run.peakBytes = double(usage.ru_maxrss) * 1024.0;  // kilobytes on Linux
  run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return run;
}

double& ProgramSeconds() {
  static double seconds = 0.0;
  return seconds;
}

void BM_CommandLineRender(benchmark::State& state) {
  const Workspace& workspace = TheWorkspace();
  if (!workspace.ready) {
    state.SkipWithError("no picture");
    return;
  }
  const std::vector<std::string> environment = workspace.Environment();
  double peak = 0.0;
  for (auto _ : state) {
    const QString copy = workspace.Copy(QStringLiteral("painted.jpg"));
    const ChildRun run =
        RunChild(DAUBERY_EXECUTABLE, {"-no-ui", kPreset, copy.toStdString()}, environment);
    if (!run.ok) {
      state.SkipWithError("the program failed");
      return;
    }
    state.SetIterationTime(run.seconds);
    peak = std::max(peak, run.peakBytes);
    if (ProgramSeconds() == 0.0 || run.seconds < ProgramSeconds()) ProgramSeconds() = run.seconds;
  }
  const double imageBytes = double(kWidth) * double(kHeight) * 4.0 * 2.0;
  state.counters["peak MB"] = peak / (1024.0 * 1024.0);
  state.counters["peak/image16"] = peak / imageBytes;
  state.SetLabel("12 MPix JPEG, factory default (oil paint)");
}

#ifdef DAUBERY_IMAGEMAGICK_CONVERT
double& ConvertSeconds() {
  static double seconds = 0.0;
  return seconds;
}

void BM_ImageMagickPaint(benchmark::State& state) {
  const Workspace& workspace = TheWorkspace();
  if (!workspace.ready) {
    state.SkipWithError("no picture");
    return;
  }
  const std::vector<std::string> environment = workspace.Environment();
  const std::string output = workspace.folder.filePath(QStringLiteral("convert.jpg")).toStdString();
  double peak = 0.0;
  for (auto _ : state) {
    const ChildRun run =
        RunChild(DAUBERY_IMAGEMAGICK_CONVERT,
                 {workspace.picture.toStdString(), "-paint", "4", output}, environment);
    if (!run.ok) {
      state.SkipWithError("convert failed");
      return;
    }
    state.SetIterationTime(run.seconds);
    peak = std::max(peak, run.peakBytes);
    if (ConvertSeconds() == 0.0 || run.seconds < ConvertSeconds()) ConvertSeconds() = run.seconds;
  }
  state.counters["peak MB"] = peak / (1024.0 * 1024.0);
  state.SetLabel("convert in.jpg -paint 4 out.jpg");
}
#endif

}  // namespace

BENCHMARK(BM_CommandLineRender)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
#ifdef DAUBERY_IMAGEMAGICK_CONVERT
BENCHMARK(BM_ImageMagickPaint)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
#endif

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
#ifdef DAUBERY_IMAGEMAGICK_CONVERT
  if (ProgramSeconds() > 0.0 && ConvertSeconds() > 0.0)
    std::printf("\ndaubery -no-ui: %.3f s, convert -paint 4: %.3f s, %.2f x convert's time\n",
                ProgramSeconds(), ConvertSeconds(), ProgramSeconds() / ConvertSeconds());
#endif
  return 0;
}
