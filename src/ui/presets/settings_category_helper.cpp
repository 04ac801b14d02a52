/*
 * Fills a combo box from a fixed table and turns the user's choice of a row into a signal carrying
 * that row's item data.
 */
#include "ui/presets/settings_category_helper.h"

#include <QIcon>

#include "params/four_char_code.h"

SettingsCategoryHelper::SettingsCategoryHelper(QWidget* parent, QObject* receiver,
                                               const char* member)
    : QComboBox(parent) {
  struct Medium {
    const char* text;
    int code;
  };
  static const Medium kMediaShown[] = {
      {QT_TR_NOOP("Color Pencil"), Code::FiCP}, {QT_TR_NOOP("Comics"), Code::FiCO},
      {QT_TR_NOOP("Impasto"), Code::FiIM},      {QT_TR_NOOP("Oil Paint"), Code::FiOP},
      {QT_TR_NOOP("Pastel"), Code::FiPA},       {QT_TR_NOOP("Pen & Ink"), Code::FiIN},
      {QT_TR_NOOP("Pencil Sketch"), Code::FiPS}, {QT_TR_NOOP("Pointillism"), Code::FiPO},
      {QT_TR_NOOP("Stylize"), Code::FiST},      {QT_TR_NOOP("Watercolor"), Code::FiWA},
  };
  for (const Medium& medium : kMediaShown) addItem(QIcon(), tr(medium.text), medium.code);
  // activated comes from the user's own choice, also when the same entry is chosen again, and not
  // from setCurrentIndex in code.
  connect(this, QOverload<int>::of(&QComboBox::activated), this,
          &SettingsCategoryHelper::OnActivate);
  // member is a SLOT() string, so it is matched at run time; a null receiver or member leaves the
  // signal unconnected.
  if (receiver && member) connect(this, SIGNAL(CategoryChanged(QVariant)), receiver, member);
}

void SettingsCategoryHelper::OnActivate(int index) { emit CategoryChanged(itemData(index)); }
