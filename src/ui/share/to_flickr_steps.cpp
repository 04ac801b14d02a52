/*
 * Works out paths, bar positions, reply kinds, error lines and ids from arguments alone, with no
 * stored state. The dialog supplies its own counters and request ids, and acts on what comes back.
 * Paths built from a root and an index are later checked against that root before a delete. In the
 * reply helpers an error code of 0 means success and gives an empty line.
 */
#include "ui/share/to_flickr_steps.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace {

// Uses the dialog's translation context, so these free functions find the same entries as its own
// tr().
QString Tr(const char* text) { return QCoreApplication::translate("ToFlickrDialog", text); }

// Absolute and cleaned; an existing path with its links followed, so a link
// inside the root cannot lead a delete outside it.
QString ResolvedPath(const QString& path) {
  const QFileInfo info(path);
  const QString canonical = info.exists() ? info.canonicalFilePath() : QString();
  // A missing file has no canonical path, so it is compared in its cleaned absolute form.
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}  // namespace

QString UploadImageFolder(const QString& tempRoot, int index) {
  // Index 0 under "/tmp/a" gives "/tmp/a/1".
  return QDir::cleanPath(tempRoot + QLatin1Char('/') + QString::number(index + 1));
}

QString UploadImageFilePath(const QString& tempRoot, int index, const QString& sourcePath,
                            int hostKind) {
  const QFileInfo source(sourcePath);
  // baseName() stops at the first dot: "a.b.tif" becomes "a.jpg" here, but keeps its full name for
  // kinds 1 and 2.
  const QString name = hostKind == 1 || hostKind == 2
                           ? source.fileName()
                           : source.baseName() + QStringLiteral(".jpg");
  return UploadImageFolder(tempRoot, index) + QLatin1Char('/') + name;
}

bool IsInsideTempRoot(const QString& tempRoot, const QString& path) {
  if (tempRoot.isEmpty() || path.isEmpty()) return false;
  const QString root = ResolvedPath(tempRoot);
  const QString target = ResolvedPath(path);
  if (root == QLatin1String("/")) return false;
  // The added slash keeps "/tmp/a1/x" from passing for root "/tmp/a". The root itself fails too,
  // so RemoveRenderedFile never removes it.
  return target.startsWith(root + QLatin1Char('/')) && target.size() > root.size() + 1;
}

int MaximumOutputSizeFor(int currentIndex, const QVariant& currentData) {
  if (currentIndex < 0) return 0;
  bool ok = false;
  const int size = currentData.toInt(&ok);
  return ok ? size : 0;
}

int UploadBarValue(int renderedCount, int uploadedCount, double fraction) {
  // With 2 rendered, 1 uploaded and half of the next sent, the result is 300 + 50 = 350. The
  // dialog counts skipped images as uploaded.
  return static_cast<int>(std::trunc((renderedCount + uploadedCount) * 100.0 + fraction * 100.0));
}

std::optional<double> UploadStepFraction(int percent) {
  if (percent < 0) return std::nullopt;
  // Capped at 1.0, so one upload cannot run into the next step.
  return qMin(percent, 100) / 100.0;
}

ShareReply RouteReply(const ShareRequestIds& ids, int reqId) {
  // Idle fields hold 0 or -2, so such an id would otherwise match one of them.
  if (reqId <= 0) return ShareReply::kDropped;
  const std::pair<int, ShareReply> order[] = {
      {ids.upload, ShareReply::kUpload},
      {ids.createPhotoset, ShareReply::kCreatePhotoset},
      {ids.addPhoto, ShareReply::kAddPhoto},
      {ids.frob, ShareReply::kFrob},
      {ids.token, ShareReply::kToken},
      {ids.checkToken, ShareReply::kCheckToken},
      {ids.photosetList, ShareReply::kPhotosetList},
      {ids.groupList, ShareReply::kGroupList},
      {ids.groupAdd, ShareReply::kGroupAdd},
  };
  for (const auto& [id, reply] : order) {
    if (id == reqId) return reply;
  }
  return ShareReply::kDropped;
}

UploadOutcome ReadUploadReply(const QString& uploadedPath, const QtfError& err,
                              const QtfResponse& data) {
  const QString fileName = QFileInfo(uploadedPath).fileName();
  if (err.code != 0) {
    // The two-argument arg() fills both places in one pass, so a "%2" inside a file name stays as
    // text.
    return {QString(), Tr("Failed to upload photo %1. %2\n").arg(fileName, err.message)};
  }
  const QString photoId = data.value(QStringLiteral("photoid")).value.trimmed();
  if (photoId.isEmpty()) {
    return {QString(), Tr("Failed to upload photo %1. No photo id was returned.\n").arg(fileName)};
  }
  return {photoId, QString()};
}

QString CreatePhotosetErrorLine(const QString& photosetTitle, const QtfError& err) {
  if (err.code == 0) return QString();
  return Tr("Error creating %1 Photoset. %2\n").arg(photosetTitle, err.message);
}

QString AddToPhotosetErrorLine(const QString& photoId, const QtfError& err) {
  if (err.code == 0) return QString();
  return Tr("Failed to add photo %1 to the photoset. %2\n").arg(photoId, err.message);
}

QString AddToGroupErrorLine(const QString& photoId, const QtfError& err) {
  if (err.code == 0) return QString();
  return Tr("Failed to add photo %1 to the group pool. %2\n").arg(photoId, err.message);
}

QString CreatedPhotosetId(const QtfResponse& data) {
  return data.value(QStringLiteral("photoset")).attributes.value(QStringLiteral("id"));
}

QString ExistingPhotosetId(const QList<PhotosetItem>& items, const QString& title) {
  if (title.isEmpty()) return QString();
  for (const PhotosetItem& item : items) {
    if (item.title != title) continue;
    const QString id = item.id.toString();
    // An item without an id does not end the search; a later one with the same title may carry it.
    if (!id.isEmpty()) return id;
  }
  return QString();
}
