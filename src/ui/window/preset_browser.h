// The preset browser as the filter window reaches it. Every operation does
// nothing here; the browser pane implements them, and a window without a
// browser uses this base as it is.
#pragma once

#include <QString>

class FilterWindow;
class QWidget;

class IPresetBrowser {
 public:
  virtual ~IPresetBrowser() = default;

  // Highlights the preset the store finds for these, or clears the
  // selection when there is none.
  virtual void SelectSettingByName(const QString& category, const QString& name, bool isUser) {
    (void)category;
    (void)name;
    (void)isUser;
  }
  virtual void ClearSelection() {}
  virtual void SelectNextSetting() {}
  virtual void SelectPreviousSetting() {}
  virtual void ShowAllSettings() {}
  // Renders every preset thumbnail again for the current image.
  virtual void RefreshThumbnails() {}
  // Shows or hides the thumbnails by the browser's show mode.
  virtual void UpdateVisibleSettings() {}
  // The browser pane; null without one.
  virtual QWidget* Widget() const { return nullptr; }
};

// Makes a window's browser pane, a child of the window that the window
// deletes before it goes; null leaves the pane empty. The program installs
// the browser's factory, so this library never links the browser's.
using PresetBrowserFactory = IPresetBrowser* (*)(FilterWindow* window);
// Answers the one installed before; null uninstalls.
PresetBrowserFactory SetPresetBrowserFactory(PresetBrowserFactory factory);
PresetBrowserFactory InstalledPresetBrowserFactory();
