#include "app/command_line.h"

#include <QCoreApplication>
#include <QFileInfo>

#include "app/file_arguments.h"

namespace {

const QLatin1String kFileOption("-f:");
const QLatin1String kPresetOption("-s:");
const QLatin1String kNoUiOption("-no-ui");
const QLatin1String kServerOption("-server:");
const QLatin1String kClientPidOption("-clientpid:");

CommandLineParse CannotRun(CommandLineParse parse, const QString& error) {
  parse.start = false;
  parse.exitCode = kExitCodeCannotRun;
  parse.error = error;
  return parse;
}

}  // namespace

QString CommandLineParse::MessageBoxText() const {
  return options.showWindow ? rejectedFilesMessage : QString();
}

QString CommandLineParse::StderrText() const {
  QStringList lines;
  if (!options.showWindow && !rejectedFilesMessage.isEmpty())
    lines.append(rejectedFilesMessage.trimmed());
  if (!error.isEmpty()) lines.append(error);
  return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

CommandLineParse ParseCommandLine(const QStringList& arguments,
                                  const QStringList& supportedSuffixes) {
  CommandLineParse parse;
  CommandLineOptions& options = parse.options;
  QString rejectedNames;
  QString firstMissing;
  for (int i = 1; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    if (argument.startsWith(kFileOption)) {
      options.files.append(argument.mid(kFileOption.size()));
    } else if (argument.startsWith(kPresetOption)) {
      options.presetArguments.append(argument.mid(kPresetOption.size()));
    } else if (argument.startsWith(kNoUiOption)) {
      options.showWindow = false;
    } else if (argument.startsWith(kServerOption)) {
      options.serverName = argument.mid(kServerOption.size());
      if (options.serverName.isEmpty())
        return CannotRun(parse, QCoreApplication::translate(
                                    "CommandLine", "The option \"-server:\" needs a server name."));
      options.showWindow = false;
      options.serverMode = true;
    } else if (argument.startsWith(kClientPidOption)) {
      bool ok = false;
      const QString value = argument.mid(kClientPidOption.size());
      const int pid = value.toInt(&ok, 10);
      // No process has an id below 1; such a number could only misdirect
      // the watch on the plug-in's process.
      if (!ok || pid <= 0)
        return CannotRun(
            parse, QCoreApplication::translate(
                       "CommandLine", "The option \"-clientpid:\" needs a process id, not \"%1\".")
                       .arg(value));
      options.clientProcessId = pid;
      options.showWindow = false;
      options.serverMode = true;
    } else {
      switch (AddFileArgument(options.files, argument, supportedSuffixes)) {
        case FileArgumentKind::kMissing:
          // Under "-no-ui" it keeps its place (and its preset) and fails at
          // render time with its name, so the other files are still painted.
          if (firstMissing.isEmpty()) firstMissing = argument;
          options.files.append(argument);
          break;
        case FileArgumentKind::kRejected:
          rejectedNames += QFileInfo(argument).fileName() + QLatin1Char('\n');
          break;
        case FileArgumentKind::kImage:
        case FileArgumentKind::kFolder:
        case FileArgumentKind::kOther:
          break;
      }
    }
  }

  if (!firstMissing.isEmpty() && !options.IsCommandLineRender())
    return CannotRun(parse, QCoreApplication::translate("CommandLine",
                                                        "There is no file or folder \"%1\".")
                                .arg(firstMissing));

  const QString countError = PresetCountError(options.presetArguments.size(), options.files.size());
  if (!countError.isEmpty()) return CannotRun(parse, countError);

  if (!rejectedNames.isEmpty()) parse.rejectedFilesMessage = WrongFormatFilesMessage(rejectedNames);

  if (options.IsCommandLineRender()) {
    QString error;
    if (!AssignFilePresets(options.presetArguments, options.files.size(), &parse.filePresets, &error))
      return CannotRun(parse, error);
  }

  if (!rejectedNames.isEmpty()) {
    // A script named a file that will not be painted: not a success.
    if (options.IsCommandLineRender()) parse.exitCode = kExitCodeImageFailed;
    if (options.files.isEmpty()) parse.start = false;
  }
  return parse;
}

int CommandLineRunExitCode(const CommandLineParse& parse, bool everyImageRendered) {
  if (!everyImageRendered && parse.exitCode < kExitCodeImageFailed) return kExitCodeImageFailed;
  return parse.exitCode;
}
