/*
 * Splits path text into parts at "/" and joins them again, so "//usr///lib/" comes back as
 * "/usr/lib".
 */
#include "uninstaller/path_components.h"

namespace uninstaller {

void PathComponents::Append(const QByteArray& text) {
  int at = 0;
  while (at < text.size() && text.at(at) == '/') ++at;
  // Empty text or bare slashes add nothing and leave it to a later text to decide whether the path
  // is absolute.
  if (at == text.size()) return;
  if (parts_.isEmpty()) isAbsolute_ = at > 0;
  while (at < text.size()) {
    int end = text.indexOf('/', at);
    if (end < 0) end = text.size();
    parts_.append(text.mid(at, end - at));
    at = end;
    while (at < text.size() && text.at(at) == '/') ++at;
  }
}

// An absolute path whose parts are all removed joins to empty text, not to "/".
QByteArray PathComponents::Join() const {
  QByteArray path;
  for (const QByteArray& part : parts_) {
    if (!path.isEmpty() || isAbsolute_) path += '/';
    path += part;
  }
  return path;
}

void PathComponents::RemoveLast() {
  if (!parts_.isEmpty()) parts_.removeLast();
}

QByteArray PathComponents::Last() const { return parts_.isEmpty() ? QByteArray() : parts_.last(); }

}  // namespace uninstaller
