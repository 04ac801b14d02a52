// The upload dialog as the render delegate of its batch: every rendered image
// goes into its own sub-folder of the private temporary folder and joins the
// upload queue; one upload runs while the next image renders.
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "host/host_adapter.h"
#include "image/kw_result.h"
#include "params/settings_keys.h"
#include "ui/share/to_flickr_dialog.h"
#include "ui/share/to_flickr_steps.h"

namespace {

bool IsFileHost(int kind) {
  return kind == IHostAdapter::Standalone || kind == IHostAdapter::External;
}

// The code LoadSourceImage hands FinishImage for a source that did not load:
// the render routine never finishes such an image, yet its steps must count.
constexpr int kSourceNotLoaded = std::numeric_limits<int>::min();

}  // namespace

bool ToFlickrDialog::IsAborted() { return cancelled; }

bool ToFlickrDialog::BeginBatch(const QStringList& files) {
  renderedCount = 0;
  uploadedCount = 0;
  skippedCount = 0;
  outputFolderCounter = 0;
  progressLabel->show();
  progressBar->show();
  progressBar->reset();
  progressBar->setMaximum(200 * files.size());
  progressBar->setMinimum(0);
  progressBar->setFormat(tr("Uploading : %p%"));
  return RenderAndSaveToDiskDelegate::BeginBatch(files);
}

void ToFlickrDialog::BeginImage(int index, const QString& path, const ParameterMap& params) {
  RenderAndSaveToDiskDelegate::BeginImage(index, path, params);
  productTag = QStringLiteral("\"%1\"").arg(ProductConstants::ProductName());
}

std::shared_ptr<KWImageBuffer> ToFlickrDialog::LoadSourceImage(QString& errors, PixelFormat& format,
                                                               Rect& filterRect, Rect& imageBounds,
                                                               Rect& maskBounds) {
  IHostAdapter* host = Host();
  std::shared_ptr<KWImageBuffer> source;
  if (!host || IsFileHost(host->GetHostKind())) {
    source = RenderAndSaveToDiskDelegate::LoadSourceImage(errors, format, filterRect, imageBounds,
                                                          maskBounds);
  } else {
    const QString name = sourcePath.isEmpty() ? host->GetImageTitle() : sourcePath;
    format = host->GetPixelFormat(nullptr);
    filterRect = host->GetFilterRect();
    imageBounds = host->GetImageBounds();
    maskBounds = host->GetMaskBounds();
    try {
      source = std::make_shared<KWImageBuffer>(filterRect, host->GetBytesPerChannel(),
                                               format.totalChannels);
      // A short read must not upload whatever the allocator left there.
      std::memset(source->pixels, 0,
                  size_t(std::max(0, filterRect.Height())) * size_t(source->rowBytes));
      if (host->ReadInputPixels(*source) != KWResult::kDone) {
        errors += tr("Unable to load '%1'.\n").arg(name);
        source.reset();
      }
    } catch (const std::bad_alloc&) {
      errors += tr("Unable to load '%1': Ran out of memory.\n").arg(name);
      source.reset();
    }
  }
  if (!source) FinishImage(nullptr, kSourceNotLoaded, errors);
  return source;
}

int ToFlickrDialog::GetMaximumOutputSize() {
  return MaximumOutputSizeFor(sizeCombo->currentIndex(), sizeCombo->currentData());
}

void ToFlickrDialog::FinishImage(const std::shared_ptr<KWImageBuffer>& result, int resultCode,
                                 QString& errors) {
  bool saved = false;
  if (resultCode != kSourceNotLoaded) {
    // The base names its own failures; only a file that is there is queued,
    // never the previous image's.
    const int errorsBefore = errors.size();
    outputPath.clear();
    RenderAndSaveToDiskDelegate::FinishImage(result, resultCode, errors);
    saved = resultCode == KWResult::kDone && errors.size() == errorsBefore &&
            !outputPath.isEmpty() && QFileInfo(outputPath).isFile();
  }
  ++renderedCount;
  if (!saved) {
    // Nothing to upload: its upload step counts as done, so the bar still
    // reaches its end and the batch finishes.
    ++skippedCount;
    SetUploadStepProgress(0);
    // The last step of the batch: with no upload left to answer, what
    // follows the last upload reply follows here.
    if (cancelled || renderedCount + uploadedCount + skippedCount != 2 * imageCount) return;
    if (photosetPending.isEmpty() && groupPending.isEmpty()) {
      ShowAllDone();
    } else {
      progressBar->setFormat(tr("Organizing %p%"));
      progressBar->setRange(0, photosetPending.size() + groupPending.size());
      progressBar->setValue(0);
      AddToPhotoset(QString());
      AddToOurGroup();
    }
    return;
  }
  auto photo = std::make_unique<QtfPhotoFile>();
  photo->path = outputPath;
  QString tags = tagEdit->text();
  if (autoTagCheck->isChecked()) tags += QLatin1Char(' ') + productTag;
  const auto flag = [](const QCheckBox* box) {
    return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
  };
  photo->args = {{QStringLiteral("tags"), tags},
                 {QStringLiteral("is_public"), flag(publicCheck)},
                 {QStringLiteral("is_family"), flag(familyCheck)},
                 {QStringLiteral("is_friend"), flag(friendsCheck)}};
  uploadQueue.push_back(std::move(photo));
  StartNextUpload();
  SetUploadStepProgress(0);
}

void ToFlickrDialog::EndBatch(const QString& errors) {
  RenderAndSaveToDiskDelegate::EndBatch(errors);
}

QString ToFlickrDialog::MakeOutputFilePath(const QString& path) {
  // Never beside the source: without the private folder nothing is written.
  const QString root = TemporaryFolder();
  if (root.isEmpty()) return QString();
  IHostAdapter* host = Host();
  const int kind = host ? host->GetHostKind() : IHostAdapter::Standalone;
  const QString file = UploadImageFilePath(root, outputFolderCounter++, path, kind);
  if (!QDir().mkpath(QFileInfo(file).absolutePath())) return QString();
  return file;
}

void ToFlickrDialog::StartNextUpload() {
  if (cancelled || uploadQueue.empty() || uploadRequest != 0) return;
  const std::unique_ptr<QtfPhotoFile> next = std::move(uploadQueue.front());
  uploadQueue.pop_front();
  currentUploadPath = next->path;
  const QtfPhotoFile photo{next->path, QString(), next->args};
  uploadRequest = flickr->upload(photo, {{QStringLiteral("photoid"), QString()}}, nullptr);
}

void ToFlickrDialog::SetUploadStepProgress(double fraction) {
  progressBar->setValue(UploadBarValue(renderedCount, uploadedCount + skippedCount, fraction));
}

bool ToFlickrDialog::IsInsideTemporaryFolder(const QString& path) const {
  return IsInsideTempRoot(TemporaryFolder(), path);
}

void ToFlickrDialog::RemoveRenderedFile(const QString& path) {
  if (!IsInsideTemporaryFolder(path)) return;
  QFile::remove(path);
  const QString folder = QFileInfo(path).absolutePath();
  if (IsInsideTemporaryFolder(folder)) QDir().rmdir(folder);
}
