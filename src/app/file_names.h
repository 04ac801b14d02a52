// File names as the file system holds them: bytes, not always UTF-8.
//
// A Linux name is any byte string; names from old archives are often
// Latin-1. Qt turns names and arguments into QString with the locale's codec,
// whose UTF-8 form replaces every byte that is not UTF-8 by U+FFFD, so such a
// file could be listed but never opened again. KeepFileNameBytes installs a
// UTF-8 codec that carries each such byte b as the lone surrogate
// U+DC00 + b and writes it back as b, so QFile::encodeName(
// QFile::decodeName(bytes)) == bytes for every name. Valid UTF-8 never
// decodes to a lone surrogate, so the mapping is one to one. QtCore only.
#pragma once

#include <QByteArray>
#include <QString>

// Makes the locale codec keep every byte when it is UTF-8 (other locale
// codecs, Latin-1 among them, keep them already); before the first
// argument or file name is decoded. Idempotent.
void KeepFileNameBytes();

// The name for a message: each byte kept by the codec above written as
// "\xE9", everything else as it is.
QString EscapedFileName(const QString& name);
