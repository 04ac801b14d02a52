// The preset browser's medium selector: a combo box of the ten media, each
// with its medium code as item data. The browser keeps it hidden; choosing
// an entry shows that medium's presets only.
#pragma once

#include <QComboBox>
#include <QVariant>

class SettingsCategoryHelper : public QComboBox {
  Q_OBJECT

 public:
  // CategoryChanged reaches receiver's member, a slot taking a QVariant.
  SettingsCategoryHelper(QWidget* parent, QObject* receiver, const char* member);

 signals:
  // The chosen medium's code (an int).
  void CategoryChanged(QVariant medium);

 private slots:
  void OnActivate(int index);
};
