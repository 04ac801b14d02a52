// The uninstaller: takes back what the project's install step placed, as
// its installation record and install log list it.
//
//   "Velquor Daubery 4 Uninstaller" [product display name] [--root <sandbox>]
#include <QApplication>
#include <QCoreApplication>
#include <cstdio>
#include <memory>

#include "uninstaller/uninstaller_flow.h"

int main(int argc, char** argv) {
  const bool hasDisplay = !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
  std::unique_ptr<QCoreApplication> application;
  if (hasDisplay)
    application = std::make_unique<QApplication>(argc, argv);
  else
    application = std::make_unique<QCoreApplication>(argc, argv);
  QList<QByteArray> arguments;
  for (int i = 1; i < argc; ++i) arguments.append(QByteArray(argv[i]));
  const std::unique_ptr<uninstaller::Prompts> prompts =
      hasDisplay ? uninstaller::MakeDialogPrompts() : uninstaller::MakeTerminalPrompts(stdin, stdout);
  return uninstaller::RunUninstaller(uninstaller::ParseCommandLine(arguments), *prompts);
}
