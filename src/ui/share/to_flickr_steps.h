// The upload dialog's rules that need no widgets: where rendered copies go
// and when they may be deleted, the size the render is asked for, the shared
// progress bar's arithmetic, the routing of the client's replies by request
// id, the error lines of each reply and the photoset choice.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QVariant>

#include <cmath>
#include <optional>
#include <utility>

#include "share/qt_flickr.h"

// --- Temporary copies -------------------------------------------------------

// The private folder of image `index` (0-based) under the dialog's temporary
// root: one numbered sub-folder each, so two sources of the same name never
// share a file.
QString UploadImageFolder(const QString& tempRoot, int index);

// The rendered copy of `sourcePath` inside its folder: the source's own file
// name, or "<base name>.jpg" for pixels that come from a plug-in host (kind 3).
QString UploadImageFilePath(const QString& tempRoot, int index, const QString& sourcePath,
                            int hostKind);

// True only for a path strictly below a non-empty `tempRoot` once both are
// cleaned ("..", "." and doubled separators resolved, links followed when the
// path exists). Every delete of a rendered copy asks this first.
bool IsInsideTempRoot(const QString& tempRoot, const QString& path);

// --- Output size ------------------------------------------------------------

// The longest edge asked of the render for the size box's current item: its
// item data, 0 when no item is current or the data is no number. A value of
// 0 or less asks for no scaling.
int MaximumOutputSizeFor(int currentIndex, const QVariant& currentData);

// --- Progress ---------------------------------------------------------------

// (rendered + uploaded) steps of 100 plus the running upload's share,
// truncated toward zero.
int UploadBarValue(int renderedCount, int uploadedCount, double fraction);

// The share of the running upload step for a client percentage, or nothing
// for an unknown size (-1): the network layer closes every upload with a
// 0-of-0 report, which must not pull the bar back.
std::optional<double> UploadStepFraction(int percent);

// --- Reply routing ----------------------------------------------------------

// The dialog's request-id fields; 0 and negatives match no reply.
struct ShareRequestIds {
  int upload = 0;
  int createPhotoset = 0;
  int addPhoto = 0;
  int frob = -2;
  int token = -2;
  int checkToken = 0;
  int photosetList = 0;
  int groupList = 0;
  int groupAdd = 0;
};

enum class ShareReply {
  kUpload,
  kCreatePhotoset,
  kAddPhoto,
  kFrob,
  kToken,
  kCheckToken,
  kPhotosetList,
  kGroupList,
  kGroupAdd,
  kDropped,
};

// The first field, in the dispatcher's order, that holds `reqId`.
ShareReply RouteReply(const ShareRequestIds& ids, int reqId);

// --- Reply lines ------------------------------------------------------------

// The outcome of one photo upload: the new photo's id (empty on failure) and
// the error line to collect (empty on success). An "ok" reply without an id
// is a failure, never a silent success.
struct UploadOutcome {
  QString photoId;
  QString errorLine;
};
UploadOutcome ReadUploadReply(const QString& uploadedPath, const QtfError& err,
                              const QtfResponse& data);

// The line for a failed photoset creation, empty on success.
QString CreatePhotosetErrorLine(const QString& photosetTitle, const QtfError& err);
// The lines for a failed addition to the photoset or to the group pool,
// empty on success.
QString AddToPhotosetErrorLine(const QString& photoId, const QtfError& err);
QString AddToGroupErrorLine(const QString& photoId, const QtfError& err);

// The id of the created photoset: the "id" of the first "photoset" element.
QString CreatedPhotosetId(const QtfResponse& data);

// --- Photoset choice --------------------------------------------------------

// One item of the photoset box: its shown title and its item data.
struct PhotosetItem {
  QString title;
  QVariant id;
};

// An existing photoset's id, or empty for a new one. Only an item whose
// title equals `title` exactly and which carries an id counts; an item the
// box took from typing has none, so it names a new set.
QString ExistingPhotosetId(const QList<PhotosetItem>& items, const QString& title);

// --- Definitions ------------------------------------------------------------

namespace to_flickr_detail {

inline QString Tr(const char* text) {
  return QCoreApplication::translate("ToFlickrDialog", text);
}

// Absolute and cleaned; an existing path with its links followed, so a link
// inside the root cannot lead a delete outside it.
inline QString ResolvedPath(const QString& path) {
  const QFileInfo info(path);
  const QString canonical = info.exists() ? info.canonicalFilePath() : QString();
  return canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical;
}

}  // namespace to_flickr_detail

inline QString UploadImageFolder(const QString& tempRoot, int index) {
  return QDir::cleanPath(tempRoot + QLatin1Char('/') + QString::number(index + 1));
}

inline QString UploadImageFilePath(const QString& tempRoot, int index, const QString& sourcePath,
                                   int hostKind) {
  const QFileInfo source(sourcePath);
  const QString name = hostKind == 1 || hostKind == 2
                           ? source.fileName()
                           : source.baseName() + QStringLiteral(".jpg");
  return UploadImageFolder(tempRoot, index) + QLatin1Char('/') + name;
}

inline bool IsInsideTempRoot(const QString& tempRoot, const QString& path) {
  if (tempRoot.isEmpty() || path.isEmpty()) return false;
  const QString root = to_flickr_detail::ResolvedPath(tempRoot);
  const QString target = to_flickr_detail::ResolvedPath(path);
  if (root == QLatin1String("/")) return false;
  return target.startsWith(root + QLatin1Char('/')) && target.size() > root.size() + 1;
}

inline int MaximumOutputSizeFor(int currentIndex, const QVariant& currentData) {
  if (currentIndex < 0) return 0;
  bool ok = false;
  const int size = currentData.toInt(&ok);
  return ok ? size : 0;
}

inline int UploadBarValue(int renderedCount, int uploadedCount, double fraction) {
  return static_cast<int>(std::trunc((renderedCount + uploadedCount) * 100.0 + fraction * 100.0));
}

inline std::optional<double> UploadStepFraction(int percent) {
  if (percent < 0) return std::nullopt;
  return qMin(percent, 100) / 100.0;
}

inline ShareReply RouteReply(const ShareRequestIds& ids, int reqId) {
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

inline UploadOutcome ReadUploadReply(const QString& uploadedPath, const QtfError& err,
                                     const QtfResponse& data) {
  using to_flickr_detail::Tr;
  const QString fileName = QFileInfo(uploadedPath).fileName();
  if (err.code != 0) {
    return {QString(), Tr("Failed to upload photo %1. %2\n").arg(fileName, err.message)};
  }
  const QString photoId = data.value(QStringLiteral("photoid")).value.trimmed();
  if (photoId.isEmpty()) {
    return {QString(), Tr("Failed to upload photo %1. No photo id was returned.\n").arg(fileName)};
  }
  return {photoId, QString()};
}

inline QString CreatePhotosetErrorLine(const QString& photosetTitle, const QtfError& err) {
  if (err.code == 0) return QString();
  return to_flickr_detail::Tr("Error creating %1 Photoset. %2\n").arg(photosetTitle, err.message);
}

inline QString AddToPhotosetErrorLine(const QString& photoId, const QtfError& err) {
  if (err.code == 0) return QString();
  const QString text = to_flickr_detail::Tr("Failed to add photo %1 to the photoset. %2\n");
  return text.arg(photoId, err.message);
}

inline QString AddToGroupErrorLine(const QString& photoId, const QtfError& err) {
  if (err.code == 0) return QString();
  const QString text = to_flickr_detail::Tr("Failed to add photo %1 to the group pool. %2\n");
  return text.arg(photoId, err.message);
}

inline QString CreatedPhotosetId(const QtfResponse& data) {
  return data.value(QStringLiteral("photoset")).attributes.value(QStringLiteral("id"));
}

inline QString ExistingPhotosetId(const QList<PhotosetItem>& items, const QString& title) {
  if (title.isEmpty()) return QString();
  for (const PhotosetItem& item : items) {
    if (item.title != title) continue;
    const QString id = item.id.toString();
    if (!id.isEmpty()) return id;
  }
  return QString();
}
