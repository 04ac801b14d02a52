// Shared settings: key and group names, their defaults, and the product
// constants.
//
// Every part of the program names a shared preference through these
// constants. They are constexpr Latin-1 texts, so they are usable from any
// thread and even from other static initialisers. Reads follow one rule:
// an absent key yields the default below, a present value that does not
// convert yields the conversion's zero value (0, false, empty text).
#pragma once

#include <QLatin1String>
#include <QMetaType>
#include <QString>
#include <QVariant>

class QSettings;

template <int N>
constexpr QLatin1String Latin1Literal(const char (&text)[N]) {
  return QLatin1String(text, N - 1);
}

namespace SettingsKeys {

// Groups.
constexpr QLatin1String kFilterDialogGroup = Latin1Literal("FilterDialog");
constexpr QLatin1String kRSSFeedGroup = Latin1Literal("RSSFeed");
constexpr QLatin1String kNotificationDismissGroup = Latin1Literal("NotificationDismiss");
// The colours last picked in any colour control, most recent first.
constexpr QLatin1String kColorHistoryGroup = Latin1Literal("ColorHistory");
// The painting filter's own sub-group of "FilterDialog" (its Filter::GetName).
constexpr QLatin1String kFilterSubGroup = Latin1Literal("Daubery");

// Keys.
constexpr QLatin1String kFavorSpeedFactor = Latin1Literal("Favor Speed Factor");
constexpr QLatin1String kAllowNetworkConnection = Latin1Literal("Allow Network Connection");
constexpr QLatin1String kUserSettingsImported = Latin1Literal("User Settings Imported");
constexpr QLatin1String kCustomMatteColor = Latin1Literal("Custom Matte Color");
constexpr QLatin1String kPreviewCheckerboardColor1 = Latin1Literal("Preview Checkerboard Color 1");
constexpr QLatin1String kPreviewCheckerboardColor2 = Latin1Literal("Preview Checkerboard Color 2");
constexpr QLatin1String kPreviewMatte = Latin1Literal("Preview Matte");
constexpr QLatin1String kUseProgressivePreview = Latin1Literal("Use Progressive Preview");
constexpr QLatin1String kPreviewCheckerboardSize = Latin1Literal("Preview Checkerboard Size");
constexpr QLatin1String kOutputOnNewLayer = Latin1Literal("Output On New Layer");
constexpr QLatin1String kExportFolder = Latin1Literal("Export Folder");
constexpr QLatin1String kDefaultFileOpen = Latin1Literal("Default File Open");
constexpr QLatin1String kJpegCompressionLevel = Latin1Literal("JPEG Compression Level");
constexpr QLatin1String kUserFolder = Latin1Literal("User Folder");
constexpr QLatin1String kEnableHighDpi = Latin1Literal("Enable High DPI");
constexpr QLatin1String kTooltipsEnabled = Latin1Literal("TooltipsEnabled");
constexpr QLatin1String kAnalyticsEnabled = Latin1Literal("AnalyticsEnabled");
// The key text is misspelt in every installed settings store; keep it.
constexpr QLatin1String kUnsavedWarningEnabled = Latin1Literal("UnavedWarningEnabled");
constexpr QLatin1String kForceSrgbDefaultColorSpace =
    Latin1Literal("Force sRGB Default Color Space");
constexpr QLatin1String kNotificationTip = Latin1Literal("NotificationTip");
constexpr QLatin1String kNotificationWarning = Latin1Literal("NotificationWarning");
constexpr QLatin1String kNotificationCritical = Latin1Literal("NotificationCritical");
constexpr QLatin1String kNotificationUpdate = Latin1Literal("NotificationUpdate");
constexpr QLatin1String kNotificationNone = Latin1Literal("NotificationNone");
// Photo-sharing client identity: supplied by configuration, never built in,
// never logged or shown.
constexpr QLatin1String kFlickrApiKey = Latin1Literal("FlickrApiKey");
constexpr QLatin1String kFlickrApiSecret = Latin1Literal("FlickrApiSecret");
constexpr QLatin1String kFlickrGroupId = Latin1Literal("FlickrGroupId");
// The photo service's addresses; the defaults are placeholders that an
// installation's system settings replace.
constexpr QLatin1String kFlickrAuthUrl = Latin1Literal("FlickrAuthUrl");
constexpr QLatin1String kFlickrRestUrl = Latin1Literal("FlickrRestUrl");
constexpr QLatin1String kFlickrUploadUrl = Latin1Literal("FlickrUploadUrl");
constexpr QLatin1String kFlickrUploadHost = Latin1Literal("FlickrUploadHost");
constexpr QLatin1String kFlickrWebUrl = Latin1Literal("FlickrWebUrl");
// The colour dialog's dominant component, a code 0..5.
constexpr QLatin1String kColorPickerComponentId = Latin1Literal("Color Picker Component Id");
// An auto-hiding pane's mode, true while docked; %1 is the pane's object
// name, in group "FilterDialog". Default true.
constexpr QLatin1String kPaneAutoHide = Latin1Literal("PaneAutoHide-%1");

// The save-to-folder dialog's choices.
constexpr QLatin1String kProcessSelection = Latin1Literal("Process Selection");
constexpr QLatin1String kSaveToOriginalFolder = Latin1Literal("Save To Original Folder");
constexpr QLatin1String kSaveFolder = Latin1Literal("Save Folder");
constexpr QLatin1String kSaveFileSuffix = Latin1Literal("Save File Suffix");

// The batch strip's preferred height, pixels.
constexpr QLatin1String kBatchWidgetHeight = Latin1Literal("BatchWidgetHeight");
// The preset browser's width, pixels, and its thumbnails per row (2 or 3).
constexpr QLatin1String kSettingsWidgetWidth = Latin1Literal("SettingsWidgetWidth");
constexpr QLatin1String kPresetNumberColumns = Latin1Literal("PresetNumberColumns");

// The filter's parameters when its window last closed, as preset text; in
// the group "FilterDialog/<Filter::GetName>".
constexpr QLatin1String kLastUsed = Latin1Literal("last used");
// Where the beta-feedback mail link points.
constexpr QLatin1String kFeedbackMailAddress = Latin1Literal("Feedback Mail Address");
// The online help's scheme and host; the page path is the program's.
constexpr QLatin1String kHelpServer = Latin1Literal("Help Server");

// The filter window's state. In "FilterDialog": the medium of the last
// accepted run (written, never read back), the desktop's screens when the
// window last closed and Qt's geometry block of the window. In
// "FilterDialog/<Filter::GetName>": the parameter pane's tab and the split
// view.
constexpr QLatin1String kLastMode = Latin1Literal("Last Mode");
constexpr QLatin1String kScreens = Latin1Literal("screens");
constexpr QLatin1String kGeometry = Latin1Literal("geometry");
constexpr QLatin1String kLastTab = Latin1Literal("last tab");
constexpr QLatin1String kSplitMode = Latin1Literal("split mode");

// The effect window: the canvas switched off for every setting, in
// "FilterDialog/<Filter::GetName>"; the masking panel's automatic opening,
// in "FilterDialog" (written, never read back).
constexpr QLatin1String kDisableCanvas = Latin1Literal("Disable Canvas");
constexpr QLatin1String kActivateLayerTab = Latin1Literal("ActivateLayerTab");

// The colour behind and around the preview's picture, "#rrggbb".
constexpr QLatin1String kPreviewBackground = Latin1Literal("PreviewBackground");

// The mask brush's Size, Feather and Amount, integers in group
// "FilterDialog"; %1 is the brush control's key as a decimal number.
constexpr QLatin1String kBrushControl = Latin1Literal("Brush Control (%1)");

// Not a settings key: the display name of the output-intensity parameter.
constexpr QLatin1String kOutputIntensityName = Latin1Literal("Output Intensity");

}  // namespace SettingsKeys

// Where one shared setting lives, its type and what an absent key reads as.
struct SharedSetting {
  QLatin1String group;        // empty: top level
  QLatin1String subGroup;     // empty: directly in group
  QLatin1String key;
  int type;                   // QMetaType::Int, Bool or QString
  int intDefault;             // Int and Bool settings
  QLatin1String textDefault;  // QString settings
  bool hasDefault;            // false: the caller supplies one

  static constexpr SharedSetting Int(QLatin1String group, QLatin1String subGroup,
                                     QLatin1String key, int value) {
    return {group, subGroup, key, QMetaType::Int, value, QLatin1String(), true};
  }
  static constexpr SharedSetting Bool(QLatin1String group, QLatin1String subGroup,
                                      QLatin1String key, bool value) {
    return {group, subGroup, key, QMetaType::Bool, value ? 1 : 0, QLatin1String(), true};
  }
  static constexpr SharedSetting Text(QLatin1String group, QLatin1String subGroup,
                                      QLatin1String key, QLatin1String value = QLatin1String()) {
    return {group, subGroup, key, QMetaType::QString, 0, value, true};
  }
  static constexpr SharedSetting WithoutDefault(QLatin1String group, QLatin1String subGroup,
                                                QLatin1String key, int type) {
    return {group, subGroup, key, type, 0, QLatin1String(), false};
  }

  // "group/subGroup/key", the path QSettings reads after beginGroup.
  QString Path() const;
  // Invalid when the setting has no fixed default.
  QVariant DefaultValue() const;
};

namespace SharedSettings {

namespace K = SettingsKeys;
constexpr QLatin1String kTop;
constexpr QLatin1String kDialog = K::kFilterDialogGroup;
constexpr QLatin1String kDismiss = K::kNotificationDismissGroup;
constexpr QLatin1String kOwn = K::kFilterSubGroup;
using S = SharedSetting;

constexpr S kFavorSpeedFactor = S::Int(kTop, kTop, K::kFavorSpeedFactor, 50);
constexpr S kAllowNetworkConnection =
    S::Bool(K::kRSSFeedGroup, kTop, K::kAllowNetworkConnection, true);
constexpr S kUserSettingsImported = S::Bool(kDialog, kTop, K::kUserSettingsImported, false);
constexpr S kCustomMatteColor =
    S::Text(kDialog, kTop, K::kCustomMatteColor, Latin1Literal("RGB: 0 255 255 "));
constexpr S kPreviewCheckerboardColor1 =
    S::Text(kDialog, kTop, K::kPreviewCheckerboardColor1, Latin1Literal("RGB: 204 204 204 "));
constexpr S kPreviewCheckerboardColor2 =
    S::Text(kDialog, kTop, K::kPreviewCheckerboardColor2, Latin1Literal("RGB: 255 255 255 "));
constexpr S kPreviewMatte = S::Int(kDialog, kTop, K::kPreviewMatte, 0);
constexpr S kUseProgressivePreview = S::Bool(kDialog, kOwn, K::kUseProgressivePreview, true);
constexpr S kPreviewCheckerboardSize = S::Int(kDialog, kTop, K::kPreviewCheckerboardSize, 8);
constexpr S kOutputOnNewLayer = S::Int(kDialog, kTop, K::kOutputOnNewLayer, 1);
constexpr S kExportFolder = S::Text(kDialog, kOwn, K::kExportFolder);
// Where the open dialog starts; defaults to the home folder, known only at
// run time.
constexpr S kDefaultFileOpen =
    S::WithoutDefault(kDialog, kOwn, K::kDefaultFileOpen, QMetaType::QString);
constexpr S kJpegCompressionLevel = S::Int(kTop, kTop, K::kJpegCompressionLevel, 80);
// Defaults to the roaming application-data folder, known only at run time.
constexpr S kUserFolder = S::WithoutDefault(kTop, kTop, K::kUserFolder, QMetaType::QString);
// Written, never read back.
constexpr S kEnableHighDpi = S::WithoutDefault(kDialog, kTop, K::kEnableHighDpi, QMetaType::Bool);
constexpr S kTooltipsEnabled = S::Bool(kDialog, kTop, K::kTooltipsEnabled, true);
// Absence means the user was never asked: test ContainsSetting first.
constexpr S kAnalyticsEnabled = S::Bool(kDialog, kTop, K::kAnalyticsEnabled, false);
constexpr S kUnsavedWarningEnabled = S::Bool(kDialog, kTop, K::kUnsavedWarningEnabled, true);
constexpr S kForceSrgbDefaultColorSpace =
    S::Bool(kTop, kTop, K::kForceSrgbDefaultColorSpace, false);
constexpr S kNotificationTip = S::Bool(kDismiss, kTop, K::kNotificationTip, false);
constexpr S kNotificationWarning = S::Bool(kDismiss, kTop, K::kNotificationWarning, false);
constexpr S kNotificationCritical = S::Bool(kDismiss, kTop, K::kNotificationCritical, false);
constexpr S kNotificationUpdate = S::Bool(kDismiss, kTop, K::kNotificationUpdate, false);
constexpr S kNotificationNone = S::Bool(kDismiss, kTop, K::kNotificationNone, false);
constexpr S kFlickrApiKey = S::Text(kTop, kTop, K::kFlickrApiKey);
constexpr S kFlickrApiSecret = S::Text(kTop, kTop, K::kFlickrApiSecret);
constexpr S kFlickrGroupId = S::Text(kTop, kTop, K::kFlickrGroupId);
constexpr S kFlickrAuthUrl = S::Text(kTop, kTop, K::kFlickrAuthUrl,
                                     Latin1Literal("https://photos.velquor.example/services/auth/"));
constexpr S kFlickrRestUrl = S::Text(kTop, kTop, K::kFlickrRestUrl,
                                     Latin1Literal("https://photos.velquor.example/services/rest/"));
constexpr S kFlickrUploadUrl = S::Text(kTop, kTop, K::kFlickrUploadUrl,
                                       Latin1Literal("https://up.photos.velquor.example/services/"));
constexpr S kFlickrUploadHost =
    S::Text(kTop, kTop, K::kFlickrUploadHost, Latin1Literal("up.photos.velquor.example"));
constexpr S kFlickrWebUrl =
    S::Text(kTop, kTop, K::kFlickrWebUrl, Latin1Literal("https://photos.velquor.example/"));
// Written only when a colour dialog is accepted.
constexpr S kColorPickerComponentId = S::Int(kTop, kTop, K::kColorPickerComponentId, 2);
// The save dialog's choices, each filter its own: read and written inside
// the group "FilterDialog/<Filter::GetName>", hence no group here.
constexpr S kProcessSelection = S::Bool(kTop, kTop, K::kProcessSelection, false);
constexpr S kSaveToOriginalFolder = S::Bool(kTop, kTop, K::kSaveToOriginalFolder, false);
// Defaults to the desktop folder, known only at run time.
constexpr S kSaveFolder = S::WithoutDefault(kTop, kTop, K::kSaveFolder, QMetaType::QString);
// Defaults to "-" and the product name, translated at run time.
constexpr S kSaveFileSuffix = S::WithoutDefault(kTop, kTop, K::kSaveFileSuffix, QMetaType::QString);

// Defaults to a tenth of the first screen's height, known only at run time.
constexpr S kBatchWidgetHeight =
    S::WithoutDefault(kDialog, kTop, K::kBatchWidgetHeight, QMetaType::Int);
constexpr S kSettingsWidgetWidth = S::Int(kDialog, kTop, K::kSettingsWidgetWidth, 400);
constexpr S kPresetNumberColumns = S::Int(kDialog, kTop, K::kPresetNumberColumns, 2);
// Read inside "FilterDialog/<Filter::GetName>", hence no group here; absent
// or empty means nothing was saved.
constexpr S kLastUsed = S::Text(kTop, kTop, K::kLastUsed);
constexpr S kFeedbackMailAddress =
    S::Text(kTop, kTop, K::kFeedbackMailAddress, Latin1Literal("feedback@velquor.example"));
constexpr S kHelpServer =
    S::Text(kTop, kTop, K::kHelpServer, Latin1Literal("https://help.velquor.example"));

// The effect window's canvas switch and masking panel.
constexpr S kDisableCanvas = S::Bool(kDialog, kOwn, K::kDisableCanvas, false);
constexpr S kActivateLayerTab =
    S::WithoutDefault(kDialog, kTop, K::kActivateLayerTab, QMetaType::Bool);

// Absent: the preview's own grey.
constexpr S kPreviewBackground =
    S::WithoutDefault(kDialog, kTop, K::kPreviewBackground, QMetaType::QString);
// The colour history's entries 0 (most recent) to 5, each KWColor text; an
// absent or empty one is the default grey.
constexpr S kColorHistory[] = {
    S::Text(K::kColorHistoryGroup, kTop, Latin1Literal("0")),
    S::Text(K::kColorHistoryGroup, kTop, Latin1Literal("1")),
    S::Text(K::kColorHistoryGroup, kTop, Latin1Literal("2")),
    S::Text(K::kColorHistoryGroup, kTop, Latin1Literal("3")),
    S::Text(K::kColorHistoryGroup, kTop, Latin1Literal("4")),
    S::Text(K::kColorHistoryGroup, kTop, Latin1Literal("5")),
};

}  // namespace SharedSettings

// Typed reads with the setting's default; the fallback serves settings
// without a fixed default.
int ReadIntSetting(const QSettings& settings, const SharedSetting& setting, int fallback = 0);
bool ReadBoolSetting(const QSettings& settings, const SharedSetting& setting,
                     bool fallback = false);
QString ReadTextSetting(const QSettings& settings, const SharedSetting& setting,
                        const QString& fallback = QString());
bool ContainsSetting(const QSettings& settings, const SharedSetting& setting);
// Writes the value as the setting's type (bool as bool, int as int).
void WriteSetting(QSettings& settings, const SharedSetting& setting, const QVariant& value);

// Product names and identity. The translated ones follow the translators
// installed at the time of the call.
namespace ProductConstants {

QString ProductName();        // "Daubery"
QString ProductIdentifier();  // "Daubery"
QString CompanyName();        // "Velquor"
QString CompanyDomain();
QString FullProductName();    // "Daubery 4"
// The online help page: the "Help Server" setting and "/docs/daubery4",
// through the translation layer so a language can name its own page.
QString HelpUrl(const QSettings& settings);
QString HelpUrl();
QString FactoryDefaultText();  // tr("Factory Default")
QString DefaultText();         // tr("Default")

// Configuration, read from the settings store (empty when not configured).
QString FlickrApiKey(const QSettings& settings);
QString FlickrApiSecret(const QSettings& settings);
QString FlickrGroupId(const QSettings& settings);
// The same from the per-user store of the running application.
QString FlickrApiKey();
QString FlickrApiSecret();
QString FlickrGroupId();

}  // namespace ProductConstants
