// OK, Cancel, save and close, by host kind.
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QPushButton>
#include <QSettings>
#include <QTimer>

#include "app/base/base_graphics_application.h"
#include "app/base/usage_maps.h"
#include "app/batch_progress_dialog.h"
#include "app/unsaved_changes.h"
#include "filter/filter.h"
#include "filter/general_filter.h"
#include "host/host_adapter.h"
#include "host/standalone/file_list_render.h"
#include "host/standalone/render_delegates.h"
#include "params/data_folders.h"
#include "params/four_char_code.h"
#include "params/settings_keys.h"
#include "ui/batch/multiple_thumbnails_widget.h"
#include "ui/batch/save_dialog_runner.h"
#include "ui/preview/thumbnail_widget.h"
#include "ui/services/clock.h"
#include "ui/services/prompt_service.h"
#include "ui/window/filter_window.h"
#include "ui/window/modal_dialog_runner.h"
#include "ui/window/preview_area.h"
#include "ui/window/window_dialogs.h"
#include "ui/window/window_thumbnails.h"

namespace {

constexpr int kCloseRetryMs = 5;
constexpr int kPromptButtonPixelSize = 14;

IHostAdapter* WindowHost() {
  GeneralFilter* filter = GeneralFilter::Instance();
  return filter ? filter->GetHostAdapter() : nullptr;
}

void ClearUnsavedMark(IHostAdapter& host, int imageId) {
  ParameterMap parameters = host.GetImageParameters(imageId);
  parameters.insert(Code::FUsC, false);
  host.SetImageParameters(imageId, parameters);
}

// True when the user chose "Discard Changes"; Escape and the close button
// keep the work.
bool UserDiscardsUnsavedChanges() {
  ChoiceRequest request;
  request.icon = QMessageBox::Warning;
  request.title = BaseGraphicsApplication::ProductName();
  request.text = FilterWindow::tr(
      "There are unsaved changes. Are you sure you want to exit? (You can turn off this warning in "
      "the Preferences panel.)");
  request.buttons = {{FilterWindow::tr("Continue Working"), QMessageBox::RejectRole},
                     {FilterWindow::tr("Discard Changes"), QMessageBox::AcceptRole}};
  request.buttonStyleSheet =
      FontSizeStyleSheet(QStringLiteral("QPushButton"), kPromptButtonPixelSize, QString());
  return PromptChoice(request) == 1;
}

}  // namespace

QString UserFolderUsageState(const QString& userFolder, const QString& defaultFolder) {
  if (userFolder == defaultFolder) return QStringLiteral("Default");
  if (userFolder.contains(QLatin1String("Dropbox"), Qt::CaseInsensitive))
    return QStringLiteral("Dropbox");
  if (userFolder.contains(QLatin1String("Google Drive"), Qt::CaseInsensitive))
    return QStringLiteral("Google Drive");
  return QStringLiteral("Changed");
}

void FilterWindow::OnEnterKey() {
  // Enter in the preset search field starts the search, not the save.
  QWidget* focus = QApplication::focusWidget();
  if (focus && focus->inherits("LineEditWithButton")) return;
  OnOk();
}

void FilterWindow::OnOk() {
  if (IsModalBusy()) return;
  IHostAdapter* host = WindowHost();
  if (!host) return;
  const bool standAlone = host->GetHostKind() == IHostAdapter::Standalone;

  // Stand-alone, only the images written count as saved: a cancelled dialog
  // or a failed write keeps the unsaved marks, and the close then warns.
  const QList<int> acceptedIds = standAlone ? SaveImagesToDisk(*host) : host->GetImageIDs();
  for (int id : acceptedIds) ClearUnsavedMark(*host, id);

  emit rerunFilterComingSoon();
  BeforeFinalRender();

  const int currentId = host->GetCurrentImageID();
  GeneralFilter* filter = GeneralFilter::Instance();
  if (filter && (!standAlone || acceptedIds.contains(currentId))) {
    filter->CurrentParameters().insert(Code::FUsC, false);
    host->SetImageParameters(currentId, filter->CurrentParameters());
  }
  SetWindowResult(0);
  if (!standAlone) close();
}

QList<int> FilterWindow::SaveImagesToDisk(IHostAdapter& host) {
  const QList<int> selected = batchStrip ? batchStrip->SelectedImageIDs() : QList<int>();
  SaveDialogOptions options;
  if (!CurrentSaveDialogRunner().Run(this, selected, options)) return {};

  StandAloneProgressAbort progress(host.HasMultipleImages());
  progress.show();
  const QString folder = options.saveToOriginalFolder ? QString() : options.saveFolder;
  RenderAndSaveToDiskDelegate delegate(&progress, folder, options.fileSuffix);
  Renderer renderer;
  // The selection as it is now: the dialog may have run a while.
  const QList<int> ids = options.allImages
                             ? host.GetImageIDs()
                             : (batchStrip ? batchStrip->SelectedImageIDs() : QList<int>());
  delegate.imageIds = ids;
  // Failures are listed by the delegate; what was written is all we need.
  renderer.RenderFileList(&delegate, ids);
  SaveWindowState(true);
  return delegate.writtenImageIds;
}

void FilterWindow::OnCancel() {
  if (IsModalBusy()) return;
  emit rerunFilterComingSoon();
  reject();
}

void FilterWindow::reject() {
  SetWindowResult(1);
  close();
}

void FilterWindow::Save() {
  emit SaveCurrentSettings();
  GeneralFilter* filter = GeneralFilter::Instance();
  if (filter) {
    ParameterMap& current = filter->CurrentParameters();
    current.insert(Code::SEmo, false);
    if (std::shared_ptr<Filter> effect = filter->GetFilter())
      effect->OnSettingModifiedChanged(false, current.value(Code::FiMO, 0).toInt());
  }
  UpdateWindowTitle();
}

void FilterWindow::OnToFlickrClicked(bool) {
  IHostAdapter* host = WindowHost();
  if (!host) return;
  // The plug-in uploads every image it was given, the program the selection.
  const QList<int> ids = host->GetHostKind() == IHostAdapter::Plugin
                             ? host->GetImageIDs()
                             : (batchStrip ? batchStrip->SelectedImageIDs() : QList<int>());
  std::unique_ptr<QDialog> dialog(Dialogs().CreateUploadDialog(QApplication::activeWindow(), ids));
  if (dialog) CurrentModalDialogRunner().Run(*dialog);
}

bool FilterWindow::AnyRendererBusy() {
  if (Thumbnails().IsBusy()) return true;
  if (previewArea && previewArea->AnyTileBusy()) return true;
  if (navigator && navigator->IsRendering()) return true;
  return batchStrip && batchStrip->IsRenderingThumbnail();
}

void FilterWindow::UpdateOkCancelButtons() {
  IHostAdapter* host = WindowHost();
  if (!host) return;
  const int kind = host->GetHostKind();
  QString okText;
  QString okTip;
  QString cancelTip;
  if (kind == IHostAdapter::Standalone || kind == IHostAdapter::External) {
    okText = kind == IHostAdapter::External ? tr("Apply") : tr("Save");
    if (kind == IHostAdapter::Standalone)
      okTip = tr("Save changes");
    else if (host->GetImageCount() < 2)
      okTip = tr("Apply the filter with the current setting");
    else
      okTip = tr("Finish the batch session. The current setting will be applied to any unmodified "
                 "images in the batch list.");
    cancelTip = tr("Cancels the filter and closes the preview window.  All previous work will be lost.");
  } else {
    okText = tr("Apply");
    okTip = tr("Applies the filter with the current setting");
    cancelTip = tr("Cancels the filter and closes the preview window");
  }
  if (okButton) {
    okButton->setText(okText);
    okButton->setToolTip(okTip);
    if (kind == IHostAdapter::Standalone) okButton->setEnabled(!host->GetImageIDs().isEmpty());
  }
  if (cancelButton) cancelButton->setToolTip(cancelTip);
}

void FilterWindow::KeepPreviewRunning() {
  if (!redrawTimer->isActive()) redrawTimer->start();
}

void FilterWindow::closeEvent(QCloseEvent* event) {
  if (closeAccepted) {
    event->accept();
    return;
  }
  // A close event arrives accepted: left so, the window would hide without
  // mainWindowClosed and without saving its state.
  if (IsModalBusy()) {
    event->ignore();
    KeepPreviewRunning();
    return;
  }
  emit rerunFilterComingSoon();
  Thumbnails().StopAll();
  if (AnyRendererBusy()) {
    Thumbnails().StopAll();
    if (previewArea) previewArea->AbortRendering();
    if (navigator) navigator->IncomingPreviewRendering();
    if (batchStrip) batchStrip->CancelThumbnailRendering();
    redrawTimer->stop();
    // Closing never waits on a worker: it asks again shortly.
    if (!closeRetryPending) {
      closeRetryPending = true;
      CurrentClock().SingleShot(kCloseRetryMs, this, [this] {
        closeRetryPending = false;
        close();
      });
    }
    event->ignore();
    return;
  }

  const bool warn = ReadBoolSetting(QSettings(), SharedSettings::kUnsavedWarningEnabled, true);
  if (warn && HasUnsavedChanges(GeneralFilter::Instance()) && !UserDiscardsUnsavedChanges()) {
    Thumbnails().Resume();
    if (batchStrip) batchStrip->SetRenderingCancelled(false);
    // The redraw clock may have been stopped while renderers were busy.
    KeepPreviewRunning();
    event->ignore();
    return;
  }

  closeAccepted = true;
  redrawTimer->stop();
  IHostAdapter* host = WindowHost();
  const bool standAlone = host && host->GetHostKind() == IHostAdapter::Standalone;
  // A stand-alone OK saved the full state when it wrote the images; the
  // settings changed since then were never accepted.
  SaveWindowState(WindowResult() == 0 && !standAlone);
  emit mainWindowClosed();
  UsageCounters()[QStringLiteral("UndoStackSize")] = undoSteps.size();
  UsageUIState()[QStringLiteral("UserFolder")] =
      UserFolderUsageState(BaseGraphicsApplication::UserFolder(), UserAppDataFolder());
  event->accept();
  // Stand-alone results were written by OK; the outcome is always Cancel.
  if (standAlone) reject();
}

void FilterWindow::showFileSave() {
  // Saving goes through OK; the name chosen here is not used.
  PromptSaveFile(nullptr, tr("Save As"), QString(),
                 tr("Images ") + QLatin1String("(*.jpg *.jpeg *.png *.tif)"));
}
