// The preset browser as the filter window reaches it. Every operation does
// nothing here; the browser pane implements them, and a window without a
// browser uses this base as it is.
#pragma once

#include <QString>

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
