// Shared pieces of the render delegate and file-list render tests: the
// application object with a private settings store, recording fakes of the
// progress delegate and the notifier, a host that answers formats, and
// pattern TIFFs.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <memory>

#include "host/fake_host_adapter.h"
#include "host/host_adapter.h"
#include "host/standalone/notifier.h"
#include "imageio/image_fixtures.h"

namespace delegate_test {

inline void EnsureApplication() {
  static int argc = 1;
  static char name[] = "render_delegates_tests";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance()) return;
  new QCoreApplication(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("DauberyTests"));
  QCoreApplication::setApplicationName(QStringLiteral("render_delegates_tests"));
  static QTemporaryDir settingsDir;
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
}

// Polled by the render on the GUI thread; a stage task may set the cancel.
class RecordingProgress : public ProgressAbortDelegate {
 public:
  bool IsAborted() override { return cancel; }
  void SetProgress(double fraction, QString text) override {
    fractions << fraction;
    texts << text;
  }
  void SetImageProgress(int index, int count) override { positions << qMakePair(index, count); }

  std::atomic<bool> cancel{false};
  QList<double> fractions;
  QStringList texts;
  QList<QPair<int, int>> positions;
};

class RecordingNotifier : public UserNotifier {
 public:
  void Warn(const QString&, const QString& text) override { warnings << text; }
  void ShowErrorList(const QString& text) override { lists << text; }
  QStringList warnings;
  QStringList lists;
};

// Answers the format of a buffer by its channel count, as the stand-alone
// adapter does.
class FormatHost : public FakeHostAdapter {
 public:
  PixelFormat GetPixelFormat(std::shared_ptr<KWImageBuffer> buffer) override {
    return buffer && buffer->channels == 4 ? PixelFormat::RGBA() : PixelFormat::RGB();
  }
};

// Writes a pattern TIFF of that size, depth and channel count; returns the path.
inline QString PatternTiff(const QString& path, int width, int height, int bits, int samples) {
  TiffFixture f;
  f.width = width;
  f.height = height;
  f.bits = bits;
  f.samples = samples;
  EXPECT_TRUE(WriteTiffFixture(path, f, PatternSamples(f)));
  return path;
}

}  // namespace delegate_test
