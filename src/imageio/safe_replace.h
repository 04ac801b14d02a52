// Replacing a file with a newly written one so that the target is, at every
// moment, either its old bytes or the complete new file: the new file is
// written beside the target under an unpredictable name, synced, given the
// target's permission bits and renamed over it.
#pragma once

#include <QString>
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

// The prefix of every temporary file of a save.
constexpr const char kTemporaryPrefix[] = "velquor_tmp_image_final_";

// Creates "<folder of target>/velquor_tmp_image_final_<random>.<suffix>"
// exclusively (never through a symlink) with mode 0600. Throws
// ImageIOException(WriteFailed).
TemporaryFile CreateTemporaryBeside(const QString& target, const QString& suffix);

// Refuses (WriteFailed, as the replace would fail) a target that exists and
// that this process may not write.
void CheckTargetWritable(const QString& target, const QString& temporaryPath);

// Syncs the finished temporary file and gives it the target's permission
// bits (a new target gets 0666 less the umask). Throws WriteFailed.
void FinishTemporary(const QString& temporaryPath, const QString& target);

// Renames the temporary file over the target and syncs the folder. Throws
// WriteFailed naming both paths; the temporary file is then left in place.
void ReplaceWithTemporary(const QString& temporaryPath, const QString& target);
