// The command line of the main program, read into one record that the
// application object acts on; nothing here shows a window or ends the
// process.
//
// Arguments after the program path, each classified by the first match
// (prefixes case-sensitive):
//   -f:<path>         appended to the files unchecked
//   -s:<preset>       a preset argument (command_line_presets.h)
//   -no-ui...         render the files with the preset, no window
//   -server:<name>    engine of the host plug-in
//   -clientpid:<pid>  the plug-in's process, a decimal number above 0
//   -h, --help        print the usage and quit with 0
//   --                ends the options: every later argument is a path
//   anything else     a path: an image file, a folder (file_arguments.h),
//                     a file of another format (rejected, named in a
//                     message), a pipe, socket or device (refused, named in
//                     a message, never opened), or nothing at all (with a
//                     window the command line cannot run; under "-no-ui"
//                     the path stays in the list and fails when it is
//                     rendered)
//
// Exit codes: 0 when everything asked for was done; 1 when an image could
// not be rendered or saved (or was rejected or refused under "-no-ui"); 2
// when the command line cannot run. Each failure comes with a message for
// stderr, where file names that are not UTF-8 appear escaped
// (EscapedFileName).
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include "app/command_line_presets.h"

enum CommandLineExitCode : int {
  kExitCodeSuccess = 0,
  kExitCodeImageFailed = 1,
  kExitCodeCannotRun = 2,
};

struct CommandLineOptions {
  QStringList files;        // in argument order, folders expanded in place
  QStringList presetArguments;  // "-s:" as written
  bool showWindow = true;   // false after "-no-ui", "-server:" or "-clientpid:"
  QString serverName;
  int clientProcessId = 0;
  bool serverMode = false;

  // The "-no-ui" render of the files (server mode takes precedence).
  bool IsCommandLineRender() const { return !showWindow && !serverMode; }
};

struct CommandLineParse {
  CommandLineOptions options;
  // Under "-no-ui": the preset of each entry of options.files.
  QList<PresetChoice> filePresets;

  // False: quit at once with exitCode.
  bool start = true;
  // When starting, the least code the run ends with: 1 under "-no-ui" once
  // a named file was rejected, else 0 (CommandLineRunExitCode).
  int exitCode = kExitCodeSuccess;
  // Why the command line cannot run; one line, for stderr.
  QString error;
  // The wrong-format message naming the rejected files; empty when none.
  QString rejectedFilesMessage;
  // The message naming the pipes, sockets and devices; empty when none.
  QString notRegularFilesMessage;
  // "-h" or "--help": the usage, for stdout.
  QString usage;

  // Shown as a critical message box with the product name as caption; only
  // with a window.
  QString MessageBoxText() const;
  // Everything stderr must receive, each message ending in a newline;
  // without a window the wrong-format message goes here instead of a box.
  QString StderrText() const;
};

// The usage "-h" prints.
QString CommandLineUsage();

// arguments as QCoreApplication::arguments() gives them, the program path
// first; suffixes as BaseGraphicsApplication::SupportedFileSuffixes.
CommandLineParse ParseCommandLine(const QStringList& arguments,
                                  const QStringList& supportedSuffixes);

// The exit code of a run that started: the parse's least code, raised to 1
// when an image was not rendered and saved.
int CommandLineRunExitCode(const CommandLineParse& parse, bool everyImageRendered);
