// Stand-in for the rendering and the upload queue: nothing is rendered or
// sent, and only the sign-in replies are routed.
#include <QCloseEvent>

#include "ui/share/to_flickr_dialog.h"

// Serves sign-in and cancelling while the render callbacks and the upload slots do nothing or
// return empty results. requestFinished passes a reply to the handler whose stored request id it
// matches, and ignores the rest. cancelUpload sets the cancelled flag that IsAborted reports, then
// ends the dialog.
void ToFlickrDialog::SetUploadStepProgress(double) {}

bool ToFlickrDialog::IsAborted() { return cancelled; }

// Refuses each batch, whatever files it names.
bool ToFlickrDialog::BeginBatch(const QStringList&) { return false; }

void ToFlickrDialog::BeginImage(int index, const QString& sourcePath, const ParameterMap& parameters) {
  RenderAndSaveToDiskDelegate::BeginImage(index, sourcePath, parameters);
}

std::shared_ptr<KWImageBuffer> ToFlickrDialog::LoadSourceImage(QString&, PixelFormat&, Rect&, Rect&,
                                                               Rect&) {
  return nullptr;
}

int ToFlickrDialog::GetMaximumOutputSize() { return 0; }

void ToFlickrDialog::FinishImage(const std::shared_ptr<KWImageBuffer>&, int, QString&) {}

void ToFlickrDialog::EndBatch(const QString&) {}

QString ToFlickrDialog::MakeOutputFilePath(const QString&) { return QString(); }

void ToFlickrDialog::requestFinished(int reqId, QtfResponse data, QtfError err, void*) {
  // Guards the comparisons below: checkTokenRequest starts at 0 and the frob and token ids at -2,
  // so a reply numbered 0 would otherwise be taken for a token check.
  if (reqId <= 0) return;
  if (reqId == frobRequest) {
    getFrobDone(err, data);
  } else if (reqId == tokenRequest) {
    getTokenDone(err, data);
  } else if (reqId == checkTokenRequest) {
    checkTokenDone(err, data);
  }
}

void ToFlickrDialog::addToGroupDone() {}
void ToFlickrDialog::getGroupListDone(QtfError&, QtfResponse&) {}
void ToFlickrDialog::getPhotoSetListDone(QtfError&, QtfResponse&) {}
void ToFlickrDialog::RequestGroupList() {}
void ToFlickrDialog::ProcessAndUpload() {}

void ToFlickrDialog::cancelUpload() {
  // Set before reject() so that IsAborted already answers true while the dialog is ending.
  cancelled = true;
  reject();
}

void ToFlickrDialog::uploadUpdateSlot(int) {}
void ToFlickrDialog::launchGroupPage(QString) {}
void ToFlickrDialog::AddToOurGroup() {}
void ToFlickrDialog::linkClicked(QString) {}
void ToFlickrDialog::uploadPhotoDone(const QtfError&, const QtfResponse&) {}
void ToFlickrDialog::createPhotoSetDone(const QtfError&, const QtfResponse&) {}
void ToFlickrDialog::AddToPhotoset(const QString&) {}
void ToFlickrDialog::ShowAllDone() {}
void ToFlickrDialog::StartNextUpload() {}
// No path counts as inside, whatever it is.
bool ToFlickrDialog::IsInsideTemporaryFolder(const QString&) const { return false; }
void ToFlickrDialog::RemoveRenderedFile(const QString&) {}
