#include "params/settings_keys.h"

#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>

#include "params/qt_printers.h"

namespace {

namespace S = SharedSettings;

class SettingsKeysTest : public testing::Test {
 protected:
  QTemporaryDir dir;
  QSettings settings{dir.filePath(QStringLiteral("settings.ini")), QSettings::IniFormat};
};

TEST_F(SettingsKeysTest, PathsAndDefaults) {
  struct Case { SharedSetting setting; const char* path; QVariant value; };
  const Case cases[] = {
      {S::kFavorSpeedFactor, "Favor Speed Factor", 50},
      {S::kAllowNetworkConnection, "RSSFeed/Allow Network Connection", true},
      {S::kUserSettingsImported, "FilterDialog/User Settings Imported", false},
      {S::kCustomMatteColor, "FilterDialog/Custom Matte Color", QStringLiteral("RGB: 0 255 255 ")},
      {S::kPreviewCheckerboardColor1, "FilterDialog/Preview Checkerboard Color 1",
       QStringLiteral("RGB: 204 204 204 ")},
      {S::kPreviewCheckerboardColor2, "FilterDialog/Preview Checkerboard Color 2",
       QStringLiteral("RGB: 255 255 255 ")},
      {S::kPreviewMatte, "FilterDialog/Preview Matte", 0},
      {S::kUseProgressivePreview, "FilterDialog/Daubery/Use Progressive Preview", true},
      {S::kPreviewCheckerboardSize, "FilterDialog/Preview Checkerboard Size", 8},
      {S::kOutputOnNewLayer, "FilterDialog/Output On New Layer", 1},
      {S::kExportFolder, "FilterDialog/Daubery/Export Folder", QString()},
      {S::kDefaultFileOpen, "FilterDialog/Daubery/Default File Open", QVariant()},
      {S::kJpegCompressionLevel, "JPEG Compression Level", 80},
      {S::kUserFolder, "User Folder", QVariant()},
      {S::kEnableHighDpi, "FilterDialog/Enable High DPI", QVariant()},
      {S::kTooltipsEnabled, "FilterDialog/TooltipsEnabled", true},
      {S::kAnalyticsEnabled, "FilterDialog/AnalyticsEnabled", false},
      {S::kUnsavedWarningEnabled, "FilterDialog/UnavedWarningEnabled", true},
      {S::kForceSrgbDefaultColorSpace, "Force sRGB Default Color Space", false},
      {S::kNotificationTip, "NotificationDismiss/NotificationTip", false},
      {S::kNotificationWarning, "NotificationDismiss/NotificationWarning", false},
      {S::kNotificationCritical, "NotificationDismiss/NotificationCritical", false},
      {S::kNotificationUpdate, "NotificationDismiss/NotificationUpdate", false},
      {S::kNotificationNone, "NotificationDismiss/NotificationNone", false},
      {S::kFlickrApiKey, "FlickrApiKey", QString()},
      {S::kFlickrApiSecret, "FlickrApiSecret", QString()},
      {S::kFlickrGroupId, "FlickrGroupId", QString()},
      {S::kBatchWidgetHeight, "FilterDialog/BatchWidgetHeight", QVariant()},
      {S::kSettingsWidgetWidth, "FilterDialog/SettingsWidgetWidth", 400},
      {S::kPresetNumberColumns, "FilterDialog/PresetNumberColumns", 2},
      // Read below "FilterDialog/<filter name>".
      {S::kLastUsed, "last used", QString()},
      {S::kFeedbackMailAddress, "Feedback Mail Address",
       QStringLiteral("feedback@velquor.example")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.setting.Path(), QString::fromLatin1(c.path));
    EXPECT_EQ(c.setting.DefaultValue(), c.value);
    EXPECT_EQ(c.setting.DefaultValue().userType(), c.value.userType());
  }
  EXPECT_EQ(QString(SettingsKeys::kOutputIntensityName), QStringLiteral("Output Intensity"));
}

TEST_F(SettingsKeysTest, AnEmptyStoreReadsTheDefaults) {
  EXPECT_EQ(ReadIntSetting(settings, S::kFavorSpeedFactor), 50);
  EXPECT_EQ(ReadIntSetting(settings, S::kJpegCompressionLevel), 80);
  EXPECT_TRUE(ReadBoolSetting(settings, S::kUseProgressivePreview));
  EXPECT_EQ(ReadIntSetting(settings, S::kPreviewCheckerboardSize), 8);
  EXPECT_EQ(ReadTextSetting(settings, S::kPreviewCheckerboardColor1),
            QStringLiteral("RGB: 204 204 204 "));
  EXPECT_EQ(ReadTextSetting(settings, S::kPreviewCheckerboardColor2),
            QStringLiteral("RGB: 255 255 255 "));
  EXPECT_NE(ReadIntSetting(settings, S::kOutputOnNewLayer), 0);
  EXPECT_TRUE(ReadBoolSetting(settings, S::kTooltipsEnabled));
  EXPECT_TRUE(ReadBoolSetting(settings, S::kUnsavedWarningEnabled));
  EXPECT_FALSE(ReadBoolSetting(settings, S::kAnalyticsEnabled));
  // Without a fixed default the caller's fallback applies.
  EXPECT_EQ(ReadTextSetting(settings, S::kUserFolder, QStringLiteral("/home/u/.local/share")),
            QStringLiteral("/home/u/.local/share"));
  EXPECT_TRUE(settings.allKeys().isEmpty());  // reading wrote nothing
}

TEST_F(SettingsKeysTest, AbsentAndFalseDiffer) {
  EXPECT_FALSE(ContainsSetting(settings, S::kAnalyticsEnabled));
  WriteSetting(settings, S::kAnalyticsEnabled, false);
  EXPECT_TRUE(ContainsSetting(settings, S::kAnalyticsEnabled));
  EXPECT_FALSE(ReadBoolSetting(settings, S::kAnalyticsEnabled));
}

TEST_F(SettingsKeysTest, SubGroupKeysAreNotSeenOneLevelUp) {
  WriteSetting(settings, S::kUseProgressivePreview, false);
  WriteSetting(settings, S::kExportFolder, QStringLiteral("/tmp/presets"));

  const SharedSetting progressiveOneUp = SharedSetting::Bool(
      SettingsKeys::kFilterDialogGroup, {}, SettingsKeys::kUseProgressivePreview, true);
  const SharedSetting exportOneUp =
      SharedSetting::Text(SettingsKeys::kFilterDialogGroup, {}, SettingsKeys::kExportFolder);
  EXPECT_TRUE(ReadBoolSetting(settings, progressiveOneUp));
  EXPECT_TRUE(ReadTextSetting(settings, exportOneUp).isEmpty());

  // The group-by-group pattern finds them.
  settings.beginGroup(SettingsKeys::kFilterDialogGroup);
  settings.beginGroup(SettingsKeys::kFilterSubGroup);
  EXPECT_FALSE(settings.value(SettingsKeys::kUseProgressivePreview, true).toBool());
  EXPECT_EQ(settings.value(SettingsKeys::kExportFolder).toString(), QStringLiteral("/tmp/presets"));
  settings.endGroup();
  settings.endGroup();
}

TEST_F(SettingsKeysTest, WrongTypesReadAsZeroAndWritesKeepTheType) {
  struct Case { QVariant stored; int read; };
  const Case cases[] = {
      {QStringLiteral("fast"), 0}, {QStringLiteral("35"), 35}, {1e300, 2147483647}};
  for (const Case& c : cases) {
    settings.setValue(S::kFavorSpeedFactor.Path(), c.stored);
    EXPECT_EQ(ReadIntSetting(settings, S::kFavorSpeedFactor), c.read) << c.read;
  }

  WriteSetting(settings, S::kJpegCompressionLevel, QStringLiteral("95"));
  EXPECT_EQ(settings.value(S::kJpegCompressionLevel.Path()).userType(), int(QMetaType::Int));
  EXPECT_EQ(ReadIntSetting(settings, S::kJpegCompressionLevel), 95);
  WriteSetting(settings, S::kNotificationTip, 1);
  EXPECT_EQ(settings.value(S::kNotificationTip.Path()).userType(), int(QMetaType::Bool));
}

TEST_F(SettingsKeysTest, PhotoSharingIdentityComesFromConfigurationOnly) {
  EXPECT_TRUE(ProductConstants::FlickrApiKey(settings).isEmpty());
  EXPECT_TRUE(ProductConstants::FlickrApiSecret(settings).isEmpty());
  EXPECT_TRUE(ProductConstants::FlickrGroupId(settings).isEmpty());
  settings.setValue(QStringLiteral("FlickrApiKey"), QStringLiteral("k"));
  settings.setValue(QStringLiteral("FlickrApiSecret"), QStringLiteral("s"));
  EXPECT_EQ(ProductConstants::FlickrApiKey(settings), QStringLiteral("k"));
  EXPECT_EQ(ProductConstants::FlickrApiSecret(settings), QStringLiteral("s"));
}

TEST(ProductConstantsTest, Names) {
  struct Case { QString value; const char* expected; };
  const Case cases[] = {
      {ProductConstants::ProductName(), "Daubery"},
      {ProductConstants::ProductIdentifier(), "Daubery"},
      {ProductConstants::CompanyName(), "Velquor"},
      {ProductConstants::FullProductName(), "Daubery 4"},
      {ProductConstants::FactoryDefaultText(), "Factory Default"},  // no translator loaded
      {ProductConstants::DefaultText(), "Default"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.value, QString::fromLatin1(c.expected));
}

TEST(ProductConstantsTest, HelpPageIsTheHelpServerAndTheProductsPath) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  QSettings settings(folder.filePath("settings.ini"), QSettings::IniFormat);
  EXPECT_EQ(ProductConstants::HelpUrl(settings),
            QStringLiteral("https://help.velquor.example/docs/daubery4"));
  settings.setValue("Help Server", "http://127.0.0.1:8080");
  EXPECT_EQ(ProductConstants::HelpUrl(settings), QStringLiteral("http://127.0.0.1:8080/docs/daubery4"));
}

}  // namespace
