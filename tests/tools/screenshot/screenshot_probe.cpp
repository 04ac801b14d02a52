// A small window for the screenshot script's test: a 400 x 300 window at the
// screen's corner that changes colour a few times before it settles on its
// last one, so the script must wait for the screen to settle.
//
//   screenshot_probe --record <file>
//
// writes its arguments, its environment's homes and platform, its screen's
// dots per inch and its process id to <file> before it shows the window. It
// ends by itself after a minute.
#include <QApplication>
#include <QFile>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <iterator>

namespace {

constexpr int kLifetimeMs = 60000;
constexpr int kChangeMs = 150;
// The colours in turn; the script's picture must show the last.
const QColor kColours[] = {Qt::red, Qt::green, Qt::yellow, Qt::magenta, QColor(32, 96, 192)};

class ProbeWindow : public QWidget {
 public:
  ProbeWindow() {
    setGeometry(0, 0, 400, 300);
    timer_.setInterval(kChangeMs);
    QObject::connect(&timer_, &QTimer::timeout, this, [this] {
      if (++colour_ == int(std::size(kColours)) - 1) timer_.stop();
      update();
    });
  }
  void showEvent(QShowEvent*) override { timer_.start(); }
  // A line of text in the top corner shows the scale; the middle stays plain.
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), kColours[colour_]);
    painter.setPen(Qt::white);
    painter.drawText(QRect(8, 8, 384, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Screenshot probe"));
  }

 private:
  QTimer timer_;
  int colour_ = 0;
};

bool Record(const QString& path, const QStringList& arguments) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
  QStringList lines;
  for (const QString& argument : arguments) lines << QStringLiteral("arg ") + argument;
  for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "QT_QPA_PLATFORM",
                           "QT_SCALE_FACTOR", "DISPLAY"})
    lines << QString::fromLatin1(name) + QLatin1Char('=') + qEnvironmentVariable(name);
  lines << QStringLiteral("dpi=%1").arg(qRound(QGuiApplication::primaryScreen()->physicalDotsPerInch()));
  lines << QStringLiteral("pid=%1").arg(QCoreApplication::applicationPid());
  return file.write((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8()) > 0;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QStringList arguments = app.arguments().mid(1);
  if (arguments.size() != 2 || arguments[0] != QLatin1String("--record") || !Record(arguments[1], arguments)) {
    std::fprintf(stderr, "usage: screenshot_probe --record <file>\n");
    return 2;
  }
  ProbeWindow window;
  window.show();
  QTimer::singleShot(kLifetimeMs, &app, [] { QCoreApplication::exit(3); });
  return app.exec();
}
