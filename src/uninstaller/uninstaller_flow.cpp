/*
 * Runs an uninstall from command line to exit code. The running program's real path yields the
 * prefix, and from there the record and the log are opened and checked before the user is asked
 * anything. Then come the write-access check, the confirmation and a loop that waits for running
 * programs to quit, and only after these does UninstallProduct remove anything. Each early way out
 * therefore leaves the installation as it was. Set-up failures go to stderr, later messages
 * through the Prompts object.
 */
#include "uninstaller/uninstaller_flow.h"

#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QMessageBox>
#include <cstring>

#include "uninstaller/install_model.h"
#include "uninstaller/path_components.h"
#include "uninstaller/removal.h"

namespace uninstaller {

const char kRunningProgramText[] = "%PROCESS% is still running. Please quit it before uninstalling.";

namespace {

// A record this size holds far more than any installation lists.
constexpr qint64 kMaxRecordBytes = 64 << 20;

struct TableText {
  int id;
  const char* english;
  const char* japanese;
};

// Both columns are decoded as UTF-8, so this file has to stay in that encoding. %PRODUCT% must
// appear unchanged in both languages, since RunUninstaller replaces exactly that text.
const TableText kStringTable[] = {
    {kNotAdministratorText,
     "Uninstall cannot proceed unless an Administrator is logged on. Please log on as an Administrator and try "
     "again",
     "非管理者"},
    {kQuestionText, "Are you sure you want to uninstall %PRODUCT%?", "%PRODUCT% をアンインストールしてもよろしいですか?"},
    {kCompleteText, "Uninstall Complete", "アンインストールが完了しました。 "},
    {kCaptionText, "Uninstall", "アンインストール"},
};

void Complain(const QByteArray& what) {
  std::fprintf(stderr, "Velquor Daubery 4 Uninstaller: %s\n", what.constData());
}

// Captions have no place on a terminal and are ignored. The two streams are borrowed: they are
// never closed here and must outlive the object.
class TerminalPrompts : public Prompts {
 public:
  TerminalPrompts(std::FILE* in, std::FILE* out) : in_(in), out_(out) {}

  bool AskYesNo(const QString&, const QString& text) override {
    const QByteArray answer = Ask(text, " [y/N] ");
    return answer == "y" || answer == "yes";
  }
  // Only "r", in either case, retries; the full word "retry" counts as Cancel.
  bool AskRetryCancel(const QString&, const QString& text) override { return Ask(text, " [r/C] ") == "r"; }
  void ShowError(const QString&, const QString& text) override {
    std::fprintf(stderr, "%s\n", text.toUtf8().constData());
  }
  void ShowInformation(const QString&, const QString& text) override {
    std::fprintf(out_, "%s\n", text.toUtf8().constData());
    std::fflush(out_);
  }

 private:
  // Returns the answer trimmed and in lower case, so " YES " reads as "yes". At the end of input
  // it is empty, which both callers take as a refusal, so a closed input cannot keep the retry
  // loop going.
  QByteArray Ask(const QString& text, const char* choices) {
    std::fprintf(out_, "%s%s\n", text.toUtf8().constData(), choices);
    std::fflush(out_);
    QByteArray line;
    char buffer[256];
    // Only the start of an overlong answer counts; the rest is read away.
    while (std::fgets(buffer, sizeof buffer, in_)) {
      // fgets delivers at most 255 bytes at a time. For an answer of 1000 bytes the line grows to
      // 255 and then 510, and later pieces are dropped but still read, so they cannot answer the
      // next question.
      if (line.size() < 256) line += buffer;
      if (std::strchr(buffer, '\n')) break;
    }
    return line.trimmed().toLower();
  }

  std::FILE* in_;
  std::FILE* out_;
};

class DialogPrompts : public Prompts {
 public:
  // Any result but Yes is a No, closing the box included; AskRetryCancel treats Retry the same
  // way.
  bool AskYesNo(const QString& caption, const QString& text) override {
    return Show(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  }
  bool AskRetryCancel(const QString& caption, const QString& text) override {
    return Show(QMessageBox::Question, caption, text, QMessageBox::Retry | QMessageBox::Cancel) ==
           QMessageBox::Retry;
  }
  void ShowError(const QString& caption, const QString& text) override {
    Show(QMessageBox::Critical, caption, text, QMessageBox::Ok);
  }
  void ShowInformation(const QString& caption, const QString& text) override {
    Show(QMessageBox::Information, caption, text, QMessageBox::Ok);
  }

 private:
  static int Show(QMessageBox::Icon icon, const QString& caption, const QString& text,
                  QMessageBox::StandardButtons buttons) {
    QMessageBox box(icon, caption, text, buttons);
    return box.exec();
  }
};

// Resolves symlinks and dots; empty when the path does not exist or cannot be resolved.
QByteArray CanonicalPath(const QByteArray& path) {
  char resolved[PATH_MAX];
  return ::realpath(path.constData(), resolved) ? QByteArray(resolved) : QByteArray();
}

QByteArray ParentOf(const QByteArray& path) {
  PathComponents components(path);
  components.RemoveLast();
  return components.Join();
}

// Opens one of the records; false when it is there but may not be believed.
bool OpenRecordFile(const GuardedTree& tree, const QByteArray& path, UniqueFd* fd) {
  // Cleared so that an ENOENT left by an earlier call cannot make a failure here look like a
  // missing file.
  errno = 0;
  *fd = tree.OpenFile(path);
  if (!fd->IsValid()) {
    // A missing file is no error: the caller gets true with an invalid descriptor and goes on
    // without that record.
    if (errno == ENOENT) return true;
    Complain(path + " cannot be opened: " + QByteArray(::strerror(errno)));
    return false;
  }
  // The check is made on the open descriptor, so the file judged is the very one that is read
  // afterwards.
  const QByteArray distrust = DistrustOf(fd->Get());
  if (!distrust.isEmpty()) {
    Complain(path + ' ' + distrust + "; nothing was removed");
    return false;
  }
  return true;
}

bool ReadRecord(int fd, const QByteArray& path, InstallationRecord* record) {
  struct stat status;
  if (::fstat(fd, &status) != 0 || status.st_size > kMaxRecordBytes) {
    Complain(path + " is too large; nothing was removed");
    return false;
  }
  RecordParser parser;
  // Record lines hold a key beside the value, so they may be twice as long as log lines: 8192
  // bytes.
  LineSplitter splitter([&parser](const QByteArray& line) { parser.Line(line); }, 2 * kMaxLineBytes);
  char buffer[65536];
  qint64 total = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    total += got;
    // The size is counted again while reading, because the file may have grown since fstat.
    if (total > kMaxRecordBytes) {
      Complain(path + " is too large; nothing was removed");
      return false;
    }
    splitter.Feed(buffer, int(got));
  }
  // Must run before the record is taken, or a last line without LF would be missing from it. On
  // the failures above, the caller's record stays untouched.
  splitter.Finish();
  *record = parser.Record();
  return true;
}

// Where the uninstaller runs from and what it may touch; the exit code
// when it must stop, else -1.
int SetUpInstallation(const CommandLine& commandLine, Installation* installation) {
  QByteArray sandbox;
  if (commandLine.hasRoot) {
    sandbox = CanonicalPath(commandLine.root);
    if (sandbox.isEmpty() || !QFileInfo(QFile::decodeName(sandbox)).isDir()) {
      Complain("the root " + commandLine.root + " is no folder");
      return 1;
    }
    // The root "/" means the same as no sandbox. Kept as it is, the test below would look for
    // paths beginning with "//" and match none.
    if (sandbox == "/") sandbox.clear();
  }
  const QByteArray own = CanonicalPath("/proc/self/exe");
  // The added slash keeps "/srv/box2/x" from passing as a path under "/srv/box".
  if (own.isEmpty() || (!sandbox.isEmpty() && !own.startsWith(sandbox + '/'))) {
    Complain("the uninstaller does not lie under its root");
    return 1;
  }
  installation->tree = GuardedTree(sandbox);
  // Cuts the sandbox off: under "/srv/box", the file "/srv/box/opt/lib/Velquor/u" becomes
  // "/opt/lib/Velquor/u", the form in which recorded paths are written.
  installation->ownPath = own.mid(sandbox.size());
  PathComponents prefix(installation->ownPath);
  if (prefix.Count() < 3) {
    Complain("the uninstaller lies outside an installation");
    return 1;
  }
  // Takes off the file name and two folders: "/opt/lib/Velquor/u" leaves "/opt". "/lib/Velquor/u"
  // leaves no part at all, which stands for the prefix "/"; the maker folder is then built from
  // empty text so that it does not begin with "//".
  for (int i = 0; i < 3; ++i) prefix.RemoveLast();
  installation->prefix = prefix.Count() ? prefix.Join() : QByteArray("/");
  installation->tree.AddRoot(installation->prefix);
  installation->makerFolder = (prefix.Count() ? installation->prefix : QByteArray()) + "/lib/Velquor";

  UniqueFd record;
  const QByteArray recordPath = installation->makerFolder + '/' + kInstallationRecordFileName;
  if (!OpenRecordFile(installation->tree, recordPath, &record)) return 1;
  if (record.IsValid() && !ReadRecord(record.Get(), recordPath, &installation->record)) return 1;

  // Only the settings folders the program reads count as roots.
  const QList<QByteArray> allowed = AllowedSettingsRoots();
  // A settings folder becomes a root only if the record names it and the environment allows it.
  // Adding all allowed folders would make IsUserAdministrator demand write access to ones this
  // installation never used.
  for (const auto& serverPath : installation->record.serverPaths) {
    const QByteArray folder = ParentOf(GuardedTree::Clean(serverPath.first));
    if (allowed.contains(folder) && !installation->settingsRoots.contains(folder)) {
      installation->settingsRoots.append(folder);
      installation->tree.AddRoot(folder);
    }
  }
  if (!OpenRecordFile(installation->tree, installation->makerFolder + '/' + kInstallLogFileName,
                      &installation->log))
    return 1;
  return -1;
}

// Prefers a proc folder inside the sandbox when there is one, else the system's.
QString ProcessFolder(const GuardedTree& tree) {
  const QString sandboxed = QFile::decodeName(tree.Sandbox()) + QStringLiteral("/proc");
  return !tree.Sandbox().isEmpty() && QFileInfo(sandboxed).isDir() ? sandboxed : QStringLiteral("/proc");
}

}  // namespace

bool UsesJapanese() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const QByteArray value = qgetenv(name);
    // The first variable that is set and not empty decides alone: LC_ALL=C with LANG=ja_JP.UTF-8
    // gives English.
    if (!value.isEmpty()) return value.startsWith("ja");
  }
  return false;
}

QString LoadStringResource(int id, bool japanese) {
  for (const TableText& text : kStringTable)
    if (text.id == id) return QString::fromUtf8(japanese ? text.japanese : text.english);
  return QString();
}

QString ReplacePlaceholder(const QString& text, const QString& placeholder, const QString& value) {
  // An empty placeholder would be found at the same position forever, and the loop would not end.
  if (placeholder.isEmpty()) return text;
  QString result;
  int at = 0;
  for (;;) {
    const int found = text.indexOf(placeholder, at);
    if (found < 0) break;
    result += text.midRef(at, found - at) + value;
    // Positions refer to the source text, never to the result. Replacing "X" by "XX" in "Quit X
    // now" finds 5, goes on at 6 and gives "Quit XX now".
    at = found + placeholder.size();
  }
  return result + text.midRef(at);
}

std::unique_ptr<Prompts> MakeTerminalPrompts(std::FILE* in, std::FILE* out) {
  return std::make_unique<TerminalPrompts>(in, out);
}

std::unique_ptr<Prompts> MakeDialogPrompts() { return std::make_unique<DialogPrompts>(); }

CommandLine ParseCommandLine(const QList<QByteArray>& arguments) {
  CommandLine commandLine;
  bool named = false;
  for (int i = 0; i < arguments.size(); ++i) {
    const QByteArray& argument = arguments.at(i);
    if (argument == "--root") {
      if (i + 1 >= arguments.size()) {
        commandLine.valid = false;
        break;
      }
      // The next argument is taken whatever it looks like, even with a leading dash. If --root is
      // repeated, the last one counts.
      commandLine.root = arguments.at(++i);
      commandLine.hasRoot = true;
    } else if (argument.startsWith('-')) {
      continue;
    } else if (!named) {
      // The first plain argument names the product; later ones are ignored, as are unknown
      // options.
      commandLine.productName = QString::fromLocal8Bit(argument);
      named = true;
    }
  }
  return commandLine;
}

// Tests access to the folders, not the user's id, so an ordinary user can remove an installation
// that lies in folders of their own.
bool IsUserAdministrator(const Installation& installation) {
  QList<QByteArray> folders{installation.makerFolder};
  folders += installation.tree.Roots();
  for (const QByteArray& folder : folders) {
    const QByteArray path = installation.tree.HostPath(folder);
    // A folder that is not there holds nothing to remove.
    if (::faccessat(AT_FDCWD, path.isEmpty() ? "/" : path.constData(), W_OK, AT_EACCESS) != 0 && errno != ENOENT)
      return false;
  }
  return true;
}

int RunUninstaller(const CommandLine& commandLine, Prompts& prompts) {
  if (!commandLine.valid) {
    Complain("--root needs a folder");
    return 1;
  }
  const bool japanese = UsesJapanese();
  const QString caption = LoadStringResource(kCaptionText, japanese);
  Installation installation;
  const int stop = SetUpInstallation(commandLine, &installation);
  if (stop >= 0) return stop;
  if (!IsUserAdministrator(installation)) {
    prompts.ShowError(caption, LoadStringResource(kNotAdministratorText, japanese));
    return kNotAdministratorExitCode;
  }
  const QString question = ReplacePlaceholder(LoadStringResource(kQuestionText, japanese),
                                              QStringLiteral("%PRODUCT%"), commandLine.productName);
  if (!prompts.AskYesNo(caption, question)) return 0;

  const InstallModel model(ProcessFolder(installation.tree));
  for (;;) {
    // Looked up afresh on each pass. Only the first program found is named, and if others run too,
    // the next Retry names one of them.
    const auto running = model.FindRunningPrograms();
    if (running.empty()) break;
    const QString text = ReplacePlaceholder(QString::fromLatin1(kRunningProgramText), QStringLiteral("%PROCESS%"),
                                            running.front()->GetValue(kDisplayNameKey));
    // Giving up here, like a No to the question above, ends with exit code 0.
    if (!prompts.AskRetryCancel(caption, text)) return 0;
  }
  UninstallProduct(installation);
  prompts.ShowInformation(caption, LoadStringResource(kCompleteText, japanese));
  return 0;
}

}  // namespace uninstaller
