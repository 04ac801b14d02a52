// Small catalogues for the tests of the catalogue's files, a flat text form
// of a catalogue for comparing two of them, and whole-file reads and writes.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

#include "params/four_char_code.h"
#include "presets/store/manifest_file.h"
#include "presets/store/setting_entry.h"
#include "presets/store/settings_manager.h"

using Catalogue = QMap<QString, SettingEntryPtr>;

// A file's bytes; "<unreadable>" when it does not open.
inline QByteArray ReadBytes(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline bool WriteBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

struct OrderedCatalogue {
  Catalogue catalogue;
  QStringList keyOrder;

  // Made by the catalogue's own RegisterEntry.
  void Add(const QString& category, const QString& name, const QString& path,
           const QString& description, bool isUser, bool recent, int32_t filterMode) {
    SettingsManager registrar(SettingsManager::Start::kEmpty);
    const QString key =
        registrar.RegisterEntry(category, name, path, description, isUser, recent, filterMode);
    catalogue.insert(key, registrar.Entry(key));
    keyOrder.append(key);
  }
};

// What the catalogue files from a manifest reading.
inline OrderedCatalogue Registered(const ManifestReading& reading) {
  OrderedCatalogue c;
  for (const ManifestEntry& e : reading.entries)
    c.Add(e.category, e.name, e.path, e.description, e.user, e.recent, e.filterMode);
  return c;
}

// A factory, a user and a recently used preset, in that browser order.
inline OrderedCatalogue ThreeEntryCatalogue() {
  OrderedCatalogue c;
  c.Add(QStringLiteral("Pen"), QStringLiteral("Fine Pen"), QStringLiteral("/Ink/Pen__Fine Pen.f1s"),
        QStringLiteral("Thin & even <lines>"), false, false, Code::FiIN);
  c.Add(QStringLiteral("Portraits"), QStringLiteral("Soft Light"),
        QStringLiteral("/Paint/Portraits__Soft Light.f1s"),
        QStringLiteral("Warm \"soft\" light\nfor faces"), true, false, Code::FiOP);
  c.Add(QStringLiteral("Recently Used"), QStringLiteral("2024-03-01 10.15.00"),
        QStringLiteral("/Recently Used/2024-03-01 10.15.00.f1s"), QString(), false, true, -7);
  return c;
}

// `count` user presets whose texts all carry `tag`.
inline OrderedCatalogue TaggedCatalogue(int count, const QString& tag) {
  OrderedCatalogue c;
  for (int i = 0; i < count; ++i) {
    const QString name = QStringLiteral("%1 preset %2").arg(tag).arg(i);
    c.Add(tag, name, QStringLiteral("/%1/%2.f1s").arg(tag, name),
          QStringLiteral("Description of %1, long enough to take a while to write").arg(name), true,
          false, Code::FiOP);
  }
  return c;
}

// One line per entry in key order, every field shown, then the key order.
inline QStringList Describe(const Catalogue& catalogue, const QStringList& keyOrder) {
  QStringList lines;
  for (auto it = catalogue.constBegin(); it != catalogue.constEnd(); ++it) {
    const SettingEntry& e = *it.value();
    lines << QStringList{it.key(), e.category, e.name, e.description, e.path,
                         QString::number(e.filterMode), e.user ? "user" : "-",
                         e.recent ? "recent" : "-", e.favourite ? "fav" : "-"}
                 .join(QLatin1Char('|'));
  }
  lines << QStringLiteral("order: ") + keyOrder.join(QLatin1Char(','));
  return lines;
}

inline QStringList Describe(const OrderedCatalogue& c) { return Describe(c.catalogue, c.keyOrder); }
