// The upload dialog from Upload to "All done!": the reply dispatcher, the
// upload replies, the photoset and group-pool chains, the membership poll,
// the links and cancel.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include "host/standalone/file_list_render.h"
#include "params/settings_keys.h"
#include "ui/services/clock.h"
#include "ui/services/prompt_service.h"
#include "ui/share/to_flickr_dialog.h"
#include "ui/share/to_flickr_steps.h"

namespace {

// Starts the rendering, takes in each upload's reply, then files the uploaded photos through two
// independent chains, one for the photoset and one for the group pool, each with one call in
// flight. photosetPending and groupPending hold the photos still to file, and the head of each
// list is the one being sent. requestFinished routes replies by stored request id, so setting an
// id to 0 forgets its call. Whichever chain empties last calls ShowAllDone. The constant is the
// wait in milliseconds between membership checks.
constexpr int kGroupPollMs = 2000;

// (Re)arms the one poll timer; a poll already due is replaced, never doubled.
void ArmSingleShot(std::unique_ptr<ClockTimer>& timer, IClock& clock, QObject* context, int delayMs,
                   std::function<void()> fire) {
  // The callback is kept only when the timer is created; later calls just restart it, so all
  // callers must pass the same action.
  if (!timer) timer = clock.CreateTimer(context, IClock::Repeat::kSingleShot, std::move(fire));
  timer->Start(delayMs);
}

}  // namespace

void ToFlickrDialog::requestFinished(int reqId, QtfResponse data, QtfError err, void*) {
  ShareRequestIds ids;
  ids.upload = uploadRequest;
  ids.createPhotoset = createPhotosetRequest;
  ids.addPhoto = addPhotoRequest;
  ids.frob = frobRequest;
  ids.token = tokenRequest;
  ids.checkToken = checkTokenRequest;
  ids.photosetList = photosetListRequest;
  ids.groupList = groupListRequest;
  ids.groupAdd = groupAddRequest;

  bool photosetStep = false;
  switch (RouteReply(ids, reqId)) {
    case ShareReply::kUpload:
      uploadPhotoDone(err, data);
      break;
    case ShareReply::kCreatePhotoset:
      createPhotoSetDone(err, data);
      // Creating the set also files its primary photo, so it counts as a photoset step like an
      // add.
      photosetStep = true;
      break;
    case ShareReply::kAddPhoto:
      // The photo in flight stays first in its list until its reply, so the
      // line can name it.
      if (!photosetPending.isEmpty()) {
        // The photo leaves the list whether or not the call failed, so a failure is reported once
        // and not retried.
        uploadErrors += AddToPhotosetErrorLine(photosetPending.takeFirst(), err);
      }
      photosetStep = true;
      break;
    case ShareReply::kFrob:
      getFrobDone(err, data);
      break;
    case ShareReply::kToken:
      getTokenDone(err, data);
      break;
    case ShareReply::kCheckToken:
      checkTokenDone(err, data);
      break;
    case ShareReply::kPhotosetList:
      getPhotoSetListDone(err, data);
      break;
    case ShareReply::kGroupList:
      getGroupListDone(err, data);
      break;
    case ShareReply::kGroupAdd:
      // Only reads the head, because addToGroupDone removes it.
      if (!groupPending.isEmpty()) uploadErrors += AddToGroupErrorLine(groupPending.first(), err);
      addToGroupDone();
      break;
    case ShareReply::kDropped:
      break;
  }
  if (!photosetStep) return;
  // The photoset continuation.
  progressBar->setValue(progressBar->value() + 1);
  // Must be cleared before AddToPhotoset, which sends nothing while an add is marked as running.
  addPhotoRequest = 0;
  if (!photosetPending.isEmpty()) {
    AddToPhotoset(QString());
  } else if (groupPending.isEmpty()) {
    // With group photos still waiting, addToGroupDone makes this call instead.
    ShowAllDone();
  }
}

void ToFlickrDialog::ProcessAndUpload() {
  // Rendered copies go only into a private folder of their own; without one
  // nothing is written, so no source can ever be overwritten or deleted.
  const QString parent = deps.tempRoot.isEmpty() ? QDir::tempPath() : deps.tempRoot;
  temporaryFolder =
      std::make_unique<QTemporaryDir>(parent + QStringLiteral("/daubery-upload-XXXXXX"));
  if (!temporaryFolder->isValid()) {
    // Read before the reset, which destroys the object holding the text.
    const QString reason = temporaryFolder->errorString();
    temporaryFolder.reset();
    MessageRequest request;
    request.icon = QMessageBox::Warning;
    request.title = ProductConstants::ProductName() + tr(": Upload to Flickr");
    request.text = tr("The pictures cannot be uploaded: no private temporary folder could be made "
                      "in %1.\n%2")
                       .arg(QDir::toNativeSeparators(parent), reason);
    request.parent = this;
    request.textFormat = Qt::PlainText;
    Prompts().ShowMessage(request);
    return;
  }

  uploadErrors.clear();
  renderedCount = uploadedCount = skippedCount = 0;
  cancelled = false;
  // Zero makes AddToPhotoset create a set and lets replies to earlier calls match nothing.
  addPhotoRequest = createPhotosetRequest = uploadRequest = 0;
  photosetId.clear();
  if (!groupId.isEmpty()) poolLinkLabel->show();
  // A typed title with spaces around it is searched for and sent without them.
  photosetCombo->setEditText(photosetCombo->currentText().trimmed());
  waitLabel->show();

  QList<PhotosetItem> items;
  for (int i = 0; i < photosetCombo->count(); ++i) {
    // The item data is the photoset id that getPhotoSetListDone stored with the title.
    items.append({photosetCombo->itemText(i), photosetCombo->itemData(i, Qt::UserRole)});
  }
  const QString existing = ExistingPhotosetId(items, photosetCombo->currentText());
  if (!existing.isEmpty()) {
    // Any value other than 0 skips the creation in AddToPhotoset, and a negative one can match no
    // reply, so photos go straight into the existing set.
    createPhotosetRequest = -1;
    photosetId = existing;
  }

  uploadButton->setEnabled(false);
  uploadButton->setDefault(false);
  cancelButton->setDefault(true);

  outputFolder = temporaryFolder->path();
  // The base class has its own member of the same name, hidden by the dialog's, so it must be
  // filled separately.
  RenderAndSaveToDiskDelegate::imageIds = imageIds;
  RenderEngine().RenderFileList(this, imageIds);
}

void ToFlickrDialog::uploadUpdateSlot(int percent) {
  const std::optional<double> fraction = UploadStepFraction(percent);
  // Progress that arrives after the upload was finished or cancelled is ignored.
  if (fraction && uploadRequest > 0) SetUploadStepProgress(*fraction);
}

// Handles success and failure alike as a finished step, so one failed photo does not stop the
// rest. Photo ids are only collected here; filing begins after the last image.
void ToFlickrDialog::uploadPhotoDone(const QtfError& err, const QtfResponse& data) {
  const UploadOutcome outcome = ReadUploadReply(currentUploadPath, err, data);
  uploadErrors += outcome.errorLine;
  if (!outcome.photoId.isEmpty()) {
    // The box may be ticked from the settings while hidden, so it counts only when membership has
    // made it visible.
    if (!groupId.isEmpty() && !groupPoolCheck->isHidden() && groupPoolCheck->isChecked()) {
      groupPending << outcome.photoId;
    }
    AddToPhotoset(outcome.photoId);
  }
  ++uploadedCount;
  SetUploadStepProgress(0);
  // Uses the path, so it comes before the clear; path and request are then reset before the next
  // upload starts.
  RemoveRenderedFile(currentUploadPath);
  currentUploadPath.clear();
  uploadRequest = 0;
  StartNextUpload();

  // Each image counts twice, once as rendered and once as uploaded or skipped. With 3 images, 3
  // rendered, 2 uploaded and 1 skipped make 6, and filing begins.
  if (renderedCount + uploadedCount + skippedCount != 2 * imageCount) return;
  if (photosetPending.isEmpty() && groupPending.isEmpty()) {
    ShowAllDone();
    return;
  }
  progressBar->setFormat(tr("Organizing %p%"));
  // One step per photo and destination: 3 photos for both give 0 to 6, as creating the set with
  // its primary photo takes the place of one add.
  progressBar->setRange(0, photosetPending.size() + groupPending.size());
  progressBar->setValue(0);
  AddToPhotoset(QString());
  AddToOurGroup();
}

// Does two jobs: with an id it only queues the photo, with an empty one it sends the next call. An
// empty title means no photoset is wanted, so nothing is ever queued.
void ToFlickrDialog::AddToPhotoset(const QString& photoId) {
  const QString title = photosetCombo->currentText();
  if (title.isEmpty()) return;
  if (!photoId.isEmpty()) {
    photosetPending << photoId;
    return;
  }
  if (photosetPending.isEmpty()) return;
  // The photo sent stays first in the list until its reply.
  if (createPhotosetRequest == 0) {
    photosetId.clear();
    createPhotosetRequest =
        flickr->post({QStringLiteral("flickr.photosets.create"),
                      {{QStringLiteral("title"), title},
                       {QStringLiteral("primary_photo_id"), photosetPending.first()}}},
                     {{QStringLiteral("photoset"), QStringLiteral("id")}}, nullptr);
  } else if (!photosetId.isEmpty() && addPhotoRequest == 0) {
    // Reached only once the set's id is known and no add is running, which keeps the calls one at
    // a time.
    addPhotoRequest = flickr->post({QStringLiteral("flickr.photosets.addPhoto"),
                                    {{QStringLiteral("photoset_id"), photosetId},
                                     {QStringLiteral("photo_id"), photosetPending.first()}}},
                                   {}, nullptr);
  }
}

void ToFlickrDialog::createPhotoSetDone(const QtfError& err, const QtfResponse& data) {
  const QString line = CreatePhotosetErrorLine(photosetCombo->currentText(), err);
  const QString id = line.isEmpty() ? CreatedPhotosetId(data) : QString();
  uploadErrors += line;
  if (id.isEmpty()) {
    // Without a set the remaining photos cannot be filed; emptying the list lets requestFinished
    // go on to the end.
    photosetPending.clear();
    return;
  }
  photosetId = id;
  // The primary photo went in with the new set.
  if (!photosetPending.isEmpty()) photosetPending.removeFirst();
}

void ToFlickrDialog::AddToOurGroup() {
  // One call at a time; addToGroupDone clears the id and calls again for the next photo.
  if (groupPending.isEmpty() || groupAddRequest > 0) return;
  groupAddRequest = flickr->post({QStringLiteral("flickr.groups.pools.add"),
                                  {{QStringLiteral("photo_id"), groupPending.first()},
                                   {QStringLiteral("group_id"), groupId}}},
                                 {}, nullptr);
}

void ToFlickrDialog::addToGroupDone() {
  groupAddRequest = 0;
  if (!groupPending.isEmpty()) groupPending.removeFirst();
  progressBar->setValue(progressBar->value() + 1);
  if (photosetPending.isEmpty() && groupPending.isEmpty()) ShowAllDone();
  // Returns at once when the list has just become empty.
  AddToOurGroup();
}

void ToFlickrDialog::ShowAllDone() {
  // The upload is over, so the button must close the dialog as accepted instead of cancelling.
  disconnect(cancelButton, &QPushButton::clicked, this, &ToFlickrDialog::cancelUpload);
  // Entered again by a late reply: still one accept.
  connect(cancelButton, &QPushButton::clicked, this, &QDialog::accept, Qt::UniqueConnection);
  progressBar->setFormat(tr("Done"));
  cancelButton->setText(tr("Close"));
  flickrLinkLabel->show();
  doneLabel->show();
  activateWindow();
  raise();
}

void ToFlickrDialog::getPhotoSetListDone(QtfError& err, QtfResponse& data) {
  if (err.code != 0) return;
  QStringList titles;
  QStringList ids;
  for (auto it = data.cbegin(); it != data.cend(); ++it) {
    if (it.key() == QLatin1String("title")) titles << it.value().value;
    if (it.key() == QLatin1String("photoset")) {
      ids << it.value().attributes.value(QStringLiteral("id"));
    }
  }
  // Titles and ids are gathered separately and paired by position, so unequal counts would attach
  // wrong ids and the list is left unfilled.
  if (titles.size() == ids.size()) {
    for (int i = 0; i < titles.size(); ++i) photosetCombo->addItem(titles[i], ids[i]);
    photosetCombo->setCurrentIndex(-1);
  }
  const QString remembered = QSettings().value(QStringLiteral("Flickr/Photoset")).toString();
  photosetCombo->setCurrentIndex(
      photosetCombo->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive));
  // Filling the list and changing the index alter the edit text. A remembered title that is no
  // longer listed gives index -1 but still shows here.
  photosetCombo->setEditText(remembered);
}

void ToFlickrDialog::RequestGroupList() {
  if (groupId.isEmpty()) return;
  // A newer request replaces the stored id, so an older list reply still under way is dropped.
  groupListRequest = flickr->get({QStringLiteral("flickr.groups.pools.getGroups"), {}},
                                 {{QStringLiteral("group"), QStringLiteral("nsid")}}, nullptr);
}

void ToFlickrDialog::getGroupListDone(QtfError& err, QtfResponse& data) {
  // A failed list ends the polling; the box and the link stay as they are.
  if (err.code != 0) {
    waitingForJoin = false;
    return;
  }
  bool member = false;
  const QList<QtfElement> groups = data.values(QStringLiteral("group"));
  for (const QtfElement& group : groups) {
    if (group.attributes.value(QStringLiteral("nsid")) == groupId) member = true;
  }
  if (member) waitingForJoin = false;
  groupPoolCheck->setVisible(member);
  joinGroupLabel->setVisible(!member);
  if (waitingForJoin) {
    // The next check is timed from this reply, so a slow answer never leads to overlapping polls.
    ArmSingleShot(groupPollTimer, Clock(), this, kGroupPollMs, [this] { RequestGroupList(); });
  }
}

void ToFlickrDialog::launchGroupPage(QString link) {
  OpenLink(QUrl(link));
  // Keeps getGroupListDone polling until the group appears in the user's list or a request fails.
  waitingForJoin = true;
  ArmSingleShot(groupPollTimer, Clock(), this, kGroupPollMs, [this] { RequestGroupList(); });
}

void ToFlickrDialog::linkClicked(QString link) {
  OpenLink(QUrl(link));
  accept();
}

void ToFlickrDialog::cancelUpload() {
  progressLabel->hide();
  progressBar->hide();
  cancelled = true;
  photosetId.clear();
  // Replies still under way now match no stored id and cannot touch the cancelled upload.
  addPhotoRequest = createPhotosetRequest = uploadRequest = 0;
  photosetPending.clear();
  renderedCount = uploadedCount = skippedCount = 0;
  reject();
}
