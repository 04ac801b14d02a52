// The photo upload dialog: signs the user in through the browser, renders
// the chosen images into a private temporary folder, uploads each one while
// the next renders, then files the photos into a photoset and the group
// pool.
//
// One object is both the dialog and the render delegate of the upload's
// batch. Every reply of its client is routed by request id alone; an id of
// 0 or less matches nothing, so replies to forgotten calls are dropped. The
// dialog writes only inside its temporary folder and deletes only there.
// The sign-in token lives in the token store, never in the settings file.
// GUI thread only.
#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <deque>
#include <functional>
#include <memory>

#include "host/standalone/render_delegates.h"
#include "share/flickr_endpoints.h"
#include "share/qt_flickr.h"

class IClock;
class IHostAdapter;
class IPromptService;
class QCheckBox;
class QCloseEvent;
class QShowEvent;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTemporaryDir;
class Renderer;
class SecretStore;
class ClockTimer;

// What the dialog talks to; tests put fakes in. Null services mean the
// process-wide ones.
struct ToFlickrDeps {
  QString apiKey;
  QString apiSecret;
  // Empty hides the pool check box and both group links; no group call.
  QString groupId;
  QtfEndpoints endpoints;
  int transferTimeoutMs = QtFlickr::kDefaultTransferTimeoutMs;
  // Where the sign-in token is kept; null keeps none.
  std::shared_ptr<SecretStore> tokenStore;
  // Null: the adapter the process-wide filter holds.
  IHostAdapter* host = nullptr;
  // Null: the dialog makes its own.
  Renderer* renderer = nullptr;
  IClock* clock = nullptr;
  IPromptService* prompts = nullptr;
  // Empty: OpenUrl.
  std::function<bool(const QUrl&)> openUrl;
  // Parent of the private temporary folder; empty: the system's.
  QString tempRoot;
};

// The program's deps: settings' key, secret, group and addresses, the
// keyring-or-file token store, the process-wide services.
ToFlickrDeps ProgramToFlickrDeps();

class ToFlickrDialog : public QDialog, public RenderAndSaveToDiskDelegate {
  Q_OBJECT

 public:
  ToFlickrDialog(QWidget* parent, QList<int> imageIds, ToFlickrDeps deps = ProgramToFlickrDeps());
  ~ToFlickrDialog() override;

  // fraction of the running upload's step, 0..1.
  virtual void SetUploadStepProgress(double fraction);

  bool IsAborted() override;
  bool BeginBatch(const QStringList& files) override;
  void BeginImage(int index, const QString& sourcePath, const ParameterMap& parameters) override;
  std::shared_ptr<KWImageBuffer> LoadSourceImage(QString& errors, PixelFormat& format,
                                                 Rect& filterRect, Rect& imageBounds,
                                                 Rect& maskBounds) override;
  // <= 0 renders at full size.
  int GetMaximumOutputSize() override;
  void FinishImage(const std::shared_ptr<KWImageBuffer>& result, int resultCode,
                   QString& errors) override;
  void EndBatch(const QString& errors) override;
  // Always inside the private temporary folder, one numbered sub-folder per
  // image; empty when that folder is missing.
  QString MakeOutputFilePath(const QString& sourcePath) override;

  // For tests and the window: the widgets by role.
  QLabel* UserNameLabel() const { return userNameLabel; }
  QComboBox* PhotosetCombo() const { return photosetCombo; }
  QComboBox* SizeCombo() const { return sizeCombo; }
  QLineEdit* TagEdit() const { return tagEdit; }
  QCheckBox* AutoTagCheck() const { return autoTagCheck; }
  QCheckBox* PublicCheck() const { return publicCheck; }
  QCheckBox* FriendsCheck() const { return friendsCheck; }
  QCheckBox* FamilyCheck() const { return familyCheck; }
  QCheckBox* GroupPoolCheck() const { return groupPoolCheck; }
  QPushButton* UploadButton() const { return uploadButton; }
  QPushButton* CancelButton() const { return cancelButton; }
  QPushButton* ChangeButton() const { return changeButton; }
  QLabel* ProgressLabel() const { return progressLabel; }
  QProgressBar* ProgressBar() const { return progressBar; }
  QLabel* JoinGroupLabel() const { return joinGroupLabel; }
  QLabel* PoolLinkLabel() const { return poolLinkLabel; }
  QLabel* FlickrLinkLabel() const { return flickrLinkLabel; }
  QLabel* WaitLabel() const { return waitLabel; }
  QLabel* DoneLabel() const { return doneLabel; }
  QString UploadErrors() const { return uploadErrors; }
  // The private temporary folder of the upload; empty before Upload.
  QString TemporaryFolder() const;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private slots:
  void requestFinished(int reqId, QtfResponse data, QtfError err, void* userData);
  void addToGroupDone();
  void getGroupListDone(QtfError& err, QtfResponse& data);
  void getPhotoSetListDone(QtfError& err, QtfResponse& data);
  void RequestGroupList();
  void Authenticate();
  void ChangeUser();
  void ProcessAndUpload();
  void cancelUpload();
  void uploadUpdateSlot(int percent);
  void launchGroupPage(QString link);
  void AddToOurGroup();
  void linkClicked(QString link);

 private:
  // Authorisation replies.
  void getFrobDone(const QtfError& err, const QtfResponse& data);
  void getTokenDone(const QtfError& err, const QtfResponse& data);
  void checkTokenDone(const QtfError& err, const QtfResponse& data);
  // Upload and filing replies.
  void uploadPhotoDone(const QtfError& err, const QtfResponse& data);
  void createPhotoSetDone(const QtfError& err, const QtfResponse& data);
  void AddToPhotoset(const QString& photoId);
  void ShowAllDone();
  void StartNextUpload();

  // Construction steps.
  void BuildForm();
  void ScheduleAuthorisation(QWidget* questionParent);
  void StoreChoices();
  void ShowUploadErrors();

  // The stored token through the store, moved there from the clear setting.
  QString StoredToken();
  bool StoreToken(const QString& token);
  void ForgetToken();

  // Services with their process-wide fall-backs.
  IClock& Clock() const;
  IPromptService& Prompts() const;
  bool OpenLink(const QUrl& url) const;
  IHostAdapter* Host() const;
  Renderer& RenderEngine();

  // True when path lies inside the private temporary folder.
  bool IsInsideTemporaryFolder(const QString& path) const;
  // Deletes a rendered file, and its numbered sub-folder, inside the
  // temporary folder only.
  void RemoveRenderedFile(const QString& path);

  QtFlickr* flickr = nullptr;
  QGridLayout* mainGrid = nullptr;
  QLabel* userNameLabel = nullptr;
  QComboBox* photosetCombo = nullptr;
  QLineEdit* tagEdit = nullptr;
  QCheckBox* autoTagCheck = nullptr;
  QCheckBox* publicCheck = nullptr;
  QCheckBox* friendsCheck = nullptr;
  QCheckBox* familyCheck = nullptr;
  QCheckBox* groupPoolCheck = nullptr;
  QPushButton* uploadButton = nullptr;
  QPushButton* cancelButton = nullptr;
  QLabel* progressLabel = nullptr;
  QProgressBar* progressBar = nullptr;
  int renderedCount = 0;
  int uploadedCount = 0;
  int checkTokenRequest = 0;
  int frobRequest = -2;
  int tokenRequest = -2;
  int uploadRequest = 0;
  int createPhotosetRequest = 0;
  int groupAddRequest = 0;
  int addPhotoRequest = 0;
  int photosetListRequest = 0;
  int groupListRequest = 0;
  QString photosetId;
  std::deque<std::unique_ptr<QtfPhotoFile>> uploadQueue;
  QString currentUploadPath;
  QStringList photosetPending;
  QStringList groupPending;
  QComboBox* sizeCombo = nullptr;
  bool cancelled = false;
  QString uploadErrors;
  QString groupId;
  QLabel* joinGroupLabel = nullptr;
  bool waitingForJoin = false;
  QString productTag;
  QLabel* poolLinkLabel = nullptr;
  QLabel* flickrLinkLabel = nullptr;
  QList<int> imageIds;

  // Not in the form's member list but needed to show and hide rows.
  QPushButton* changeButton = nullptr;
  QLabel* waitLabel = nullptr;
  QLabel* doneLabel = nullptr;

  ToFlickrDeps deps;
  std::unique_ptr<Renderer> ownRenderer;
  // The upload's private folder (0700); removed with the dialog, after the
  // client.
  std::unique_ptr<QTemporaryDir> temporaryFolder;
  // Numbers the per-image sub-folders of one upload.
  int outputFolderCounter = 0;
  // A render result or a load that queued nothing: the image's upload step
  // counts as done, so the bar and the finished state still come.
  int skippedCount = 0;
  // The group-list poll while waiting for the user to join.
  std::unique_ptr<ClockTimer> groupPollTimer;
};
