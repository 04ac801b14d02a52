// The world the saving and editing tests run in: the settings sandbox with
// the build tree's factory presets, the test clock, the scripted prompts and
// details dialog, an in-memory host whose image has a file path, and a
// catalogue attached to a recording scene.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "app/base/usage_maps.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "image/sample_picture.h"
#include "params/four_char_code.h"
#include "params/qt_printers.h"
#include "params/settings_keys.h"
#include "presets/preset_file.h"
#include "presets/recording_settings_scene.h"
#include "presets/scripted_setting_details.h"
#include "presets/store/settings_manager.h"
#include "services/scoped_ui_language.h"
#include "services/scripted_prompts.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"

class PresetSavingTest : public ::testing::Test {
 protected:
  static constexpr const char* kImagePath = "/photos/portrait.jpg";

  void SetUp() override {
    ASSERT_TRUE(sandbox_.IsValid());
    InMemoryHostAdapter::ImageOptions options;
    options.path = QString::fromLatin1(kImagePath);
    host_.AddImage(*MakeSamplePicture8(8, 8), options);
    userFolderSetting_ = ReadTextSetting(QSettings(), SharedSettings::kUserFolder);
    Start();
  }
  void TearDown() override { Stop(); }

  // Everything but the sandbox and the host made anew, the user folder
  // emptied and its setting put back: one table row after another.
  void SandboxReset() {
    Stop();
    QDir(userFolder_).removeRecursively();
    QSettings settings;
    WriteSetting(settings, SharedSettings::kUserFolder, userFolderSetting_);
    Start();
  }
  // The user folder setting names a place under a regular file.
  void BlockUserFolder() {
    QFile blocker(sandbox_.Folder() + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSettings settings;
    WriteSetting(settings, SharedSettings::kUserFolder, blocker.fileName() + "/user");
    ASSERT_TRUE(SettingsManager::UserPresetFolder().isEmpty());
  }

  GeneralFilter& General() { return *GeneralFilter::Instance(); }
  static int Counter(const char* name) { return UsageCounters().value(QString::fromLatin1(name)); }

  // A preset file with these texts over the factory default's parameters.
  static void WritePreset(const QString& path, const QString& category, const QString& name,
                          const QString& description, int medium = Code::FiOP) {
    ParameterMap params = NewParameterMap();
    ASSERT_TRUE(ReadPresetFile(SettingsManager::FactoryPresetFolder() +
                                   "/Default__Factory Default.f1s",
                               params));
    params.insert(Code::FiMO, medium);
    SettingsManager::StoreSettingDetails(params, name, category, description);
    ASSERT_TRUE(WritePresetFile(path, params, QStringLiteral("Daubery")));
  }
  // Written below the user preset folder and filed in the catalogue.
  QString AddUserPreset(const QString& relativePath, const QString& category, const QString& name,
                        const QString& description = QString(), bool recent = false) {
    WritePreset(userFolder_ + relativePath, category, name, description);
    return manager_->RegisterEntry(category, name, relativePath, description, true, recent,
                                  Code::FiOP);
  }
  static QByteArray Bytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }
  // The preset files below folder, relative to it, sorted.
  static QStringList PresetFiles(const QString& folder) {
    QStringList files;
    const QDir dir(folder);
    for (const QFileInfo& info :
         dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
      if (info.isDir() && !info.isSymLink()) {
        for (const QString& inner : PresetFiles(info.filePath()))
          files << info.fileName() + "/" + inner;
      } else if (info.fileName().endsWith(".f1s", Qt::CaseInsensitive)) {
        files << info.fileName();
      }
    }
    files.sort();
    return files;
  }
  // Texts of the message boxes shown, in order.
  QStringList MessageTexts() const {
    QStringList texts;
    for (const PromptRecord& call : prompts_->Calls())
      if (call.kind == PromptRecord::Kind::kMessage) texts << call.message.text;
    return texts;
  }
  // A folder where a file is expected: nothing can be written over it, and
  // removing it fails, even for root.
  static void MakeBlockingFolder(const QString& path) {
    ASSERT_TRUE(QDir().mkpath(path + "/inside"));
  }

  ScopedUILanguage language_{QStringLiteral("en-us")};
  SettingsSandbox sandbox_;
  TestClock clock_;
  InMemoryHostAdapter host_;
  QString userFolderSetting_;
  std::unique_ptr<ScriptedPrompts> prompts_;
  std::unique_ptr<ScriptedSettingDetails> details_;
  std::unique_ptr<RecordingSettingsScene> scene_;
  std::unique_ptr<SettingsManager> manager_;
  IGeneralFilter* general_ = nullptr;
  QString userFolder_;

 private:
  void Start() {
    // Each installs itself over the one before, so the old ones go first.
    prompts_ = std::make_unique<ScriptedPrompts>();
    details_ = std::make_unique<ScriptedSettingDetails>();
    scene_ = std::make_unique<RecordingSettingsScene>();
    manager_ = std::make_unique<SettingsManager>();
    general_ = CreateGeneralFilter(&host_, 0);
    ASSERT_NE(general_, nullptr);
    manager_->SetScene(scene_.get());
    scene_->ClearCalls();  // attaching fills the scene in load order
    userFolder_ = SettingsManager::UserPresetFolder();
    ASSERT_FALSE(userFolder_.isEmpty());
  }
  void Stop() {
    if (general_) DestroyGeneralFilter(general_);
    general_ = nullptr;
    manager_.reset();
    scene_.reset();
    details_.reset();
    prompts_.reset();
  }
};
