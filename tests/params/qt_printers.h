// Readable gtest output for the Qt values the filter tests compare.
#pragma once

#include <ostream>

#include <QString>
#include <QVariant>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

inline void PrintTo(const QVariant& v, std::ostream* os) {
  *os << v.typeName() << '(' << v.toString().toStdString() << ')';
}
