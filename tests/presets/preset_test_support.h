// The parameter registry and sample presets the preset tests share.
#pragma once

#include <QString>
#include <QVariantMap>

#include "params/filter_parameter_table.h"
#include "params/four_char_code.h"
#include "params/parameter_map.h"
#include "params/parameter_schema.h"

inline const FilterParameterTable& SchemaTable() {
  static const FilterParameterTable table = [] {
    FilterParameterTable t;
    RegisterDauberyParameters(t);
    RegisterBaseParameters(t, kDauberyNewLayerMode, kDauberyHasOutputIntensity);
    return t;
  }();
  return table;
}

inline QVariantMap Texts(const QString& en, const QString& de) {
  QVariantMap m;
  if (!en.isNull()) m.insert(QStringLiteral("en-us"), en);
  if (!de.isNull()) m.insert(QStringLiteral("de-de"), de);
  return m;
}

// An oil-paint user preset with an English and a German text.
inline ParameterMap OilPaintUserPreset() {
  ParameterMap m;
  m.insert(Code::SEls, Texts(QStringLiteral("Soft Light"), QStringLiteral("Weiches Licht")));
  m.insert(Code::SElc, Texts(QStringLiteral("Portraits"), QStringLiteral("Porträts")));
  m.insert(Code::SEld, Texts(QStringLiteral("Light & \"soft\" <edges>"), QString()));
  m.insert(Code::FiMO, Code::FiOP);
  m.insert(Code::PTbs, 30);
  m.insert(Code::CVct, QStringLiteral("RGB: 255 250 240 "));
  m.insert(Code::CVpr, false);
  m.insert(Code::PBm1, QStringLiteral("1 0.4 0.5 -1 2 0.25 0.5 0.3125 0.5"));
  // Not written: derived texts, flags of the text form, another medium's
  // key, a key presets never store, a map and an unknown key.
  m.insert(Code::SEna, QStringLiteral("Soft Light"));
  m.insert(Code::SEmo, false);
  m.insert(Code::SEus, true);
  m.insert(Code::PSau, true);
  m.insert(Code::BEla, true);
  m.insert(FourCC("Zzzz"), 5);
  return m;
}
