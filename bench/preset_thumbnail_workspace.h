// What the thumbnail benchmarks render from, made once per program: a photo
// with its pyramid, the filter, the factory presets and seeded user copies
// of them, and a main window whose preview is done.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QStringList>
#include <memory>

#include "app/base/application_main_window_info.h"
#include "app/base/filter_window_interface.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "image/sample_picture.h"
#include "params/data_folders.h"
#include "params/four_char_code.h"
#include "presets/preset_file.h"
#include "services/settings_sandbox.h"
#include "ui/preview/preset_source.h"
#include "ui/preview/thumbnail_factory.h"

class BenchWindow : public IFilterWindow {
 public:
  void PrepareFilterWindow() override {}
  void showFileOpen() override {}
};

struct PresetThumbnailWorkspace {
  static constexpr int kFactoryPresets = 31;

  // Declared first, so it is destroyed last, after the members that follow it; the user copies are
  // written below its folder.
  SettingsSandbox sandbox;
  InMemoryHostAdapter host;
  IGeneralFilter* general = nullptr;
  std::unique_ptr<FolderPresetSource> presets;
  // The factory presets' keys, then the user copies' up to presetCount.
  QStringList keys;
  std::shared_ptr<BenchWindow> window = std::make_shared<BenchWindow>();
  // The lambda holds this workspace's address, so the object has to stay where it was built.
  ApplicationMainWindowInfo windowInfo{[this] { return std::shared_ptr<IFilterWindow>(window); }};
  QString error;

  PresetThumbnailWorkspace(int width, int height, int presetCount) {
    SetCurrentMainWindowInfo(&windowInfo);
    window->SetPreviewDone(true);
    host.AddImage(*MakeSamplePicture8(width, height));
    bool pyramidDone = false;
    // Connected before BuildPyramid, so a signal sent during that call is not missed.
    QObject::connect(&host, &IHostAdapter::ImagePyramidDone, [&pyramidDone] { pyramidDone = true; });
    host.BuildPyramid();
    QElapsedTimer bound;
    bound.start();
    while (!pyramidDone && bound.elapsed() < 120000)
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    general = CreateGeneralFilter(&host, 0);
    GeneralFilter::Instance()->GetFilter()->InitParameterMap(GeneralFilter::Instance()->CurrentParameters());

    const QString factoryFolder = FactoryDataFolder() + QStringLiteral("/Daubery");
    const QString userFolder = sandbox.Folder() + QStringLiteral("/UserPresets");
    QDir().mkpath(userFolder);
    QStringList factoryFiles;
    QDirIterator it(factoryFolder, {QStringLiteral("*.f1s")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) factoryFiles.append(QDir(factoryFolder).relativeFilePath(it.next()));
    // Directory iteration has no fixed order; sorting ties each copy number to the same template
    // and seed on every run.
    factoryFiles.sort();
    // The exact count also keeps the modulo index below within the list.
    if (factoryFiles.size() != kFactoryPresets) {
      error = QStringLiteral("expected %1 factory presets in %2, found %3")
                  .arg(kFactoryPresets)
                  .arg(factoryFolder)
                  .arg(factoryFiles.size());
      return;
    }
    for (const QString& file : factoryFiles) keys.append(QStringLiteral(">/") + file);
    // Each copy renders its own picture: a seed of its own.
    for (int i = 0; keys.size() < presetCount; ++i) {
      ParameterMap preset = NewParameterMap();
      if (!ReadPresetFile(factoryFolder + QLatin1Char('/') + factoryFiles[i % kFactoryPresets], preset)) {
        error = QStringLiteral("cannot read ") + factoryFiles[i % kFactoryPresets];
        return;
      }
      // With presetCount 100 there are 69 copies; copies 0 and 31 share the first template but get
      // seeds 1000 and 1527. A presetCount of 31 or less makes no copies and still keeps all 31
      // factory keys.
      preset.insert(Code::RndS, 1000 + 17 * i);
      const QString name = QStringLiteral("copy%1.f1s").arg(i);
      if (!WritePresetFile(userFolder + QLatin1Char('/') + name, preset, DefaultPresetFilterName())) {
        error = QStringLiteral("cannot write ") + name;
        return;
      }
      keys.append(QStringLiteral("</") + name);
    }
    presets = std::make_unique<FolderPresetSource>(factoryFolder, userFolder);
  }

  ~PresetThumbnailWorkspace() {
    ThumbnailFactory::Destroy();
    DestroyGeneralFilter(general);
    SetCurrentMainWindowInfo(nullptr);
  }
};
