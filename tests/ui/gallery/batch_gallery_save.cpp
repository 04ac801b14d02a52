// The save-to-folder dialog's gallery views: "save" over five pictures,
// three of them selected; "save-overwrite" after Save found files it would
// replace, among them a picture of the batch itself. Settings and files live
// in a sandbox the dialog owns, so looking never touches the user's own.
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include "host/in_memory_host_adapter.h"
#include "params/settings_keys.h"
#include "services/settings_sandbox.h"
#include "ui/batch/save_dialog.h"
#include "ui/gallery/batch_gallery.h"

namespace {

// Lives as long as the dialog.
class SaveGalleryFiles : public QObject {
 public:
  SettingsSandbox sandbox;
  QTemporaryDir files;

  // Creates an empty file named name in the photo folder.
  QString Photo(const QString& name) {
    QDir().mkpath(files.filePath(QStringLiteral("photos")));
    const QString path = files.filePath(QStringLiteral("photos/") + name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) qWarning("cannot create %s", qPrintable(path));
    return path;
  }
};

void AddPhoto(InMemoryHostAdapter& host, const QString& path) {
  const Image<unsigned char> pixels(PixelFormat::RGB(), Rect(0, 0, 2, 2));
  InMemoryImageOptions options;
  options.path = path;
  host.AddImage(pixels, options);
}

void StoreChoice(const QLatin1String& key, const QVariant& value) {
  QSettings settings;
  settings.beginGroup(SettingsKeys::kFilterDialogGroup);
  settings.beginGroup(SettingsKeys::kFilterSubGroup);
  settings.setValue(key, value);
}

}  // namespace

QWidget* SaveGalleryView(BatchGalleryContext& context, bool overwrite) {
  auto* fixture = new SaveGalleryFiles;
  SaveDialog* dialog = nullptr;
  if (!overwrite) {
    const char* names[] = {"harbour.jpg", "market.tif", "bridge.JPG", "garden.tif", "tower.jpg"};
    for (const char* name : names) AddPhoto(*context.host, fixture->Photo(QLatin1String(name)));
    StoreChoice(SettingsKeys::kProcessSelection, true);
    dialog = new SaveDialog(nullptr, {0, 2, 4});
  } else {
    // A folder holding an earlier painting beside its photograph, and the
    // user opened that painting too.
    fixture->Photo(QStringLiteral("harbour-Daubery.jpg"));
    const char* names[] = {"harbour.jpg", "market.jpg", "market-Daubery.jpg", "bridge.tif"};
    for (const char* name : names) AddPhoto(*context.host, fixture->Photo(QLatin1String(name)));
    StoreChoice(SettingsKeys::kSaveToOriginalFolder, true);
    dialog = new SaveDialog(nullptr, context.host->GetImageIDs());
    dialog->findChild<QPushButton*>(QStringLiteral("mainOKButton"))->click();
  }
  fixture->setParent(dialog);
  return dialog;
}
