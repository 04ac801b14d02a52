// Dialogs of parts built later (preferences, photo upload) and the
// usage-report consent request. The window asks this factory; by default
// it makes nothing and asks nothing.
#pragma once

class QDialog;
class QWidget;

class IWindowDialogs {
 public:
  virtual ~IWindowDialogs() = default;

  // A new preferences dialog with parent; null while there is none.
  virtual QDialog* CreatePreferencesDialog(QWidget* parent) {
    (void)parent;
    return nullptr;
  }
  // A new upload dialog for the current image; null while there is none.
  virtual QDialog* CreateUploadDialog(QWidget* parent) {
    (void)parent;
    return nullptr;
  }
  // Asks once for consent to usage reports.
  virtual void RequestAnalyticsPermission(QWidget* parent) { (void)parent; }
  virtual void SendMachineSpecs() {}
};
