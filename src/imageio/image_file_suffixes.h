// The file suffixes the program opens as images, lower case and without the
// dot. Header only, so the command line and the application object share
// the list without linking the codecs.
#pragma once

#include <QString>
#include <QStringList>

// "jpg", "jpeg", "tif", "tiff".
inline QStringList SupportedImageFileSuffixes() {
  return {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("tif"),
          QStringLiteral("tiff")};
}
