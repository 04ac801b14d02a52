// The batch side of FilterWindow: switching the current image, new images
// entering the strip, copying settings to the selection, and opening,
// dropping and removing images.
#include <QAbstractButton>
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeySequence>
#include <QMenuBar>
#include <QMimeData>
#include <QSettings>
#include <QShortcut>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "app/base/base_graphics_application.h"
#include "filter/filter.h"
#include "filter/general_filter.h"
#include "host/host_adapter.h"
#include "imageio/image_file_suffixes.h"
#include "params/four_char_code.h"
#include "params/settings_keys.h"
#include "ui/batch/multiple_thumbnails_widget.h"
#include "ui/batch/pane_auto_hide.h"
#include "ui/preview/thumbnail_widget.h"
#include "ui/services/clock.h"
#include "ui/services/prompt_service.h"
#include "ui/window/filter_window.h"
#include "ui/window/preset_browser.h"
#include "ui/window/preview_area.h"
#include "ui/window/window_thumbnails.h"

namespace {

// A switch that finds a renderer busy tries again this much later.
constexpr int kSwitchRetryMs = 1;
// Images added this soon after the last jump are appended without one.
constexpr int64_t kAutoSwitchQuietMs = 3000;

IHostAdapter* WindowHost() {
  GeneralFilter* general = GeneralFilter::Instance();
  return general ? general->GetHostAdapter() : nullptr;
}

bool IsStandalone(IHostAdapter* host) {
  return host && host->GetHostKind() == IHostAdapter::Standalone;
}

QStringList SupportedSuffixes() {
  BaseGraphicsApplication* application = BaseGraphicsApplication::Instance();
  return application ? application->SupportedFileSuffixes() : SupportedImageFileSuffixes();
}

// Hosts keep a fresh settings set (three empty layer maps) for an image
// nobody stored settings for; that counts as none.
bool HoldsNoSettings(const ParameterMap& parameters) {
  return parameters.isEmpty() || ParameterMapsEqual(parameters, NewParameterMap());
}

// The strip's first picture of a new item: transparent black, alpha first.
Image<unsigned char> PlaceholderOfSize(int side) {
  Image<unsigned char> placeholder(PixelFormat(kColorModelRGB, 3, true, 1, 0),
                                   Rect(0, 0, side, side));
  std::memset(placeholder.buffer.pixels, 0,
              size_t(placeholder.buffer.rowBytes) * size_t(std::max(side, 0)));
  return placeholder;
}

// Next only short of the last row, previous only past the first.
void UpdateNavigationButtons(const MultipleThumbnailsWidget* strip, QAbstractButton* next,
                             QAbstractButton* previous) {
  if (!strip) return;
  const int row = strip->currentRow();
  if (next) next->setEnabled(row < strip->count() - 1);
  if (previous) previous->setEnabled(row > 0);
}

const QString kOpenFilterPatterns = QStringLiteral("(*.jpg *.jpeg *.tif *.tiff)");

}  // namespace

// ---- Batch entries --------------------------------------------------------

BatchImageEntry FilterWindow::GetImageEntry(int imageId) const {
  return imageEntries.value(imageId);
}

void FilterWindow::SetImageEntry(int imageId, const BatchImageEntry& entry) {
  const auto it = imageEntries.find(imageId);
  if (it != imageEntries.end()) *it = entry;
}

// ---- Image switching --------------------------------------------------------

void FilterWindow::UpdateForNewImageSelected(int p_OldFileIndex, int p_NewFileIndex) {
  previousImageId = p_OldFileIndex;
  requestedImageId = p_NewFileIndex;
  triggerNewImage();
}

void FilterWindow::UpdateForNewImageLoaded(int p_OldFileIndex, int p_NewFileIndex) {
  UpdateForNewImageSelected(p_OldFileIndex, p_NewFileIndex);
}

void FilterWindow::cancelAllProcessingNoWait() {
  Thumbnails().StopAll();
  if (previewArea) previewArea->AbortRendering();
  if (navigator) navigator->IncomingPreviewRendering();
  if (batchStrip) batchStrip->CancelThumbnailRendering();
}

void FilterWindow::ResumeRenderersAfterSwitch() {
  switchStoppedRenderers = false;
  Thumbnails().Resume();
  if (batchStrip) batchStrip->SetRenderingCancelled(false);
}

bool FilterWindow::LoadRequestedImage(IHostAdapter& host) {
  // The finished decode comes back to the switch, whichever image it read.
  if (loadingImageId != -1) return true;
  // Read once per request: a read that gave nothing leaves it to the host.
  if (loadedImageId != -1 && loadedImageId == requestedImageId) return false;
  loadedImage.reset();
  loadedImageId = -1;
  if (requestedImageId == -1 || !host.GetImageIDs().contains(requestedImageId)) return false;
  std::function<std::shared_ptr<PreparedImage>()> read = host.PrepareImageSelection(requestedImageId);
  if (!read) return false;
  if (!imageLoad) {
    imageLoad = std::make_unique<QFutureWatcher<std::shared_ptr<PreparedImage>>>();
    connect(imageLoad.get(), &QFutureWatcherBase::finished, this, &FilterWindow::ImageLoadFinished);
  }
  loadingImageId = requestedImageId;
  imageLoad->setFuture(QtConcurrent::run(std::move(read)));
  return true;
}

void FilterWindow::ImageLoadFinished() {
  const QFuture<std::shared_ptr<PreparedImage>> done = imageLoad->future();
  loadedImageId = loadingImageId;
  loadingImageId = -1;
  loadedImage.reset();
  // Without a result the host reads the file itself when selecting.
  try {
    if (done.resultCount() > 0) loadedImage = done.result();
  } catch (...) {
  }
  if (closeAccepted) return;
  triggerNewImage();
}

void FilterWindow::triggerNewImage() {
  GeneralFilter* general = GeneralFilter::Instance();
  IHostAdapter* host = WindowHost();
  if (!host) return;
  if (host->GetCurrentImageID() == requestedImageId) {
    // A decode for an image no longer asked for is of no use.
    loadedImage.reset();
    loadedImageId = -1;
    // Back to the current image while a switch waited: nothing else would
    // let the thumbnails run again or finish the aborted preview pass.
    if (switchStoppedRenderers) {
      ResumeRenderersAfterSwitch();
      TriggerRedraw(RedrawContentChanged);
    }
    // A later window of the process opens over the image that is already
    // current: no switch will run, so its pictures are drawn here.
    if (!imageShownOnce && requestedImageId != -1) {
      imageShownOnce = true;
      if (navigator) navigator->NewImage();
      PresetBrowser().RefreshThumbnails();
    }
    return;
  }

  // The file is decoded on the pool while the renderers stop; the window
  // goes on showing the image before.
  if (LoadRequestedImage(*host)) {
    if (AnyRendererBusy()) {
      cancelAllProcessingNoWait();
      switchStoppedRenderers = true;
    }
    return;
  }

  // Never wait for a worker here: ask everything to stop and come back.
  if (AnyRendererBusy()) {
    cancelAllProcessingNoWait();
    switchStoppedRenderers = true;
    if (!switchRetryArmed) {
      switchRetryArmed = true;
      CurrentClock().SingleShot(kSwitchRetryMs, this, [this] {
        switchRetryArmed = false;
        triggerNewImage();
      });
    }
    return;
  }
  ResumeRenderersAfterSwitch();
  if (requestedImageId == -1) return;

  UpdateNavigationButtons(batchStrip, nextButton, previousButton);

  if (host->GetImageIDs().contains(requestedImageId)) {
    const int asked = requestedImageId;
    const bool prepared = loadedImageId == asked;
    std::shared_ptr<PreparedImage> image = std::move(loadedImage);
    loadedImage.reset();
    loadedImageId = -1;
    const bool selected = prepared ? host->SelectPreparedImage(asked, std::move(image), true)
                                   : host->SelectImage(asked, true);
    if (selected) {
      // The host may have skipped an unreadable image.
      requestedImageId = host->GetCurrentImageID();
      if (general) general->ApplySetting(host->GetImageParameters(requestedImageId));
      CopyCurrentParametersToControls();
      UpdateWindowTitle();
    } else if (prepared) {
      // The host removed the image and told the user. A switch the removal
      // set off (the strip moves to a neighbour) goes on by itself; else
      // the image before stays, or the first one left is read.
      if (requestedImageId != asked) return;
      const QList<int> left = host->GetImageIDs();
      const int current = host->GetCurrentImageID();
      requestedImageId = left.contains(current) ? current : left.isEmpty() ? -1 : left.first();
      if (requestedImageId != -1) {
        triggerNewImage();
        return;
      }
    } else {
      host->SelectImage(previousImageId, true);
    }
    if (general && general->GetFilter()) {
      Filter& filter = *general->GetFilter();
      filter.GetPipeline8().Reset(true);
      filter.GetPipeline16().Reset(true);
      filter.GetPipeline8().BuildStages(general->CurrentParameters());
      filter.GetPipeline16().BuildStages(general->CurrentParameters());
    }
  }

  if (previewArea) previewArea->ResetToImage();
  if (navigator) navigator->NewImage();
  Thumbnails().NewImage();
  imageShownOnce = true;
  PresetBrowser().RefreshThumbnails();

  if (general) {
    const ParameterMap& parameters = general->CurrentParameters();
    PresetBrowser().SelectSettingByName(GetStringParameter(parameters, Code::SEca),
                                        GetStringParameter(parameters, Code::SEna),
                                        GetBoolParameter(parameters, Code::SEus));
    if (GetBoolParameter(parameters, Code::SEmo)) PresetBrowser().ClearSelection();
  }

  TriggerRedraw(RedrawGeometryChanged);
}

// ---- The batch --------------------------------------------------------------

void FilterWindow::updateImagesFromHost() {
  IHostAdapter* host = WindowHost();
  if (!host) return;
  filesAdded(host->GetImageIDs());
  // With images, kinds 1 and 2 refresh these through the switch above.
  if (!imageShownOnce && (host->GetImageIDs().isEmpty() || host->GetHostKind() == IHostAdapter::Plugin)) {
    if (navigator) navigator->NewImage();
    PresetBrowser().RefreshThumbnails();
  }
  connect(host, &IHostAdapter::FilesAdded, this, &FilterWindow::filesAdded, Qt::UniqueConnection);
  if (batchStrip) {
    connect(host, &IHostAdapter::FilesRemoved, batchStrip, &MultipleThumbnailsWidget::filesRemoved,
            Qt::UniqueConnection);
  }
}

void FilterWindow::filesAdded(QList<int> ids) {
  IHostAdapter* host = WindowHost();
  if (!batchStrip || !host) return;

  const Image<unsigned char> placeholder = PlaceholderOfSize(batchStrip->MaximumItemSize());
  const int firstNewRow = batchStrip->count();
  for (int id : ids) {
    imageEntries.insert(id, BatchImageEntry());
    if (HoldsNoSettings(host->GetImageParameters(id))) {
      ParameterMap onScreen;
      GetCurrentParameters(onScreen);
      host->SetImageParameters(id, onScreen);
    }
    const QString name = QFileInfo(host->GetImageFilePath(id)).fileName();
    batchStrip->AddImage(id, placeholder, name, name);
  }

  // The monotonic clock, so a batch opened just before midnight still
  // counts as recent just after it.
  const int64_t now = CurrentClock().ElapsedMs();
  if (!ids.isEmpty() && now - lastAutoSwitch > kAutoSwitchQuietMs) {
    lastAutoSwitch = now;
    UpdateForNewImageLoaded(0, ids.first());
    batchStrip->SetCurrentImageRow(firstNewRow, QItemSelectionModel::ClearAndSelect, false, false,
                                   false);
  }

  if (batchPane) batchPane->setVisible(host->HasMultipleImages());
  if (firstNewRow == 0) batchStrip->SelectAll(true);
  UpdateOkCancelButtons();
  UpdateNavigationButtons(batchStrip, nextButton, previousButton);
}

void FilterWindow::MaximumItemSizeChanged(int size) {
  Q_UNUSED(size);
  if (batchStrip) batchStrip->RefreshAllThumbnails();
}

void FilterWindow::MoveNext() {
  if (batchStrip) batchStrip->GotoNextImage();
}

void FilterWindow::MovePrevious() {
  if (batchStrip) batchStrip->GotoPreviousImage();
}

void FilterWindow::SelectAllNone() {
  if (!batchStrip) return;
  if (batchStrip->SelectedImageIDs().size() == 1) {
    batchStrip->SelectAll(true);
  } else {
    batchStrip->SelectCurrentOnly();
  }
}

void FilterWindow::CopySettingsToSelection(const ParameterMap& source) {
  GeneralFilter* general = GeneralFilter::Instance();
  IHostAdapter* host = WindowHost();
  if (!batchStrip || !host) return;

  // Taken before anything is stored: source may be the filter's own map.
  const ParameterMap copied = source;
  std::vector<int> selected;
  batchStrip->RefreshSelectedThumbnails(&selected);
  if (general) host->SetImageParameters(host->GetCurrentImageID(), general->CurrentParameters());
  for (int id : selected) {
    ParameterMap parameters = host->GetImageParameters(id);
    CopyParameterMap(copied, parameters);
    // Marked even when nothing differed: the user chose these settings.
    parameters.insert(Code::FUsC, true);
    host->SetImageParameters(id, parameters);
  }
}

void FilterWindow::PasteSettingsToSelection(const ParameterMap& source) {
  CopySettingsToSelection(source);
  GeneralFilter* general = GeneralFilter::Instance();
  IHostAdapter* host = WindowHost();
  if (general && host) general->ApplySetting(host->GetImageParameters(host->GetCurrentImageID()));
  CopyCurrentParametersToControls();
}

// ---- Opening, dropping, removing --------------------------------------------

void FilterWindow::showFileOpen() {
  QSettings settings;
  const QString startFolder =
      ReadTextSetting(settings, SharedSettings::kDefaultFileOpen, QDir::homePath());
  const QStringList chosen =
      PromptOpenFiles(this, tr("Open"), startFolder, tr("Images ") + kOpenFilterPatterns);
  if (chosen.isEmpty()) return;
  if (IHostAdapter* host = WindowHost()) host->AddFiles(chosen);
  WriteSetting(settings, SharedSettings::kDefaultFileOpen,
               QFileInfo(chosen.first()).absolutePath());
}

void FilterWindow::urlsDropped(QList<QUrl> urlList) {
  IHostAdapter* host = WindowHost();
  if (!IsStandalone(host)) return;

  const QStringList suffixes = SupportedSuffixes();
  QStringList filesToAdd;
  // Dropped files first, then the folders' contents, whatever the order.
  for (const QUrl& url : urlList) {
    const QString path = url.toLocalFile();
    if (path.isEmpty()) continue;
    const QFileInfo info(path);
    if (info.isFile() && suffixes.contains(info.suffix().toLower())) filesToAdd.append(path);
  }
  for (const QUrl& url : urlList) {
    const QString path = url.toLocalFile();
    if (!path.isEmpty() && QFileInfo(path).isDir()) AddImagesInFolder(filesToAdd, path);
  }
  if (!filesToAdd.isEmpty()) host->AddFiles(filesToAdd);
}

void FilterWindow::AddImagesInFolder(QStringList& filesToAdd, QString folder) {
  const QDir dir(folder);
  if (folder.isEmpty() || !dir.exists()) return;
  QStringList patterns;
  for (const QString& suffix : SupportedSuffixes()) patterns.append(QStringLiteral("*.") + suffix);
  // Plain visible files only, matched without regard to case, unsorted.
  const QFileInfoList found = dir.entryInfoList(patterns, QDir::Files, QDir::Unsorted);
  for (const QFileInfo& info : found) filesToAdd.append(info.absoluteFilePath());
}

void FilterWindow::removeSelected() {
  IHostAdapter* host = WindowHost();
  if (batchStrip && host) {
    const QList<int> ids = batchStrip->SelectedImageIDs();
    if (!ids.isEmpty()) {
      host->RemoveImages(ids);
      // The host's signal reached the strip already; this second pass
      // finds none of the ids and makes the first row current.
      batchStrip->filesRemoved(ids);
    }
  }
  UpdateOkCancelButtons();
}

void FilterWindow::createMenu() {
  if (IsStandalone(WindowHost())) MakeFileShortcuts(Qt::ApplicationShortcut);
}

void FilterWindow::MakeFileShortcuts(Qt::ShortcutContext context) {
  openShortcut = new QShortcut(QKeySequence(tr("Ctrl+O", "Open")), this);
  openShortcut->setContext(context);
  connect(openShortcut, &QShortcut::activated, this, &FilterWindow::showFileOpen);
  removeShortcut = new QShortcut(QKeySequence(tr("Ctrl+F4", "Remove")), this);
  removeShortcut->setContext(context);
  connect(removeShortcut, &QShortcut::activated, this, &FilterWindow::removeSelected);
}

void FilterWindow::showMenu(bool state) { menuBar()->setVisible(state); }

void FilterWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (IsStandalone(WindowHost()) && event->mimeData()->hasUrls()) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void FilterWindow::dragMoveEvent(QDragMoveEvent* event) {
  if (IsStandalone(WindowHost()) && event->mimeData()->hasUrls()) {
    event->acceptProposedAction();
  } else {
    event->ignore();
  }
}

void FilterWindow::dropEvent(QDropEvent* event) {
  if (!IsStandalone(WindowHost()) || !event->mimeData()->hasUrls()) return;
  event->acceptProposedAction();
  urlsDropped(event->mimeData()->urls());
}
