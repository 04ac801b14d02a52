// What the end-to-end tests of the program share: running the real
// executable in a private home, photo-like fixtures with metadata, loading
// the pixels of a result, and snapshots of a folder to prove that nothing
// but the expected files changed.
#pragma once

#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>
#include <ostream>

#include "image/image_buffer.h"

namespace end_to_end {

// One factory preset of a medium that paints; one line per medium.
struct MediumPreset {
  const char* medium;    // the medium's folder name, also the test's name
  const char* category;  // the preset's category as "-s:" names it
  const char* name;
};

// For test names and messages.
inline void PrintTo(const MediumPreset& preset, std::ostream* out) {
  *out << preset.medium << ": " << preset.category << '|' << preset.name;
}

// Every medium that paints today, each with a quick factory preset.
extern const MediumPreset kPaintingMedia[];
extern const int kPaintingMediaCount;

// "-s:factory|<category>|<name>"
QString FactoryPresetArgument(const MediumPreset& preset);
// The preset's file in the build tree's data folder.
QString FactoryPresetFile(const MediumPreset& preset);

struct ProgramRun {
  bool finished = false;  // false: it hung and was killed
  bool crashed = false;   // ended by a signal
  int exitCode = -1;
  QString standardOutput;
  QString standardError;

  // For failure messages.
  std::string Describe() const;
};

// What a started run left: one that did not finish in time is killed first,
// with every process it started.
ProgramRun CollectRun(QProcess& process, bool finished);

// A home, configuration and runtime folder of the program's own, so a run
// never reads or writes the user's real settings, and nothing but the
// photos' folder holds what a run leaves.
class ProgramSandbox {
 public:
  ProgramSandbox();

  bool IsValid() const { return home_.isValid(); }
  QString Home() const { return home_.path(); }
  // Where the program looks for the user's presets when no user folder is
  // set: the data folder of the program under XDG_DATA_HOME.
  QString UserPresetFolder() const;

  // Without a display: the program must manage on its own under "-no-ui".
  QProcessEnvironment HeadlessEnvironment() const;
  // On the offscreen platform, for runs with a window.
  QProcessEnvironment OffscreenEnvironment() const;

  // Runs the program with the arguments from `workingFolder` (empty: the
  // sandbox's home) and waits for it to end.
  ProgramRun Run(const QStringList& arguments, const QString& workingFolder = QString()) const;
  // The same on the offscreen platform.
  ProgramRun RunOffscreen(const QStringList& arguments, const QString& workingFolder) const;
  // The same on an X display of its own (xvfb-run), where a dialog could be
  // shown and would wait for a click.
  static bool HasVirtualDisplay();
  // xvfb-run's options for a free display of its own: -a searches upwards
  // from a number picked by this process, since tests that start together
  // from the default 99 can both take one display and one of them loses it.
  static QStringList VirtualDisplayOptions();
  ProgramRun RunOnVirtualDisplay(const QStringList& arguments, const QString& workingFolder) const;
  // The same as another user, whom the sandbox is given first. Without the
  // right to change users, the run is not made (finished false).
  ProgramRun RunAsUser(unsigned userId, const QStringList& arguments,
                       const QString& workingFolder) const;
  // The same as `prlimit --fsize=N` would start it: no file it writes may
  // grow past `maxFileBytes`, and SIGXFSZ keeps its default action.
  ProgramRun RunWithFileSizeLimit(qint64 maxFileBytes, const QStringList& arguments,
                                  const QString& workingFolder) const;

 private:
  QTemporaryDir home_;
};

// The generated sample picture with an XMP title and an EXIF artist: an
// 8-bit JPEG or a 16-bit TIFF of kFixtureWidth x kFixtureHeight. Written
// once per process and copied to `path`.
bool CopySampleJpeg(const QString& path);
bool CopySampleTiff16(const QString& path);
// The metadata the fixtures carry.
extern const char kFixtureTitle[];
extern const char kFixtureArtist[];
constexpr int kFixtureWidth = 320;
constexpr int kFixtureHeight = 240;

// The XMP title and the EXIF artist of a file, as exiftool reads them.
QString ReadTitleAndArtist(const QString& path);

// The file's pixels through the program's own reader; null when it cannot
// be read (the reason in `error`).
std::shared_ptr<KWImageBuffer> LoadPixels(const QString& path, QString* error = nullptr);
// Share of samples that differ between two images of one layout.
double ChangedShare(const KWImageBuffer& a, const KWImageBuffer& b);
bool SamePixels(const KWImageBuffer& a, const KWImageBuffer& b);

enum class FileKind { kJpeg, kTiff, kOther };
// From the file's first bytes, not its name.
FileKind KindOfFile(const QString& path);

// Every entry below `root`, hidden ones included, by relative path: its
// kind, permissions and, for files, a hash of the bytes.
using FolderSnapshot = QMap<QString, QString>;
FolderSnapshot SnapshotFolder(const QString& root);
// The relative paths that were added, removed or changed, minus `expected`.
QStringList UnexpectedChanges(const FolderSnapshot& before, const FolderSnapshot& after,
                              const QStringList& expected = {});

// Makes `userId` the owner of the folder and everything in it.
bool GiveFolderTo(const QString& folder, unsigned userId);

bool WriteBytes(const QString& path, const QByteArray& bytes);

// Shell functions for scripts that drive a window with xdotool, which gives
// up on an X error when a window goes away while it looks (a tooltip, a
// splash): `find_window <name pattern>` prints the first visible match,
// `press <window> <key>` focuses it and sends the key, and `wait_gone <name
// pattern>` returns once no visible window matches; each tries for up to
// two minutes. Put it before the script's own lines.
extern const char kWindowScriptFunctions[];

}  // namespace end_to_end
