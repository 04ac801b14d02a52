// Dialogs of parts built later (preferences, photo upload) and the
// usage-report consent request. The window asks this factory; by default
// it makes nothing and asks nothing.
#pragma once

#include <QList>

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
  // A new upload dialog for the images imageIds; null while there is none.
  virtual QDialog* CreateUploadDialog(QWidget* parent, const QList<int>& imageIds) {
    (void)parent;
    (void)imageIds;
    return nullptr;
  }
  // Asks once for consent to usage reports.
  virtual void RequestAnalyticsPermission(QWidget* parent) { (void)parent; }
  virtual void SendMachineSpecs() {}
};
