// The uninstaller's flow: the command line, the check that the user may
// remove the installation, the confirmation, the wait while the program
// runs, the removal and its notice. Prompts come as message boxes with a
// display, and on the terminal without one.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <cstdio>
#include <memory>

namespace uninstaller {

struct Installation;

enum TextId {
  kNotAdministratorText = 302,
  kQuestionText = 303,
  kCompleteText = 304,
  kCaptionText = 305,
};

// Not in the table: English in every language.
extern const char kRunningProgramText[];
// What a user who may not remove the installation ends with; a parent
// process sees it modulo 256, as 220.
constexpr int kNotAdministratorExitCode = 1244;

// Japanese when the messages' locale (LC_ALL, else LC_MESSAGES, else LANG)
// begins with "ja".
bool UsesJapanese();
// The built-in table's text, empty for an unknown id.
QString LoadStringResource(int id, bool japanese);
// Every occurrence, searched from the start; an inserted value is never
// searched again.
QString ReplacePlaceholder(const QString& text, const QString& placeholder, const QString& value);

class Prompts {
 public:
  virtual ~Prompts() = default;
  virtual bool AskYesNo(const QString& caption, const QString& text) = 0;
  // True for Retry.
  virtual bool AskRetryCancel(const QString& caption, const QString& text) = 0;
  virtual void ShowError(const QString& caption, const QString& text) = 0;
  virtual void ShowInformation(const QString& caption, const QString& text) = 0;
};

// Texts on `out` (errors on stderr), answers as lines from `in`: "y" or
// "yes" is Yes, "r" is Retry; anything else or the end of input is No.
std::unique_ptr<Prompts> MakeTerminalPrompts(std::FILE* in, std::FILE* out);
// Message boxes without an owner; needs a QApplication.
std::unique_ptr<Prompts> MakeDialogPrompts();

struct CommandLine {
  QString productName = QStringLiteral("Daubery 4");
  // --root: the sandbox every recorded path is taken under.
  QByteArray root;
  bool hasRoot = false;
  bool valid = true;
};
// The arguments after the program's name.
CommandLine ParseCommandLine(const QList<QByteArray>& arguments);

// Whether the effective user may write the maker's folder and every root.
bool IsUserAdministrator(const Installation& installation);

// The whole run; the exit code.
int RunUninstaller(const CommandLine& commandLine, Prompts& prompts);

}  // namespace uninstaller
