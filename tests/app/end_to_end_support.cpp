/*
 * Runs the program as a child process inside a throwaway home folder and gives tests what they
 * need to judge the result. A run takes its environment from the sandbox, goes through RunProcess
 * and ends in CollectRun, which turns the finished or hung process into a ProgramRun. Sample
 * pictures are made once, tagged with a title and an artist, and then copied to where a test wants
 * them. After a run, a test can compare pixels, read the tags back, or hold a folder snapshot
 * taken before against one taken after.
 */
#include "app/end_to_end_support.h"

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <algorithm>
#include <sstream>
#include <vector>

#include "image/sample_picture.h"
#include "imageio/image_fixtures.h"
#include "imageio/image_io.h"

namespace end_to_end {

// Quick presets: small, short strokes keep a 320 x 240 render fast.
const MediumPreset kPaintingMedia[] = {
    {"Paint", "Oil Paint", "Fine Detail"},
    {"Impasto", "Impasto", "Fine Knife"},
    {"Pastel", "Pastel", "Fine Pastel"},
    {"PencilSketch", "Pencil Sketch", "Fine Lines"},
    {"Ink", "Ink", "Fine Pen"},
    {"ColorPencil", "Color Pencil", "Fine Detail"},
    {"Comics", "Comics", "Clean Color"},
    {"Watercolor", "Watercolor", "Fine Wash"},
    {"Pointillism", "Pointillism", "Fine Dots"},
    {"Stylize", "Stylize", "Fine Lines"},
};
// Derived from the table, so a new row needs no second edit; the ten rows above give 10.
const int kPaintingMediaCount = int(sizeof kPaintingMedia / sizeof kPaintingMedia[0]);

// CachedFixture writes both texts into each fixture. ReadTitleAndArtist reads the same two tags
// back, so a test can see whether they survived a run.
const char kFixtureTitle[] = "Harbour at dawn";
const char kFixtureArtist[] = "Anna Lindqvist";

namespace {

// A run under the sanitizers is many times slower than a release run.
constexpr int kRunTimeoutMs = 300000;

// Runs the child under another user and group id, both taken from the one number.
class ProcessAsUser : public QProcess {
 public:
  explicit ProcessAsUser(unsigned userId) : userId_(userId) {}

 protected:
  // The order matters: once setuid has given up root, the process may no longer change its groups.
  // If a step fails, the child ends with 126 before the program is loaded, so it does not run with
  // the wrong rights.
  void setupChildProcess() override {
    // Between fork and exec: only async-signal-safe calls.
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid_t(userId_)) != 0 ||
        ::setuid(uid_t(userId_)) != 0)
      ::_exit(126);
  }

 private:
  const unsigned userId_;
};

// Caps the size of any file the child writes, so that a test can make a write fail partway without
// filling a disk.
class ProcessWithFileSizeLimit : public QProcess {
 public:
  explicit ProcessWithFileSizeLimit(rlim_t limit) : limit_(limit) {}

 protected:
  void setupChildProcess() override {
    // Soft and hard limit are equal, so an unprivileged child cannot raise its own limit again.
    // The limit outlives exec and therefore holds for the program itself.
    const struct rlimit r = {limit_, limit_};
    if (::setrlimit(RLIMIT_FSIZE, &r) != 0) ::_exit(126);
  }

 private:
  const rlim_t limit_;
};

// The caller passes the process in, because the subclasses above change how the child is set up.
// The default program is the one under test; RunOnVirtualDisplay names a wrapper instead.
ProgramRun RunProcess(QProcess& process, const QProcessEnvironment& environment,
                      const QStringList& arguments, const QString& workingFolder,
                      const QString& program = QStringLiteral(DAUBERY_EXECUTABLE)) {
  process.setProcessEnvironment(environment);
  process.setWorkingDirectory(workingFolder);
  process.start(program, arguments);
  ProgramRun run;
  // A program that cannot be started leaves the other fields of the result at their defaults, and
  // only the error text tells the reason.
  if (!process.waitForStarted(30000)) {
    run.standardError = QStringLiteral("could not start: ") + process.errorString();
    return run;
  }
  return CollectRun(process, process.waitForFinished(kRunTimeoutMs));
}

// lchown changes a symbolic link itself, not the file it points to, so a link inside a folder
// cannot pass on the ownership of something outside it.
bool GiveEntryTo(const QString& path, unsigned userId) {
  return ::lchown(QFile::encodeName(path).constData(), uid_t(userId), gid_t(userId)) == 0;
}

// Writes the fixture once per process into a folder of its own.
QString CachedFixture(const QString& name, bool (*write)(const QString&)) {
  // Shared by all fixtures and removed when the test process ends, so callers get copies and the
  // cached files stay as written.
  static QTemporaryDir folder;
  const QString path = folder.filePath(name);
  if (!QFileInfo::exists(path)) {
    if (!folder.isValid() || !write(path)) return QString();
    bool ok = false;
    RunExiftool({QStringLiteral("-q"), QStringLiteral("-overwrite_original"),
                 QStringLiteral("-XMP-dc:Title=") + QLatin1String(kFixtureTitle),
                 QStringLiteral("-EXIF:Artist=") + QLatin1String(kFixtureArtist), path},
                &ok);
    // The untagged picture has to go: the next call would find it, skip the tagging and hand out a
    // fixture without title and artist.
    if (!ok) {
      QFile::remove(path);
      return QString();
    }
  }
  return path;
}

bool WriteJpeg(const QString& path) {
  return WriteSamplePictureJpeg(path, kFixtureWidth, kFixtureHeight);
}

// Builds the picture in memory and stores it as three 16-bit samples per pixel, row by row without
// padding.
bool WriteTiff16(const QString& path) {
  const auto picture = MakeSamplePicture16(kFixtureWidth, kFixtureHeight);
  TiffFixture f;
  f.width = kFixtureWidth;
  f.height = kFixtureHeight;
  f.bits = 16;
  f.samples = 3;
  std::vector<uint32_t> samples;
  samples.reserve(size_t(f.width) * size_t(f.height) * 3);
  // Scales with rounding to the nearest value: 16384 becomes (16384 * 65535 + 16384) / 32768 =
  // 32768, and 32768 becomes 65535. The largest product plus the rounding term stays below 2^31,
  // so 32 bits are enough.
  for (int y = 0; y < f.height; ++y) {
    const unsigned short* p =
        picture->PixelAddress(picture->GetRect().left, picture->GetRect().top + y);
    // 0..32768 inside, 0..65535 in the file.
    for (int i = 0; i < f.width * 3; ++i)
      samples.push_back((uint32_t(p[i]) * 65535 + 16384) / 32768);
  }
  return WriteTiffFixture(path, f, samples);
}

// An empty fixture path means that CachedFixture failed.
bool CopyFixture(const QString& fixture, const QString& path) {
  if (fixture.isEmpty()) return false;
  // QFile::copy does not overwrite, so a file left at the target would make the copy fail.
  QFile::remove(path);
  return QFile::copy(fixture, path) &&
         QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                         QFileDevice::ReadGroup | QFileDevice::ReadOther);
}

}  // namespace

// Only category and name go into the argument, not the medium: the first row of the table gives
// "-s:factory|Oil Paint|Fine Detail".
QString FactoryPresetArgument(const MediumPreset& preset) {
  return QStringLiteral("-s:factory|%1|%2")
      .arg(QLatin1String(preset.category), QLatin1String(preset.name));
}

// The medium is the folder, and two underscores join category and name: the first row ends in
// "Paint/Oil Paint__Fine Detail.f1s".
QString FactoryPresetFile(const MediumPreset& preset) {
  return QStringLiteral("%1/Daubery/%2/%3__%4.f1s")
      .arg(QStringLiteral(DAUBERY_DATA_FOLDER), QLatin1String(preset.medium),
           QLatin1String(preset.category), QLatin1String(preset.name));
}

namespace {

// The process and everything it started, by the parent links in /proc, so a
// hung run leaves no program behind that outlives the test (a script's
// child, a display server).
void KillProcessTree(qint64 root) {
  std::vector<qint64> tree{root};
  // One pass is not enough, as /proc may list a grandchild before its parent has joined the tree.
  // The scan repeats until a pass adds nothing.
  for (bool grew = true; grew;) {
    grew = false;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
      bool isNumber = false;
      const qint64 pid = entry.toLongLong(&isNumber);
      if (!isNumber || std::find(tree.begin(), tree.end(), pid) != tree.end()) continue;
      QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
      // A process may end between the listing and this open; it is then simply passed over.
      if (!stat.open(QIODevice::ReadOnly)) continue;
      // "pid (name) state ppid ...": the name may hold spaces and parentheses.
      const QByteArray line = stat.readAll();
      // Cutting after the last parenthesis leaves the state as field 0 and the parent as field 1:
      // "42 (a) b) S 7 1" becomes "S 7 1", so the parent is 7.
      const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
      if (fields.size() > 1 && std::find(tree.begin(), tree.end(), fields[1].toLongLong()) != tree.end()) {
        tree.push_back(pid);
        grew = true;
      }
    }
  }
  // Killing starts only when the tree is complete, since the children of a dead process get a new
  // parent and could no longer be found by their links.
  for (const qint64 pid : tree) ::kill(pid_t(pid), SIGKILL);
}

}  // namespace

// Takes the outcome of the caller's wait and reads the rest from the process. With `finished`
// false it first ends the process and its descendants, so the output read below is what was
// printed up to then.
ProgramRun CollectRun(QProcess& process, bool finished) {
  ProgramRun run;
  run.finished = finished;
  if (!run.finished) {
    KillProcessTree(process.processId());
    process.kill();
    // Reaps the killed process; exit status and exit code are settled only after that.
    process.waitForFinished(10000);
  }
  run.crashed = process.exitStatus() == QProcess::CrashExit;
  run.exitCode = process.exitCode();
  run.standardOutput = QString::fromUtf8(process.readAllStandardOutput());
  run.standardError = QString::fromUtf8(process.readAllStandardError());
  return run;
}

// Puts the flags that apply before the exit code and both streams after it, as one text for a
// failure message.
std::string ProgramRun::Describe() const {
  std::ostringstream text;
  text << (finished ? "" : "[did not finish] ") << (crashed ? "[crashed] " : "") << "exit code "
       << exitCode << "\nstdout:\n"
       << standardOutput.toStdString() << "\nstderr:\n"
       << standardError.toStdString();
  return text.str();
}

ProgramSandbox::ProgramSandbox() {
  // Without a home folder nothing is created, so a test has to check the sandbox before it uses
  // it.
  if (!home_.isValid()) return;
  for (const char* folder : {"config", "data", "cache", "runtime", "Documents"})
    QDir(home_.path()).mkpath(QLatin1String(folder));
  // Owner-only access, as Qt complains about a runtime folder that others can enter.
  QFile::setPermissions(home_.filePath(QStringLiteral("runtime")),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  // Qt's offscreen platform keeps its screen to the end of the process, which
  // LeakSanitizer reports in sanitizer builds; the leak is Qt's, not ours.
  WriteBytes(home_.filePath(QStringLiteral("leak-suppressions.txt")), "leak:libqoffscreen.so\n");
}

// Lies below "data", the folder HeadlessEnvironment sets as XDG_DATA_HOME; the two have to change
// together.
QString ProgramSandbox::UserPresetFolder() const {
  return home_.filePath(QStringLiteral("data/Velquor/Daubery 4/Daubery"));
}

// Starts from the environment of the test process, drops what could lead to a real display or to
// other data folders, and points home and the XDG folders into the sandbox.
QProcessEnvironment ProgramSandbox::HeadlessEnvironment() const {
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_CONFIG_DIRS",
                           "XDG_DATA_DIRS", "DAUBERY_DATA_DIR"})
    environment.remove(QLatin1String(name));
  environment.insert(QStringLiteral("HOME"), home_.path());
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home_.filePath(QStringLiteral("config")));
  environment.insert(QStringLiteral("XDG_DATA_HOME"), home_.filePath(QStringLiteral("data")));
  environment.insert(QStringLiteral("XDG_CACHE_HOME"), home_.filePath(QStringLiteral("cache")));
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home_.filePath(QStringLiteral("runtime")));
  environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
  // Options already set are kept and ours follow after a colon: "a=1" becomes
  // "a=1:print_suppressions=0:suppressions=...". The suppressions file is the one the constructor
  // wrote.
  QString leakOptions = environment.value(QStringLiteral("LSAN_OPTIONS"));
  if (!leakOptions.isEmpty()) leakOptions += QLatin1Char(':');
  environment.insert(QStringLiteral("LSAN_OPTIONS"),
                     leakOptions + QStringLiteral("print_suppressions=0:suppressions=") +
                         home_.filePath(QStringLiteral("leak-suppressions.txt")));
  return environment;
}

QProcessEnvironment ProgramSandbox::OffscreenEnvironment() const {
  QProcessEnvironment environment = HeadlessEnvironment();
  // Has to come after HeadlessEnvironment, which removes this variable.
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  return environment;
}

// An empty working folder means the sandbox home here; the other ways to run pass the folder on as
// it is.
ProgramRun ProgramSandbox::Run(const QStringList& arguments, const QString& workingFolder) const {
  QProcess process;
  return RunProcess(process, HeadlessEnvironment(), arguments,
                    workingFolder.isEmpty() ? home_.path() : workingFolder);
}

ProgramRun ProgramSandbox::RunOffscreen(const QStringList& arguments,
                                        const QString& workingFolder) const {
  QProcess process;
  return RunProcess(process, OffscreenEnvironment(), arguments, workingFolder);
}

bool ProgramSandbox::HasVirtualDisplay() {
  return !QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty();
}

// Option -n sets the display number to begin with, and -a lets xvfb-run look for a free one.
// Process ids that follow each other start ten apart, which keeps parallel tests out of each
// other's way: 12345 gives 100 + 2345 * 10 = 23550.
QStringList ProgramSandbox::VirtualDisplayOptions() {
  return {QStringLiteral("-a"), QStringLiteral("-n"), QString::number(100 + int(::getpid() % 5000) * 10)};
}

// The wrapper is the process started here and the program is its descendant, so a hung run needs
// the whole tree killed, display server included. DISPLAY is unset at first; xvfb-run sets it for
// the program.
ProgramRun ProgramSandbox::RunOnVirtualDisplay(const QStringList& arguments,
                                               const QString& workingFolder) const {
  QProcess process;
  return RunProcess(
      process, HeadlessEnvironment(),
      VirtualDisplayOptions() + QStringList{QStringLiteral(DAUBERY_EXECUTABLE)} + arguments,
      workingFolder, QStringLiteral("xvfb-run"));
}

ProgramRun ProgramSandbox::RunAsUser(unsigned userId, const QStringList& arguments,
                                     const QString& workingFolder) const {
  // Only root can take on another user's id. Otherwise the result is an empty ProgramRun and
  // nothing was started.
  if (::geteuid() != 0 && ::geteuid() != uid_t(userId)) return {};
  // The test process created the home folder, so the other user could not write there before it
  // changes hands.
  if (!GiveFolderTo(home_.path(), userId)) return {};
  ProcessAsUser process(userId);
  return RunProcess(process, HeadlessEnvironment(), arguments, workingFolder);
}

// The limit holds for each file by itself, not for their sum, and does not touch the pipes that
// carry the output.
ProgramRun ProgramSandbox::RunWithFileSizeLimit(qint64 maxFileBytes, const QStringList& arguments,
                                                const QString& workingFolder) const {
  ProcessWithFileSizeLimit process{rlim_t(maxFileBytes)};
  return RunProcess(process, HeadlessEnvironment(), arguments, workingFolder);
}

// Stops at the first entry that cannot be changed; those before it keep their new owner.
bool GiveFolderTo(const QString& folder, unsigned userId) {
  // The iterator below lists only what is inside, so the folder itself needs its own call.
  if (!GiveEntryTo(folder, userId)) return false;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext())
    if (!GiveEntryTo(it.next(), userId)) return false;
  return true;
}

bool CopySampleJpeg(const QString& path) {
  return CopyFixture(CachedFixture(QStringLiteral("sample.jpg"), WriteJpeg), path);
}

bool CopySampleTiff16(const QString& path) {
  return CopyFixture(CachedFixture(QStringLiteral("sample.tif"), WriteTiff16), path);
}

// With -s3 exiftool prints bare values, one to a line, so a fixture gives the title and then the
// artist. A file without either tag gives an empty string, which the failure text keeps apart from
// a failed run.
QString ReadTitleAndArtist(const QString& path) {
  bool ok = false;
  const QString text = RunExiftool({QStringLiteral("-s3"), QStringLiteral("-XMP-dc:Title"),
                                    QStringLiteral("-EXIF:Artist"), path},
                                   &ok);
  return ok ? text.trimmed() : QStringLiteral("(exiftool failed)");
}

// Turns a failed load into a null result, with the reason in `error` if the caller passed one. On
// success `error` is left untouched.
std::shared_ptr<KWImageBuffer> LoadPixels(const QString& path, QString* error) {
  try {
    ImageIO io;
    io.Load(path);
    if (io.image) return io.image;
    if (error) *error = QStringLiteral("no image");
  } catch (const ImageIOException& e) {
    if (error) *error = e.message;
  } catch (const std::bad_alloc&) {
    if (error) *error = QStringLiteral("out of memory");
  }
  return nullptr;
}

// The share of differing bytes, not pixels: in a 320 x 240 picture of 3 bytes per pixel, 2304
// changed bytes out of 230400 give 0.01. The size comes from `a` alone, so `b` must have the same
// rows, width and pixel size, and the picture must not be empty.
double ChangedShare(const KWImageBuffer& a, const KWImageBuffer& b) {
  int64_t changed = 0;
  const int64_t rowBytes = int64_t(a.rect.Width()) * a.pixelBytes;
  for (int y = a.rect.top; y < a.rect.bottom; ++y) {
    const unsigned char* p = a.ByteAddress(a.rect.left, y);
    const unsigned char* q = b.ByteAddress(b.rect.left, y);
    for (int64_t i = 0; i < rowBytes; ++i) changed += p[i] != q[i];
  }
  return double(changed) / double(rowBytes * a.rect.Height());
}

// The shape is compared first, and && stops at a difference, so ChangedShare only gets buffers of
// the same layout.
bool SamePixels(const KWImageBuffer& a, const KWImageBuffer& b) {
  return a.rect == b.rect && a.pixelBytes == b.pixelBytes && a.bytesPerSample == b.bytesPerSample &&
         ChangedShare(a, b) == 0.0;
}

// Goes by the first bytes and not by the file name, so a picture saved under the wrong extension
// shows. A file that cannot be read counts as kOther.
FileKind KindOfFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return FileKind::kOther;
  const QByteArray head = file.read(4);
  if (head.startsWith("\xFF\xD8\xFF")) return FileKind::kJpeg;
  // The length is given because the marks hold a zero byte, at which a plain conversion would
  // stop.
  if (head == QByteArray("II*\0", 4) || head == QByteArray("MM\0*", 4)) return FileKind::kTiff;
  return FileKind::kOther;
}

// Maps each path relative to the root to its kind, permissions and, for a regular file, a hash of
// its content. Times are not recorded, so a file rewritten with the same bytes counts as
// unchanged.
FolderSnapshot SnapshotFolder(const QString& root) {
  FolderSnapshot snapshot;
  const QDir base(root);
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QFileInfo info(path);
    QString entry = QStringLiteral("%1 %2")
                        .arg(info.isDir()       ? "dir"
                             : info.isSymLink() ? "link"
                                                : "file")
                        .arg(int(info.permissions()), 0, 16);
    if (info.isFile() && !info.isSymLink())
      entry += QLatin1Char(' ') +
               QString::fromLatin1(
                   QCryptographicHash::hash(FileBytes(path), QCryptographicHash::Sha1).toHex());
    snapshot.insert(base.relativeFilePath(path), entry);
  }
  return snapshot;
}

// Lists differences outside `expected`, which holds exact relative paths: naming a folder does not
// cover what lies in it. A renamed file shows up twice, as removed and as added.
QStringList UnexpectedChanges(const FolderSnapshot& before, const FolderSnapshot& after,
                              const QStringList& expected) {
  QStringList changes;
  // For a missing path value() gives an empty string, which differs from any recorded entry, so
  // this one test catches both changed and removed paths.
  for (auto it = before.cbegin(); it != before.cend(); ++it)
    if (!expected.contains(it.key()) && after.value(it.key()) != it.value())
      changes << (after.contains(it.key()) ? QStringLiteral("changed ")
                                           : QStringLiteral("removed ")) +
                     it.key();
  for (auto it = after.cbegin(); it != after.cend(); ++it)
    if (!expected.contains(it.key()) && !before.contains(it.key()))
      changes << QStringLiteral("added ") + it.key();
  return changes;
}

// Replaces an existing file, but does not create missing folders; the open fails then.
bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

const char kWindowScriptFunctions[] =
    "find_window() {\n"
    "  tries=0\n"
    "  while [ $tries -lt 600 ]; do\n"
    "    found=$(xdotool search --onlyvisible --name \"$1\" 2>/dev/null | head -n 1)\n"
    "    [ -n \"$found\" ] && { echo \"$found\"; return 0; }\n"
    "    tries=$((tries + 1)); sleep 0.2\n"
    "  done\n"
    "  return 1\n"
    "}\n"
    "wait_gone() {\n"
    "  tries=0\n"
    "  while [ $tries -lt 600 ]; do\n"
    "    [ -z \"$(xdotool search --onlyvisible --name \"$1\" 2>&1)\" ] && return 0\n"
    "    tries=$((tries + 1)); sleep 0.2\n"
    "  done\n"
    "  return 1\n"
    "}\n"
    "press() {\n"
    "  tries=0\n"
    "  while [ $tries -lt 600 ]; do\n"
    "    xdotool windowfocus --sync \"$1\" key \"$2\" 2>/dev/null && return 0\n"
    "    tries=$((tries + 1)); sleep 0.2\n"
    "  done\n"
    "  return 1\n"
    "}\n";

}  // namespace end_to_end
