// The window state kept between runs (placement on the screens, the
// parameter tab, the split view, the medium and the last settings) and the
// recorded parameters a host hands over in place of the last settings.
#include <QComboBox>
#include <QDataStream>
#include <QIODevice>
#include <QSettings>
#include <QSignalBlocker>
#include <QVariantMap>

#include "app/base/base_graphics_application.h"
#include "app/base/usage_maps.h"
#include "filter/filter.h"
#include "filter/general_filter.h"
#include "host/host_adapter.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"
#include "params/settings_keys.h"
#include "presets/preset_file.h"
#include "presets/store/settings_manager.h"
#include "ui/services/screen_info.h"
#include "ui/window/control_layout_widget.h"
#include "ui/window/filter_window.h"
#include "ui/window/preset_browser.h"
#include "ui/window/tab_widget.h"

namespace {

QList<QRect> CurrentScreenRects() {
  QList<QRect> rects;
  for (const ScreenDescription& screen : CurrentScreenInfo().Screens())
    rects.append(screen.geometry);
  return rects;
}

// The map value of key, with entry set to value.
void SetLocalizedEntry(ParameterMap& params, int key, const QString& entry, const QString& value) {
  QVariantMap map = GetVariantMapParameter(params, key);
  map.insert(entry, value);
  params.insert(key, map);
}

}  // namespace

QByteArray FilterWindow::ScreensBlock(const QList<QRect>& screens) {
  QByteArray block;
  QDataStream stream(&block, QIODevice::WriteOnly);
  stream << qint32(screens.size());
  for (const QRect& screen : screens)
    stream << qint32(screen.left()) << qint32(screen.top()) << qint32(screen.right())
           << qint32(screen.bottom());
  return block;
}

bool FilterWindow::SavedScreensFit(const QByteArray& block, const QList<QRect>& screens) {
  QDataStream stream(block);
  qint32 count = 0;
  stream >> count;
  // A count the block cannot hold is no block this window wrote; it is not
  // read rectangle by rectangle.
  constexpr int kRectangleBytes = 4 * 4;
  if (stream.status() != QDataStream::Ok ||
      (count > 0 && (block.size() - 4) / kRectangleBytes < count))
    return false;
  QList<QRect> saved;
  for (qint32 i = 0; i < count; ++i) {
    qint32 left = 0, top = 0, right = 0, bottom = 0;
    stream >> left >> top >> right >> bottom;
    saved.append(QRect(QPoint(left, top), QPoint(right, bottom)));
  }
  if (stream.status() != QDataStream::Ok || !stream.atEnd()) return false;
  if (screens.size() < saved.size()) return false;
  // Edges may touch.
  for (int i = 0; i < saved.size(); ++i)
    if (!screens[i].contains(saved[i])) return false;
  return true;
}

void FilterWindow::SaveWindowState(bool full) {
  GeneralFilter* general = GeneralFilter::Instance();
  const std::shared_ptr<Filter> filter = general ? general->GetFilter() : nullptr;

  QSettings settings;
  settings.beginGroup(SettingsKeys::kFilterDialogGroup);
  if (full && general && filter)
    settings.setValue(SettingsKeys::kLastMode, filter->GetModeName(GetIntParameter(
                                                   general->CurrentParameters(), Code::FiMO)));
  settings.setValue(SettingsKeys::kScreens, ScreensBlock(CurrentScreenRects()));
  settings.setValue(SettingsKeys::kGeometry, saveGeometry());

  if (filter) {
    settings.beginGroup(filter->GetName());
    if (parameterPane) {
      // The stacked form, which both windows use, has no tabs.
      const ButtonTabWidget* tabs = settingsPane ? settingsPane->Tabs() : nullptr;
      settings.setValue(SettingsKeys::kLastTab, tabs ? tabs->currentIndex() : 0);
    }
    if (splitModeBox) settings.setValue(SettingsKeys::kSplitMode, splitModeBox->currentIndex());
    if (full) {
      QString text;
      if (PresetToXmlText(text, general->CurrentParameters()))
        settings.setValue(SettingsKeys::kLastUsed, text);
    }
    settings.endGroup();
  }
  settings.endGroup();
  settings.sync();

  if (full) SettingsManager::Instance().SaveCurrent(true);
}

void FilterWindow::RestoreWindowState() {
  setMinimumSize(DefaultWindowSize());
  GeneralFilter* general = GeneralFilter::Instance();
  const std::shared_ptr<Filter> filter = general ? general->GetFilter() : nullptr;

  QSettings settings;
  settings.beginGroup(SettingsKeys::kFilterDialogGroup);
  bool maximise =
      !settings.contains(SettingsKeys::kScreens) ||
      !SavedScreensFit(settings.value(SettingsKeys::kScreens).toByteArray(), CurrentScreenRects());
  if (!maximise) {
    const QVariant geometry = settings.value(SettingsKeys::kGeometry);
    maximise = !geometry.isValid() || !restoreGeometry(geometry.toByteArray());
  }
  // Only the state: the start-up shows the window.
  if (maximise) setWindowState(windowState() | Qt::WindowMaximized);

  if (filter) {
    settings.beginGroup(filter->GetName());
    if (parameterPane) {
      const int tab = settings.value(SettingsKeys::kLastTab, 0).toInt();
      if (ButtonTabWidget* tabs = settingsPane ? settingsPane->Tabs() : nullptr)
        tabs->setCurrentIndex(tab);
    }
    if (splitModeBox) {
      int mode = settings.value(SettingsKeys::kSplitMode, 0).toInt();
      // A mode this program does not know shows no split.
      if (mode < 0 || mode >= splitModeBox->count()) mode = 0;
      {
        // The box's own signal would run the change a second time.
        const QSignalBlocker quiet(splitModeBox);
        splitModeBox->setCurrentIndex(mode);
      }
      HandleSplitModeChange();
    }
    settings.endGroup();
  }
  settings.endGroup();

  const bool recorded = general && !ShouldLoadLastUsed();
  if (!recorded) {
    if (filter) LoadLastSettings(filter->GetName());
  } else {
    ApplyRecordedHostParameters();
  }
  // The browser counts the presets tried in this run only.
  UsageCounters().remove(QStringLiteral("UserSettingsTried"));
  UsageCounters().remove(QStringLiteral("FactorySettingsTried"));
  if (!recorded) return;

  ParameterMap& current = general->CurrentParameters();
  const QString category = GetStringParameter(current, Code::SEca);
  const QString name = GetStringParameter(current, Code::SEna);
  PresetBrowser().SelectSettingByName(category, name, GetBoolParameter(current, Code::SEus));
  if (GetBoolParameter(current, Code::SEmo)) PresetBrowser().ClearSelection();
  const QString language = BaseGraphicsApplication::UILanguage();
  SetLocalizedEntry(current, Code::SEls, language, name);
  SetLocalizedEntry(current, Code::SElc, language, category);
}

void FilterWindow::ApplyRecordedHostParameters() {
  GeneralFilter* general = GeneralFilter::Instance();
  IHostAdapter* host = general->GetHostAdapter();
  if (host) general->ApplySetting(host->GetImageParameters(host->GetCurrentImageID()));
  // Showing the values in the controls may mark the setting modified.
  const bool modified = GetBoolParameter(general->CurrentParameters(), Code::SEmo);
  CopyCurrentParametersToControls();
  TriggerRedraw(RedrawContentChanged);
  general->CurrentParameters().insert(Code::SEmo, modified);
  UpdateWindowTitle();
  AddStepToUndoStack();
}
