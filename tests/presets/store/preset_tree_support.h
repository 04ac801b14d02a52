// Small generated preset trees for the scan and check tests.
#pragma once

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include "params/four_char_code.h"
#include "presets/preset_file.h"
#include "presets/preset_test_support.h"

// A preset file at folder + relativePath (folders made on the way), named
// after the file unless a name is given; false when it could not be written.
inline bool WriteTreePreset(const QString& folder, const QString& relativePath,
                            const QString& name = QString(), int medium = Code::FiOP,
                            const QString& description = QStringLiteral("About it")) {
  ParameterMap m;
  const QString shown = name.isEmpty() ? QFileInfo(relativePath).completeBaseName() : name;
  m.insert(Code::SEls, Texts(shown, QString()));
  m.insert(Code::SElc, Texts(QStringLiteral("Tests"), QString()));
  m.insert(Code::SEld, Texts(description, QString()));
  m.insert(Code::FiMO, medium);
  return WritePresetFile(folder + relativePath, m, QStringLiteral("Daubery"), SchemaTable());
}

// Any bytes at folder + relativePath.
inline bool WriteTreeFile(const QString& folder, const QString& relativePath,
                          const QByteArray& bytes = QByteArrayLiteral("not a preset")) {
  const QString path = folder + relativePath;
  if (!QDir().mkpath(QFileInfo(path).path())) return false;
  QFile f(path);
  return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}
