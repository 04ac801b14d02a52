// Replacing a file with a newly written one so that the target is, at every
// moment, either its old bytes or the complete new file: the new file is
// written beside the target under an unpredictable hidden name, checked,
// synced, given the target's owner, group, permission bits and extended
// attributes, and renamed over it.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

// The moments of a save a test may stop or fail at.
enum class SaveStep { TemporaryCreated, MetadataUpdated, Encoded, Synced, Replaced };

// Called at every step with the temporary path; a hook that throws fails
// the save there. Not for production use.
void SetSaveStepHookForTesting(std::function<void(SaveStep, const QString&)> hook);
void ReachSaveStep(SaveStep step, const QString& temporaryPath);

struct TemporaryFile {
  QString path;
  int fd = -1;
};

// Temporary files are ".daubery-save-<random>.tmp": hidden, and of a suffix
// no folder scan takes for a picture.
constexpr const char kTemporaryPrefix[] = ".daubery-save-";
constexpr const char kTemporarySuffix[] = ".tmp";
// Earlier versions named them "velquor_tmp_image_final_<random>.<suffix>",
// which folder scans took for pictures.
constexpr const char kLegacyTemporaryPrefix[] = "velquor_tmp_image_final_";

// The file a save of `target` replaces: a symbolic link's final target, so
// the link stays a link. Throws WriteFailed for a link loop.
QString ResolveSaveTarget(const QString& target);

// Removes the temporary files that ended saves left in `folder`: regular
// files of our naming (or the earlier one), owned by this user and last written before this
// process started. Links, other users' files and running saves' files stay.
void RemoveStaleTemporaries(const QString& folder);

// Creates "<folder of target>/.daubery-save-<random>.tmp" exclusively (never
// through a symlink) with mode 0600. Throws ImageIOException(WriteFailed).
TemporaryFile CreateTemporaryBeside(const QString& target);

// Refuses (WriteFailed, as the replace would fail) a target that exists and
// that this process may not write.
void CheckTargetWritable(const QString& target, const QString& temporaryPath);

// Gives the finished temporary file the target's owner and group, its
// permission bits (a new target gets 0666 less the umask) and its extended
// attributes, then syncs it. An owner or attribute that cannot be kept is
// warned about on stderr; other failures throw WriteFailed.
void FinishTemporary(const QString& temporaryPath, const QString& target);

// Renames the temporary file over the target and syncs the folder. Throws
// WriteFailed naming both paths; the temporary file is then left in place.
// Other hard links of the target keep the old picture: that is warned about.
void ReplaceWithTemporary(const QString& temporaryPath, const QString& target);

// Asks the system to start writing bytes [from, to) of the open file to
// disk now, so that the sync ending the save finds less left to wait for.
// Only advice: nothing fails when it is not taken.
void StartWriteback(int fd, uint64_t from, uint64_t to);

// Adds the system's reason to a failed save's message when `error` is one a
// failed write gives (no space, file too large, quota, I/O) and the message
// does not name it yet.
void AddWriteFailureReason(QString& message, int error);
