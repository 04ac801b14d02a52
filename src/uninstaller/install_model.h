// The uninstaller's model objects and its check for a running program: a
// process blocks the removal while its executable's file name is the
// stand-alone program's, whole name, letter case ignored.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace uninstaller {

// Values by small integer keys; key 6 is a running program's display name.
class InfoByKey {
 public:
  virtual ~InfoByKey() = default;
  virtual QString GetValue(int key) const = 0;
  virtual void SetValue(int key, const QString& value) = 0;
};

constexpr int kDisplayNameKey = 6;

// One running stand-alone program, named as the product list names it.
class RunningStandalone : public InfoByKey {
 public:
  explicit RunningStandalone(QString productName) : productName_(std::move(productName)) {}
  QString GetValue(int key) const override;
  void SetValue(int, const QString&) override {}

 private:
  QString productName_;
};

class InstallModel : public InfoByKey {
 public:
  // `processFolder`: where the process list is read, /proc or a sandbox's.
  explicit InstallModel(QString processFolder = QStringLiteral("/proc"));

  // Keys 1, 2 and 3 are flags: "1" or "0"; every other key is empty.
  QString GetValue(int key) const override;
  void SetValue(int key, const QString& value) override;

  // The programs that must quit first, scanned afresh on every call; the
  // caller owns them.
  std::vector<std::unique_ptr<InfoByKey>> FindRunningPrograms() const;

 private:
  QString processFolder_;
  bool flags_[3] = {true, true, true};
};

// The products whose stand-alone program blocks the removal, ";"-separated,
// and the executable's file name of each, in the same order.
extern const char kProductList[];
extern const char kStandaloneFileNames[];

// Appends the pieces between the separators; empty pieces count, an empty
// text appends nothing. The separator must not be empty.
void SplitString(const QByteArray& text, const QByteArray& separator, QList<QByteArray>& pieces);

// The executable's file name of the process whose folder under
// `processFolder` is `pid`: the base name of its "exe" link without a
// " (deleted)" suffix, or its "comm" when the link cannot be read; empty
// when neither can.
QByteArray RunningProcessName(const QString& processFolder, const QString& pid);
// Replaces the list by the names of every running process, in the order the
// folder lists them.
void ListRunningProcessNames(const QString& processFolder, QList<QByteArray>& names);

}  // namespace uninstaller
