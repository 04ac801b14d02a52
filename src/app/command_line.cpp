/*
 * Turns the argument list into options, file and preset lists, messages and an exit code, without
 * printing or opening a window itself. ParseCommandLine walks the arguments once, returning early
 * for help or an unusable option, and then checks what depends on the whole list: missing files,
 * the number of presets and their assignment to files. MessageBoxText and StderrText divide the
 * messages between the two outputs by showWindow, and CommandLineRunExitCode joins the parse's
 * exit code with the outcome of the render.
 */
#include "app/command_line.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "app/file_arguments.h"
#include "app/file_names.h"

namespace {

const QLatin1String kFileOption("-f:");
const QLatin1String kPresetOption("-s:");
const QLatin1String kNoUiOption("-no-ui");
const QLatin1String kServerOption("-server:");
const QLatin1String kClientPidOption("-clientpid:");
const QLatin1String kEndOfOptions("--");

// Works on a copy that keeps what was collected so far, so showWindow still decides where the
// messages go.
CommandLineParse CannotRun(CommandLineParse parse, const QString& error) {
  parse.start = false;
  parse.exitCode = kExitCodeCannotRun;
  parse.error = error;
  return parse;
}

}  // namespace

// Empty without a window, because StderrText carries these messages then; the error itself is left
// to StderrText in both cases.
QString CommandLineParse::MessageBoxText() const {
  if (!options.showWindow) return QString();
  QStringList parts;
  for (const QString& message : {rejectedFilesMessage, notRegularFilesMessage})
    if (!message.isEmpty()) parts.append(message.trimmed());
  return parts.join(QLatin1String("\n\n"));
}

QString CommandLineParse::StderrText() const {
  QStringList lines;
  if (!options.showWindow)
    for (const QString& message : {rejectedFilesMessage, notRegularFilesMessage})
      if (!message.isEmpty()) lines.append(message.trimmed());
  if (!error.isEmpty()) lines.append(error);
  // Each line ends in a newline, but having no lines gives an empty string and not a lone newline.
  return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString CommandLineUsage() {
  return QCoreApplication::translate(
      "CommandLine",
      "Usage: daubery [options] [files and folders]\n"
      "\n"
      "Paints the JPEG and TIFF files named and the JPEG files in the folders named.\n"
      "\n"
      "  -no-ui                         paint without a window and save over each file\n"
      "  -s:<kind>|<category>|<name>    the preset: the kind \"factory\" names a factory\n"
      "                                 preset, any other a user preset; give one for\n"
      "                                 all files or one per file\n"
      "  -f:<path>                      a file, taken as written\n"
      "  -h, --help                     print this text\n"
      "  --                             every later argument is a file or folder\n"
      "\n"
      "Exit codes: 0 when everything was painted and saved, 1 when an image was not,\n"
      "2 when the command line cannot run.\n");
}

CommandLineParse ParseCommandLine(const QStringList& arguments,
                                  const QStringList& supportedSuffixes) {
  CommandLineParse parse;
  CommandLineOptions& options = parse.options;
  QString rejectedNames;
  QString firstMissing;
  QStringList notRegular;
  bool optionsEnded = false;
  // Element 0 is the program's name.
  for (int i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    // After "--" a file may be called "-no-ui.jpg".
    if (!optionsEnded) {
      if (argument == kEndOfOptions) {
        optionsEnded = true;
        continue;
      }
      if (argument == QLatin1String("-h") || argument == QLatin1String("--help")) {
        // Help drops the work of the arguments before it, but an unusable option further left has
        // already returned its error.
        parse.usage = CommandLineUsage();
        parse.start = false;
        parse.exitCode = kExitCodeSuccess;
        return parse;
      }
      if (argument.startsWith(kFileOption)) {
        // Goes straight into the list, past the sorting that AddFileArgument gives plain
        // arguments, so "-f:-no-ui.jpg" names a file too.
        options.files.append(argument.mid(kFileOption.size()));
        continue;
      }
      if (argument.startsWith(kPresetOption)) {
        options.presetArguments.append(argument.mid(kPresetOption.size()));
        continue;
      }
      if (argument.startsWith(kNoUiOption)) {
        options.showWindow = false;
        continue;
      }
      if (argument.startsWith(kServerOption)) {
        options.serverName = argument.mid(kServerOption.size());
        if (options.serverName.isEmpty())
          return CannotRun(parse,
                           QCoreApplication::translate(
                               "CommandLine", "The option \"-server:\" needs a server name."));
        // A server run has no window, so its messages go to StderrText and not into a message box.
        options.showWindow = false;
        options.serverMode = true;
        continue;
      }
      if (argument.startsWith(kClientPidOption)) {
        bool ok = false;
        const QString value = argument.mid(kClientPidOption.size());
        // toInt clears ok for text such as "12x" and for numbers that do not fit an int.
        const int pid = value.toInt(&ok, 10);
        // No process has an id below 1; such a number could only misdirect
        // the watch on the plug-in's process.
        if (!ok || pid <= 0)
          return CannotRun(parse, QCoreApplication::translate(
                                      "CommandLine",
                                      "The option \"-clientpid:\" needs a process id, not \"%1\".")
                                      .arg(value));
        options.clientProcessId = pid;
        options.showWindow = false;
        options.serverMode = true;
        continue;
      }
    }
    // An argument that matched no option arrives here as well, so a misspelt option is treated as
    // a file name.
    switch (AddFileArgument(options.files, argument, supportedSuffixes, &notRegular)) {
      case FileArgumentKind::kMissing:
        // Under "-no-ui" it keeps its place (and its preset) and fails at
        // render time with its name, so the other files are still painted.
        if (firstMissing.isEmpty()) firstMissing = argument;
        options.files.append(argument);
        break;
      case FileArgumentKind::kRejected:
        // The message lists one escaped name per line, without its folder.
        rejectedNames += EscapedFileName(QFileInfo(argument).fileName()) + QLatin1Char('\n');
        break;
      case FileArgumentKind::kOther:
        notRegular.append(argument);
        break;
      // Nothing is left to record: these reach the list through the options.files handed to
      // AddFileArgument.
      case FileArgumentKind::kImage:
      case FileArgumentKind::kFolder:
        break;
    }
  }

  // This waits for the end of the loop because "-no-ui" may come after the missing name.
  if (!firstMissing.isEmpty() && !options.IsCommandLineRender())
    return CannotRun(parse, QCoreApplication::translate("CommandLine",
                                                        "There is no file or folder \"%1\".")
                                .arg(EscapedFileName(firstMissing)));

  // The number of files is final only now, since later arguments can still add some.
  const QString countError = PresetCountError(options.presetArguments.size(), options.files.size());
  if (!countError.isEmpty()) return CannotRun(parse, countError);

  if (!rejectedNames.isEmpty()) parse.rejectedFilesMessage = WrongFormatFilesMessage(rejectedNames);
  if (!notRegular.isEmpty()) {
    QString names;
    for (const QString& path : notRegular) names += EscapedFileName(path) + QLatin1Char('\n');
    parse.notRegularFilesMessage = NotRegularFilesMessage(names);
  }

  if (options.IsCommandLineRender()) {
    QString error;
    // Only a command-line render pairs presets with files here; otherwise filePresets is left as
    // it was.
    if (!AssignFilePresets(options.presetArguments, options.files.size(), &parse.filePresets, &error))
      return CannotRun(parse, error);
  }

  // With "-no-ui a.jpg b.txt" and b.txt rejected, a.jpg is still painted but the exit code is 1;
  // with b.txt alone start turns false too.
  if (!rejectedNames.isEmpty() || !notRegular.isEmpty()) {
    // A script named a file that will not be painted: not a success.
    if (options.IsCommandLineRender()) parse.exitCode = kExitCodeImageFailed;
    if (options.files.isEmpty()) parse.start = false;
  }
  return parse;
}

int CommandLineRunExitCode(const CommandLineParse& parse, bool everyImageRendered) {
  // The code is only ever raised: 0 becomes 1 when an image failed, while a 2 from the parse stays
  // 2. When every image was painted, a 1 set for a rejected name still comes through.
  if (!everyImageRendered && parse.exitCode < kExitCodeImageFailed) return kExitCodeImageFailed;
  return parse.exitCode;
}
