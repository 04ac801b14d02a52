/*
 * Compares a snapshot of the catalogue with the preset folders in both directions. CheckManifest
 * walks the two trees for files without a key, then tests the files of entries whose keys the walk
 * did not meet. ActionsAfterManifestCheck turns the findings into work for the caller.
 * VerifyManifestThread runs the check on its own thread and passes the thread's interruption flag
 * down as the callback.
 */
#include "presets/store/manifest_check.h"

#include <QFileInfo>
#include <QtGlobal>

#include "presets/store/preset_folder_scan.h"
#include "presets/store/setting_entry.h"

namespace {

// Entries tested between two looks at the interruption flag.
constexpr int kEntriesPerInterruptionTest = 64;

bool Interrupted(const CheckInterruption& interrupted) { return interrupted && interrupted(); }

}  // namespace

void VerifyFolder(const QString& presetFolder, bool isUser, const QSet<QString>& keys,
                  const CheckInterruption& interrupted, ManifestCheckFindings& findings,
                  QSet<QString>* met) {
  WalkPresetFolder(presetFolder, [&](const PresetFolderVisit& folder) {
    if (Interrupted(interrupted)) {
      findings.interrupted = true;
      return false;
    }
    for (const QString& name : folder.presetFiles) {
      const QString relativePath = folder.relativeFolder + QLatin1Char('/') + name;
      const QString key = MakeSettingKey(relativePath, isUser, folder.recent);
      if (keys.contains(key)) {
        if (met) met->insert(key);
        continue;
      }
      if (isUser) {
        findings.importsFound = true;
      } else {
        findings.stale = true;
        findings.staleFile = folder.absoluteFolder + QLatin1Char('/') + name;
      }
      // Ending the walk here can leave `met` incomplete. That costs only time: VerifyEntryFiles
      // looks on disk for the keys that are not in it.
      return false;
    }
    return true;
  });
}

void VerifyEntryFiles(const QVector<ManifestCheckEntry>& entries, const CheckInterruption& interrupted,
                      ManifestCheckFindings& findings, const QSet<QString>& met) {
  for (int i = 0; i < entries.size(); ++i) {
    // True for i = 0, 64, 128 and so on, so a request made before the loop is noticed before the
    // first file is tested.
    if (i % kEntriesPerInterruptionTest == 0 && Interrupted(interrupted)) {
      findings.interrupted = true;
      return;
    }
    const QString& path = entries.at(i).filePath;
    // Saves a file system query for each file the walk has just listed. An empty path is not
    // excused by a met key and falls through to the stale case.
    if (!path.isEmpty() && met.contains(entries.at(i).key)) continue;
    if (path.isEmpty() || !QFileInfo(path).isFile()) {
      findings.stale = true;
      findings.staleFile = path.isEmpty() ? entries.at(i).key : path;
      return;
    }
  }
}

ManifestCheckFindings CheckManifest(const ManifestCheckSnapshot& snapshot,
                                    const CheckInterruption& interrupted) {
  ManifestCheckFindings findings;
  QSet<QString> keys;
  keys.reserve(snapshot.entries.size());
  for (const ManifestCheckEntry& entry : snapshot.entries) keys.insert(entry.key);

  // A file the walk met under an entry's key is that entry's file.
  QSet<QString> met;
  met.reserve(keys.size());
  VerifyFolder(snapshot.factoryFolder, false, keys, interrupted, findings, &met);
  if (findings.stale || findings.interrupted) return findings;
  VerifyFolder(snapshot.userFolder, true, keys, interrupted, findings, &met);
  // importsFound does not return here: a missing entry file may still make the findings stale, and
  // that calls for a rebuild instead of a rescan.
  if (findings.interrupted) return findings;
  VerifyEntryFiles(snapshot.entries, interrupted, findings, met);
  return findings;
}

ManifestCheckActions ActionsAfterManifestCheck(const ManifestCheckFindings& findings,
                                               bool importScanPending, bool sceneAttached) {
  ManifestCheckActions actions;
  if (findings.interrupted) return actions;
  if (findings.stale) {
    actions.rebuild = true;
    return actions;
  }
  if (!importScanPending && !findings.importsFound) return actions;
  actions.rescanUser = sceneAttached;
  actions.markImportPending = !sceneAttached;
  return actions;
}

VerifyManifestThread::VerifyManifestThread(ManifestCheckSnapshot snapshot, QObject* parent)
    : QThread(parent), snapshot(std::move(snapshot)) {}

VerifyManifestThread::~VerifyManifestThread() {
  // The wait has to happen in this destructor: run() uses snapshot and findings, which are
  // destroyed before the QThread base is.
  requestInterruption();
  if (wait(kStopBoundMs)) return;
  // Destroying a running QThread aborts the process; StopManifestCheck is
  // the bounded way out, this is the last guard.
  qCritical("The preset check did not stop in time; waiting for it");
  wait();
}

void VerifyManifestThread::run() {
  if (testHook) testHook();
  findings = CheckManifest(snapshot, [this] { return isInterruptionRequested(); });
}

bool StopManifestCheck(VerifyManifestThread* check, int boundMs) {
  if (!check) return true;
  check->requestInterruption();
  if (check->wait(boundMs)) {
    delete check;
    return true;
  }
  qWarning("The preset check did not stop in time; it is left to end on its own");
  // Must come before the owner goes, or the parent would delete the running thread and its
  // destructor would block until the check ends.
  check->setParent(nullptr);
  // Both this connection and the test below may call deleteLater; Qt deletes the object once.
  QObject::connect(check, &QThread::finished, check, &QObject::deleteLater);
  // It may have ended between the wait and the connection.
  if (check->isFinished()) check->deleteLater();
  return false;
}
