// A temporary tree R for the uninstaller's tests, with a decoy file outside
// it whose bytes every test checks at its end.
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace uninstaller_test {

class Sandbox {
 public:
  Sandbox();
  bool IsValid() const { return root_.isValid() && outside_.isValid(); }
  // The canonical path of R, as bytes.
  QByteArray Root() const { return root_path_; }
  // R + path, for a path as the installation records write it.
  QByteArray Host(const QByteArray& path) const { return root_path_ + path; }
  QString HostName(const QByteArray& path) const;

  // Writes the file under R, making its folders; `mode` as for chmod.
  bool Write(const QByteArray& path, const QByteArray& bytes, unsigned mode = 0644) const;
  bool MakeFolder(const QByteArray& path) const;
  bool MakeLink(const QByteArray& target, const QByteArray& path) const;
  bool Exists(const QByteArray& path) const;  // without following a last symlink
  QByteArray Read(const QByteArray& path) const;

  // A file outside R that nothing may change.
  QByteArray DecoyPath() const { return decoy_path_; }
  bool DecoyIsUnchanged() const;

 private:
  QTemporaryDir root_;
  QTemporaryDir outside_;
  QByteArray root_path_;
  QByteArray decoy_path_;
  QByteArray decoy_hash_;
};

}  // namespace uninstaller_test
