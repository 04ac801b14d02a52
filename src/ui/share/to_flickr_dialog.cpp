// The upload dialog's form, its settings, its end and its services.
#include "ui/share/to_flickr_dialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QShowEvent>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include "filter/general_filter.h"
#include "host/standalone/file_list_render.h"
#include "params/settings_keys.h"
#include "share/sharing_token.h"
#include "ui/artwork/artwork_resources.h"
#include "ui/services/clock.h"
#include "ui/services/prompt_service.h"
#include "ui/services/url_opener.h"

namespace {

// Builds the upload form, carries its choices over between runs, and decides at construction
// whether sign-in starts or the dialog closes again. The constructor makes the client, schedules
// authorisation for a later turn of the event loop and only then builds the widgets. BuildForm
// reads the settings group that StoreChoices writes from the destructor, so both must keep the
// same keys. Rows for the group, the end and the progress start hidden. The service accessors
// prefer what the caller put into deps and otherwise fall back to a shared or own object.
const char kGroup[] = "Flickr";

struct SizeItem {
  // Only marked for translation here; BuildForm passes it to tr(), whose context must match the
  // ToFlickrDialog named in the table.
  const char* text;
  // Longest side in pixels, kept as the combo item's data; -1 sets no limit.
  int longEdge;
};

// The settings remember the chosen row by index, not by size, so reordering or inserting rows
// changes what a stored resizeIndex means.
constexpr SizeItem kSizeItems[] = {
    {QT_TRANSLATE_NOOP("ToFlickrDialog", "Original"), -1},
    {QT_TRANSLATE_NOOP("ToFlickrDialog", "Large (1600 pixels long)"), 1600},
    {QT_TRANSLATE_NOOP("ToFlickrDialog", "Medium (640 pixels long)"), 640},
    {QT_TRANSLATE_NOOP("ToFlickrDialog", "Small (320 pixels long)"), 320},
};

// Gives an empty string for an unusable base address. The path is resolved as a relative
// reference, so the base needs its trailing slash: groups/7/ on a base path of /a/ gives
// /a/groups/7/, but on /a it gives /groups/7/. An empty path keeps the base as it is.
QString WebLink(const QUrl& web, const QString& path) {
  if (!web.isValid() || web.isEmpty()) return QString();
  return web.resolved(QUrl(path)).toString(QUrl::FullyEncoded);
}

// Wide enough for its longest item: a style sheet that draws the box's arrow
// inside its border leaves less room for the text than the size hint allows.
void FitToLongestItem(QComboBox* box) {
  // The style sheet must be applied before measuring, or the size hint and the font are those of
  // the unstyled box.
  box->ensurePolished();
  QStyleOptionComboBox option;
  option.initFrom(box);
  option.editable = box->isEditable();
  option.rect = QRect(QPoint(), box->sizeHint());
  // The style itself reports the room left for text inside a box of the hinted size, so borders
  // and arrow are already taken off.
  const QRect field =
      box->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, box);
  const QFontMetrics metrics = box->fontMetrics();
  int widest = 0;
  for (int i = 0; i < box->count(); ++i) {
    widest = qMax(widest, metrics.horizontalAdvance(box->itemText(i)));
  }
  // Two average characters of slack are added. With a widest text of 200, an average character of
  // 7 and a field of 180, the shortfall is 200 + 14 - 180 = 34, so a box hinted at 210 gets a
  // minimum width of 244.
  const int shortfall = widest + 2 * metrics.averageCharWidth() - field.width();
  if (shortfall > 0) box->setMinimumWidth(option.rect.width() + shortfall);
}

// On light text over dark panels the default link blue hardly reads. Rich
// text takes a link's colour when it is parsed, so the colour goes into the
// markup.
void MatchLinkColour(QLabel* label) {
  label->ensurePolished();
  // Lightness runs from 0 to 255; dark text, up to 128, means a light background on which the
  // default link colour stays readable.
  if (label->palette().color(QPalette::WindowText).lightness() <= 128) return;
  QString html = label->text();
  // showEvent runs this each time the dialog is shown, so a label already coloured is left alone.
  if (html.contains(QLatin1String("<a style="))) return;
  html.replace(QLatin1String("<a href="), QLatin1String("<a style=\"color:#8fb4d9\" href="));
  label->setText(html);
}

// Passing extra replaces the vertical centring instead of adding to it; AlignTop suits a label
// beside several stacked rows. The label has no parent until its layout is installed.
QLabel* RightAligned(const QString& text, Qt::Alignment extra = Qt::Alignment()) {
  auto* label = new QLabel(text);
  // Beside a single-line field the label sits on its middle line.
  label->setAlignment(Qt::AlignRight | (extra ? extra : Qt::AlignVCenter));
  return label;
}

}  // namespace

// Host, renderer, clock, prompts and openUrl stay unset, which selects the fall-backs in the
// accessors below. As the constructor's default argument this runs for each dialog made without
// deps, so settings are read afresh.
ToFlickrDeps ProgramToFlickrDeps() {
  QSettings settings;
  ToFlickrDeps deps;
  deps.apiKey = ProductConstants::FlickrApiKey(settings);
  deps.apiSecret = ProductConstants::FlickrApiSecret(settings);
  deps.groupId = ProductConstants::FlickrGroupId(settings);
  deps.endpoints = ReadFlickrEndpoints(settings);
  deps.tokenStore = CreateSharingTokenStore();
  return deps;
}

ToFlickrDialog::ToFlickrDialog(QWidget* parent, QList<int> ids, ToFlickrDeps dependencies)
    : QDialog(parent, Qt::WindowTitleHint | Qt::WindowSystemMenuHint),
      RenderAndSaveToDiskDelegate(nullptr, QString(), QString()),
      imageIds(std::move(ids)),
      deps(std::move(dependencies)) {
  setWindowTitle(ProductConstants::ProductName() + tr(": Upload to Flickr"));

  flickr = new QtFlickr(deps.apiKey, deps.apiSecret, this, deps.endpoints);
  flickr->setTransferTimeout(deps.transferTimeoutMs);
  // Connected before anything can be sent, so the first sign-in reply already has its receiver.
  connect(flickr, &QtFlickr::requestFinished, this, &ToFlickrDialog::requestFinished);

  // Gets the parent window for its question, because this dialog has no form yet.
  ScheduleAuthorisation(parent);
  BuildForm();
  groupListRequest = 0;
}

// Both outcomes are deferred with a zero delay, so they run from the event loop after the
// constructor has finished. Authenticate then finds the widgets in place. The timers take this as
// context.
void ToFlickrDialog::ScheduleAuthorisation(QWidget* questionParent) {
  if (!StoredToken().isEmpty()) {
    Clock().SingleShot(0, this, [this] { Authenticate(); });
    return;
  }
  const QMessageBox::StandardButton answer = Prompts().ShowMessage(
      {QMessageBox::Question, tr("Authorize for Flickr Access"),
       tr("You need to authorize this product on Flickr so it can upload your photos.\n"
          "Press OK to launch the authorization or Cancel to go back."),
       QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::NoButton, questionParent});
  if (answer == QMessageBox::Ok) {
    Clock().SingleShot(0, this, [this] { Authenticate(); });
  } else {
    // Rejecting directly from the constructor would be lost, since a later exec() would still show
    // the dialog.
    Clock().SingleShot(0, this, [this] { reject(); });
  }
}

// Creates all widgets without parents and lets setLayout adopt them at the end. Settings are read
// with defaults for a first run, and each row's signals are connected as the row is made. Grid row
// 1 is left unused.
void ToFlickrDialog::BuildForm() {
  InitArtworkResources();
  QSettings settings;
  settings.beginGroup(kGroup);
  const QString product = ProductConstants::ProductName();
  groupId = deps.groupId;

  mainGrid = new QGridLayout;
  mainGrid->setVerticalSpacing(20);

  // Row 0: who is signed in.
  userNameLabel = new QLabel(QStringLiteral("Hello      "));
  changeButton = new QPushButton(tr("Change"));
  // Qt makes push buttons in a dialog auto-default, so without this Return could press Change.
  changeButton->setAutoDefault(false);
  auto* userRow = new QHBoxLayout;
  userRow->addWidget(userNameLabel);
  userRow->addWidget(changeButton);
  mainGrid->addWidget(RightAligned(tr("Welcome:")), 0, 0);
  mainGrid->addLayout(userRow, 0, 1);
  connect(changeButton, &QPushButton::clicked, this, &ToFlickrDialog::ChangeUser);

  // Row 2: the photoset; Return must not add the typed title as an item.
  photosetCombo = new QComboBox;
  photosetCombo->setEditable(true);
  photosetCombo->setInsertPolicy(QComboBox::NoInsert);
  // Shows the remembered title at once; getPhotoSetListDone puts it back after filling the list.
  photosetCombo->setEditText(settings.value("Photoset", QString()).toString());
  mainGrid->addWidget(RightAligned(tr("Photoset:")), 2, 0);
  mainGrid->addWidget(photosetCombo, 2, 1);

  // Row 3: permissions, the pool box and the join link.
  publicCheck = new QCheckBox(tr("Public"));
  friendsCheck = new QCheckBox(tr("Friends"));
  familyCheck = new QCheckBox(tr("Family"));
  publicCheck->setChecked(settings.value("Public", true).toBool());
  familyCheck->setChecked(settings.value("Family", false).toBool());
  friendsCheck->setChecked(settings.value("Friends", false).toBool());
  auto* permissionRow = new QHBoxLayout;
  permissionRow->addWidget(publicCheck);
  permissionRow->addSpacing(20);
  permissionRow->addWidget(friendsCheck);
  permissionRow->addSpacing(20);
  permissionRow->addWidget(familyCheck);
  permissionRow->addStretch();
  groupPoolCheck = new QCheckBox(tr("Add to %1 group pool").arg(product));
  groupPoolCheck->setToolTip(tr("Add your photos to the %1 group pool").arg(product));
  groupPoolCheck->setChecked(settings.value("AddToOurGroup", true).toBool());
  // Stays hidden until the group list shows that the user is a member. uploadPhotoDone tests for
  // this, because the box may be ticked while hidden.
  groupPoolCheck->hide();
  joinGroupLabel = new QLabel(tr("Share your pictures! <a href=\"%1\">Join our Group!</a>")
                                  .arg(WebLink(deps.endpoints.webUrl,
                                               QStringLiteral("groups/%1/").arg(groupId))));
  joinGroupLabel->hide();
  auto* permissionBox = new QVBoxLayout;
  permissionBox->addLayout(permissionRow);
  permissionBox->addWidget(groupPoolCheck);
  permissionBox->addWidget(joinGroupLabel);
  mainGrid->addWidget(RightAligned(tr("Permission:"), Qt::AlignTop), 3, 0);
  mainGrid->addLayout(permissionBox, 3, 1);
  connect(joinGroupLabel, &QLabel::linkActivated, this, &ToFlickrDialog::launchGroupPage);

  // Row 4: the size; an index out of range leaves no item current.
  sizeCombo = new QComboBox;
  for (const SizeItem& item : kSizeItems) sizeCombo->addItem(tr(item.text), item.longEdge);
  // Without a stored choice, index 2 selects the 640 pixel row.
  const int sizeIndex = settings.value("resizeIndex", 2).toInt();
  sizeCombo->setCurrentIndex(sizeIndex >= 0 && sizeIndex < sizeCombo->count() ? sizeIndex : -1);
  // Keeps the box from stretching across the grid column. The minimum width set by
  // FitToLongestItem still takes precedence over this policy.
  sizeCombo->setSizePolicy(QSizePolicy::Maximum, sizeCombo->sizePolicy().verticalPolicy());
  mainGrid->addWidget(RightAligned(tr("Size:")), 4, 0);
  mainGrid->addWidget(sizeCombo, 4, 1);

  // Row 5: the tag.
  tagEdit = new QLineEdit(settings.value("tags", QString()).toString());
  autoTagCheck = new QCheckBox(tr("Auto"));
  autoTagCheck->setChecked(settings.value("AddOurTag", true).toBool());
  autoTagCheck->setToolTip(tr("Tag your pictures with \"%1\"").arg(product));
  auto* tagRow = new QHBoxLayout;
  tagRow->addWidget(tagEdit);
  tagRow->addWidget(autoTagCheck);
  mainGrid->addWidget(RightAligned(tr("Tag:")), 5, 0);
  mainGrid->addLayout(tagRow, 5, 1);

  // Row 6: the buttons.
  cancelButton = new QPushButton(tr("Cancel"));
  uploadButton = new QPushButton(tr("Upload"));
  uploadButton->setEnabled(false);
  // Return therefore cancels rather than starting an upload.
  cancelButton->setDefault(true);
  auto* buttonRow = new QHBoxLayout;
  buttonRow->addWidget(cancelButton);
  buttonRow->addStretch();
  buttonRow->addWidget(uploadButton);
  mainGrid->addLayout(buttonRow, 6, 1);
  connect(cancelButton, &QPushButton::clicked, this, &ToFlickrDialog::cancelUpload);
  connect(uploadButton, &QPushButton::clicked, this, &ToFlickrDialog::ProcessAndUpload);

  // Row 7: the pool link, opened by the label itself through the desktop.
  waitLabel = RightAligned(tr("While you\n  wait..."));
  poolLinkLabel = new QLabel(tr("<a href=\"%1\">See what others are doing!</a>")
                                 .arg(WebLink(deps.endpoints.webUrl,
                                              QStringLiteral("groups/%1/pool/").arg(groupId))));
  // With external opening off, the label emits linkActivated and the address passes through
  // OpenLink, which checks its scheme.
  poolLinkLabel->setOpenExternalLinks(false);
  connect(poolLinkLabel, &QLabel::linkActivated, this,
          [this](const QString& link) { OpenLink(QUrl(link)); });
  waitLabel->hide();
  poolLinkLabel->hide();
  mainGrid->addWidget(waitLabel, 7, 0);
  mainGrid->addWidget(poolLinkLabel, 7, 1);

  // Row 8: the end.
  doneLabel = RightAligned(tr("All done!"));
  flickrLinkLabel = new QLabel(tr("<a href=\"%1\">Click here to see your pictures in Flickr!</a>")
                                   .arg(WebLink(deps.endpoints.webUrl, QString())));
  connect(flickrLinkLabel, &QLabel::linkActivated, this, &ToFlickrDialog::linkClicked);
  doneLabel->hide();
  flickrLinkLabel->hide();
  mainGrid->addWidget(doneLabel, 8, 0);
  mainGrid->addWidget(flickrLinkLabel, 8, 1);

  // Row 9: progress.
  progressLabel = RightAligned(tr("Progress:"));
  progressBar = new QProgressBar;
  // A percent scale for the upload; uploadPhotoDone later changes the range to the number of
  // filing steps.
  progressBar->setRange(0, 100);
  progressBar->setValue(0);
  progressLabel->hide();
  progressBar->hide();
  mainGrid->addWidget(progressLabel, 9, 0);
  mainGrid->addWidget(progressBar, 9, 1);

  connect(flickr, &QtFlickr::uploadProgress, this, &ToFlickrDialog::uploadUpdateSlot);

  auto* header = new QLabel;
  header->setPixmap(QPixmap(QStringLiteral(":/Flickr-header.png")));
  header->setAlignment(Qt::AlignCenter);
  auto* outer = new QVBoxLayout;
  outer->setSpacing(10);
  outer->addWidget(header);
  outer->addLayout(mainGrid);
  // The dialog keeps following its layout's size hint, so it grows when hidden rows appear, and
  // the user cannot resize it.
  outer->setSizeConstraint(QLayout::SetFixedSize);
  setLayout(outer);
  // Must follow setLayout: only as a child of the dialog does the box inherit the style sheet it
  // is measured with.
  FitToLongestItem(sizeCombo);
}

void ToFlickrDialog::showEvent(QShowEvent* event) {
  // The look's colours are known once the dialog is polished.
  for (QLabel* link : {joinGroupLabel, poolLinkLabel, flickrLinkLabel}) MatchLinkColour(link);
  QDialog::showEvent(event);
}

ToFlickrDialog::~ToFlickrDialog() {
  // The client goes first, so no reply re-enters a dialog being destroyed.
  delete flickr;
  flickr = nullptr;
  // Must run in this body, while the child widgets still exist. Choices are kept however the
  // dialog ended, Cancel included.
  StoreChoices();
  ShowUploadErrors();
  // Queued files are released before the folder that holds them is removed.
  uploadQueue.clear();
  temporaryFolder.reset();
}

void ToFlickrDialog::StoreChoices() {
  QSettings settings;
  settings.beginGroup(kGroup);
  settings.setValue("Family", familyCheck->isChecked());
  settings.setValue("Friends", friendsCheck->isChecked());
  settings.setValue("Public", publicCheck->isChecked());
  settings.setValue("AddOurTag", autoTagCheck->isChecked());
  settings.setValue("AddToOurGroup", groupPoolCheck->isChecked());
  settings.setValue("resizeIndex", sizeCombo->currentIndex());
  // Stores the visible text, so a typed title that matches no list item is remembered too.
  settings.setValue("Photoset", photosetCombo->currentText());
  settings.setValue("tags", tagEdit->text());
}

void ToFlickrDialog::ShowUploadErrors() {
  if (uploadErrors.isEmpty()) return;
  // The lines name files, so they are never read as markup.
  MessageRequest request;
  request.icon = QMessageBox::Information;
  request.title = ProductConstants::ProductName() + tr(": Upload Errors");
  request.text = uploadErrors;
  request.parent = this;
  request.textFormat = Qt::PlainText;
  Prompts().ShowMessage(request);
}

void ToFlickrDialog::closeEvent(QCloseEvent* event) {
  // The same end as Cancel; reject() hides the dialog and ends exec().
  cancelUpload();
  // cancelUpload has already ended the dialog, so the close request itself is refused.
  event->ignore();
}

// Also empty when the folder could not be created.
QString ToFlickrDialog::TemporaryFolder() const {
  return temporaryFolder && temporaryFolder->isValid() ? temporaryFolder->path() : QString();
}

IClock& ToFlickrDialog::Clock() const { return deps.clock ? *deps.clock : CurrentClock(); }

IPromptService& ToFlickrDialog::Prompts() const {
  return deps.prompts ? *deps.prompts : CurrentPrompts();
}

// Opens web addresses only. An empty link, as WebLink gives for an unusable base, has no scheme
// and returns false here.
bool ToFlickrDialog::OpenLink(const QUrl& url) const {
  const QString scheme = url.scheme().toLower();
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
  return deps.openUrl ? deps.openUrl(url) : OpenUrl(url);
}

// Can return null when neither an injected adapter nor a filter exists, so callers must check.
IHostAdapter* ToFlickrDialog::Host() const {
  if (deps.host) return deps.host;
  GeneralFilter* filter = GeneralFilter::Instance();
  return filter ? filter->GetHostAdapter() : nullptr;
}

// The dialog's own renderer is made on first use and kept until the dialog is destroyed, so the
// returned reference stays valid between calls.
Renderer& ToFlickrDialog::RenderEngine() {
  if (deps.renderer) return *deps.renderer;
  if (!ownRenderer) ownRenderer = std::make_unique<Renderer>();
  return *ownRenderer;
}
