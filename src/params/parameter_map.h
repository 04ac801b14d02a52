// ParameterMap: one set of effect settings, keyed by four-character codes.
//
// Maps are read tolerantly everywhere: a missing key reads as an invalid
// value, a value of another type is converted with Qt's variant conversion,
// and a failed conversion gives 0, false, empty text or an empty map. The
// readers never insert into the map they are given, so several threads may
// read one map as long as nobody writes it meanwhile.
#pragma once

#include <QMap>
#include <QString>
#include <QVariant>
#include <QVariantMap>

using ParameterMap = QMap<int, QVariant>;

// A fresh settings set: exactly SEls, SElc and SEld, each an empty map.
ParameterMap NewParameterMap();

// An int directly, else Qt's conversion; numbers beyond the int range clamp
// to it (Qt's own cast of a huge double is undefined), and an invalid value,
// NaN or a value without conversion gives 0.
int VariantToInt(const QVariant& value);

// VariantToInt of the key's value; 0 for a missing key.
int GetIntParameter(const ParameterMap& params, int key);
bool GetBoolParameter(const ParameterMap& params, int key);
QString GetStringParameter(const ParameterMap& params, int key);
// Also accepts a string-keyed hash or any registered associative container.
QVariantMap GetVariantMapParameter(const ParameterMap& params, int key);

// Same keys with equal values (QVariant equality; nested maps by value).
bool ParameterMapsEqual(const ParameterMap& a, const ParameterMap& b);
