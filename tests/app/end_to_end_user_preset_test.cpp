// A preset the catalogue saves is one the program paints with by name: the
// file SaveCurrent writes in the user's folder is found and read by the
// command line as a user preset.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "app/end_to_end_support.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "image/sample_picture.h"
#include "params/settings_keys.h"
#include "presets/scripted_setting_details.h"
#include "presets/store/settings_manager.h"
#include "services/scripted_prompts.h"
#include "services/settings_sandbox.h"

namespace end_to_end {
namespace {

TEST(SavedUserPresetTest, PaintsFromTheCommandLineLikeThePresetItWasSavedFrom) {
  ProgramSandbox program;
  QTemporaryDir photos;
  ASSERT_TRUE(program.IsValid() && photos.isValid());
  {
    // This process saves into the folder the program will read.
    SettingsSandbox settings;
    QSettings store;
    WriteSetting(store, SharedSettings::kUserFolder, program.Home() + QStringLiteral("/data"));
    ScriptedPrompts prompts;
    ScriptedSettingDetails details;
    InMemoryHostAdapter host;
    host.AddImage(*MakeSamplePicture8(8, 8));
    IGeneralFilter* general = CreateGeneralFilter(&host, 0);
    ASSERT_NE(general, nullptr);
    ASSERT_EQ(GeneralFilter::Instance()->LoadSettingByName(true, QStringLiteral("Ink"),
                                                           QStringLiteral("Fine Pen")),
              KWResult::kDone);
    {
      SettingsManager catalogue(SettingsManager::Start::kEmpty);
      details.AcceptNew(QStringLiteral("Soft Look"), QStringLiteral("Mine"), QString());
      catalogue.SaveCurrent();
      const QString key = catalogue.FindSetting(QStringLiteral("Mine"), QStringLiteral("Soft Look"), true);
      ASSERT_FALSE(key.isEmpty()) << "nothing was saved";
      EXPECT_TRUE(catalogue.SettingFilePath(key).startsWith(program.UserPresetFolder()))
          << catalogue.SettingFilePath(key).toStdString();
    }
    DestroyGeneralFilter(general);
  }

  ASSERT_TRUE(CopySampleJpeg(photos.filePath("factory.jpg")));
  ASSERT_TRUE(CopySampleJpeg(photos.filePath("user.jpg")));
  const ProgramRun byFactory =
      program.Run({"-no-ui", "-s:factory|Ink|Fine Pen", photos.filePath("factory.jpg")});
  ASSERT_EQ(byFactory.exitCode, 0) << byFactory.Describe();
  const ProgramRun byUser = program.Run({"-no-ui", "-s:user|Mine|Soft Look", photos.filePath("user.jpg")});
  ASSERT_EQ(byUser.exitCode, 0) << byUser.Describe();
  const auto fromFactory = LoadPixels(photos.filePath("factory.jpg"));
  const auto fromUser = LoadPixels(photos.filePath("user.jpg"));
  ASSERT_TRUE(fromFactory && fromUser);
  EXPECT_TRUE(SamePixels(*fromFactory, *fromUser));
}

}  // namespace
}  // namespace end_to_end
