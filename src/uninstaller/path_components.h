// A path as the list of its parts, on Linux terms: only "/" separates (a
// backslash is an ordinary file-name character), runs of separators count
// as one, and no part is ever empty. A plain value: it never looks at the
// file system. Parts are bytes, as Linux file names are.
#pragma once

#include <QByteArray>
#include <QList>

namespace uninstaller {

class PathComponents {
 public:
  PathComponents() = default;
  explicit PathComponents(const QByteArray& path) { Append(path); }

  // Appends the text's parts behind the existing ones. The first text that
  // adds a part to the empty list decides whether the path is absolute.
  void Append(const QByteArray& text);
  // The parts with "/" between them, and in front when absolute.
  QByteArray Join() const;
  void RemoveLast();
  QByteArray Last() const;

  int Count() const { return parts_.size(); }
  const QList<QByteArray>& Parts() const { return parts_; }
  bool IsAbsolute() const { return isAbsolute_; }

 private:
  QList<QByteArray> parts_;
  bool isAbsolute_ = false;
};

}  // namespace uninstaller
