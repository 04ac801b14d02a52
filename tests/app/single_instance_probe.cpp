// A stand-in for the program's start-up around the single-instance hand-over.
//
//   single_instance_probe <application name> [file ...]
//
// Prints its role ("first", "handed-over" or "own-window: <why>") on one
// line. The first instance then prints "received <n>" and one "file: <name>"
// line per name for each batch it picks up, and ends when its standard input
// is closed. The others end at once.
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>
#include <cstdio>

#include "app/single_instance.h"

namespace {

// Never left behind by a test that failed before closing standard input.
constexpr int kSafetyExitMs = 120000;

void PrintLine(const QString& text) {
  std::fputs(text.toUtf8().constData(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  QStringList arguments = application.arguments();
  if (arguments.size() < 2) {
    std::fputs("usage: single_instance_probe <application name> [file ...]\n", stderr);
    return 2;
  }
  const QString name = arguments.at(1);
  const QStringList files = arguments.mid(2);

  SingleInstanceHandOver handOver(name);
  switch (handOver.HandOffToRunningInstance(files)) {
    case HandOverResult::kHandedOver:
      PrintLine(QStringLiteral("handed-over"));
      return 0;
    case HandOverResult::kOwnWindow:
      PrintLine(QStringLiteral("own-window: ") + handOver.ErrorText());
      return 0;
    case HandOverResult::kFirstInstance:
      break;
  }

  QObject::connect(&handOver, &SingleInstanceHandOver::FilesReceived,
                   [](const QStringList& received) {
                     PrintLine(QStringLiteral("received %1").arg(received.size()));
                     for (const QString& file : received) PrintLine(QStringLiteral("file: ") + file);
                   });
  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, [&input]() {
    char buffer[256];
    if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) {
      input.setEnabled(false);
      QCoreApplication::quit();
    }
  });
  QTimer::singleShot(kSafetyExitMs, []() { QCoreApplication::exit(3); });
  PrintLine(QStringLiteral("first"));
  return application.exec();
}
