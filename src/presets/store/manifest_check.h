// The background check of a catalogue loaded from the manifest against the
// preset folders. It lists folders and tests that files exist; it never
// opens a preset file and never touches the catalogue: it works on a
// snapshot the GUI thread took (keys, files and flags, both folders) and
// hands back findings, which the GUI thread acts on once finished() has come
// through its event loop (it removes the manifest, rebuilds or rescans).
//
// The folders are walked as the scan walks them (preset_folder_scan.h), so
// a preset file has the same key in both. The check stops at the first
// finding that settles the outcome, and between folders when interrupted.
#pragma once

#include <QSet>
#include <QString>
#include <QThread>
#include <QVector>
#include <functional>

// One catalogue entry as the check sees it.
struct ManifestCheckEntry {
  QString key;
  // SettingFilePath of the key; empty when it has none (counts as missing).
  QString filePath;
  bool user = false;
  bool recent = false;
};

// Taken on the GUI thread before the check starts.
struct ManifestCheckSnapshot {
  // Either may be empty: that part has no preset folder.
  QString factoryFolder;
  QString userFolder;
  // In catalogue order.
  QVector<ManifestCheckEntry> entries;
};

struct ManifestCheckFindings {
  // A factory file the catalogue does not list, or an entry whose file is
  // gone: the manifest is out of step and the catalogue is to be rebuilt.
  bool stale = false;
  // A user or recently used file the catalogue does not list: the user
  // folder is to be rescanned.
  bool importsFound = false;
  // The check ended early on request; the other findings say nothing.
  bool interrupted = false;
  // The file that made the manifest stale, for the log.
  QString staleFile;
};

// Asked between folders (and every few entries); true ends the check.
using CheckInterruption = std::function<bool()>;

// One preset tree against the catalogue's keys. A factory file not among
// them makes the findings stale, a user one sets importsFound; the walk ends
// at the first (further files could not change the outcome). The keys whose
// files it met go into `met`, when given.
void VerifyFolder(const QString& presetFolder, bool isUser, const QSet<QString>& keys,
                  const CheckInterruption& interrupted, ManifestCheckFindings& findings,
                  QSet<QString>* met = nullptr);
// Every entry's file must still be a file; the first that is not makes the
// findings stale. Entries whose keys are in `met` were seen by the walk and
// are not looked at again.
void VerifyEntryFiles(const QVector<ManifestCheckEntry>& entries, const CheckInterruption& interrupted,
                      ManifestCheckFindings& findings, const QSet<QString>& met = {});
// The factory tree, the user tree, then the entries' files; nothing more
// once stale.
ManifestCheckFindings CheckManifest(const ManifestCheckSnapshot& snapshot,
                                    const CheckInterruption& interrupted = {});

// What the GUI thread does with the findings once the check has finished.
struct ManifestCheckActions {
  // Remove the manifest and rebuild the catalogue from the folders.
  bool rebuild = false;
  // Rescan the user folder now (a scene is attached), read the favourites
  // and rewrite the manifest.
  bool rescanUser = false;
  // Set importScanPending: no scene yet, SetScene schedules the rescan.
  bool markImportPending = false;
};
// importScanPending is the catalogue's flag as it stands. After an
// interrupted check nothing is done; a rebuild reads the user folder anyway,
// so it comes without a rescan.
ManifestCheckActions ActionsAfterManifestCheck(const ManifestCheckFindings& findings,
                                               bool importScanPending, bool sceneAttached);

// The check on a thread of its own. Made and started on the GUI thread;
// finished() (queued to the GUI thread) means Findings() is ready.
class VerifyManifestThread : public QThread {
 public:
  // How long teardown waits for a check to notice its interruption.
  static constexpr int kStopBoundMs = 5000;

  explicit VerifyManifestThread(ManifestCheckSnapshot snapshot, QObject* parent = nullptr);
  // Interrupts a running check and waits for it (kStopBoundMs at most, then
  // for good: a QThread must not be destroyed while it runs). Owners call
  // StopManifestCheck first, which never waits without a bound.
  ~VerifyManifestThread() override;

  // Valid once finished() was emitted.
  const ManifestCheckFindings& Findings() const { return findings; }

  // Runs on the check's thread before the check; tests hold the check in
  // it. Set before start().
  void SetTestHook(std::function<void()> hook) { testHook = std::move(hook); }

 protected:
  void run() override;

 private:
  const ManifestCheckSnapshot snapshot;
  ManifestCheckFindings findings;
  std::function<void()> testHook;
};

// Teardown of the check's owner: interrupts it and waits up to boundMs.
// True when it ended and was deleted. False when it still runs: it is then
// taken from its parent and deletes itself once it ends (it holds nothing of
// its owner), so the owner can go.
bool StopManifestCheck(VerifyManifestThread* check, int boundMs = VerifyManifestThread::kStopBoundMs);
