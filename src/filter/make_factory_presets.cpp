// Writes the factory presets into the data folder given as the argument.
#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "filter/factory_presets.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: make_factory_presets <data folder>\n");
    return 2;
  }
  QStringList written;
  const bool ok = WriteFactoryPresets(args[1], &written);
  std::printf("%d factory presets written to %s\n", int(written.size()), qPrintable(args[1]));
  return ok ? 0 : 1;
}
