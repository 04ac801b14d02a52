/*
 * Starts the render tests and holds the state they share: the captured debug lines and the amount
 * of memory the pipeline believes the machine has. main installs both hooks and registers the
 * media before any test runs, and sends settings to a temporary directory so that the user's own
 * are not touched.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>
#include <mutex>

#include "media/media_registry.h"
#include "render/pipeline/full_resolution_render.h"
#include "render/pipeline/render_pipeline.h"
#include "render/render_test_support.h"
#include "render/test_media.h"

namespace render_test {
namespace {

// Guards lines. DebugLines returns a copy made under the lock, so a caller can read it while more
// lines arrive.
std::mutex linesLock;
QStringList lines;
uint64_t injectedMemory = 8ull << 30;

void Capture(const QByteArray& line) {
  std::lock_guard<std::mutex> guard(linesLock);
  lines << QString::fromUtf8(line);
}

uint64_t InjectedMemory() { return injectedMemory; }

}  // namespace

QStringList DebugLines() {
  std::lock_guard<std::mutex> guard(linesLock);
  return lines;
}

void ClearDebugLines() {
  std::lock_guard<std::mutex> guard(linesLock);
  lines.clear();
}

void SetTileSizing(uint64_t memory, const QVariant& favorSpeed) {
  injectedMemory = memory;
  QSettings settings;
  if (favorSpeed.isValid()) settings.setValue(QStringLiteral("Favor Speed Factor"), favorSpeed);
  else settings.remove(QStringLiteral("Favor Speed Factor"));
}

std::shared_ptr<KWImageBuffer> MakeSource(const Rect& rect, int bytesPerSample, const PixelFormat& format) {
  auto buffer = std::make_shared<KWImageBuffer>(rect, bytesPerSample, format.totalChannels);
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x)
      for (int c = 0; c < format.totalChannels; ++c) {
        // At x 1, y 2, channel 1 this is 7 + 26 + 61 = 94. The 16-bit sample is 94 * 37 = 3478;
        // the modulus keeps samples within 0 to 32768.
        const unsigned v = unsigned(x * 7 + y * 13 + c * 61);
        if (bytesPerSample == 1) buffer->ByteAddress(x, y)[c] = (unsigned char)(v % 256);
        else reinterpret_cast<unsigned short*>(buffer->ByteAddress(x, y))[c] = (unsigned short)(v * 37 % 32769);
      }
  return buffer;
}

}  // namespace render_test

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("DauberyTests"));
  QCoreApplication::setApplicationName(QStringLiteral("render_tests"));
  // Deletes its directory when destroyed, so it has to live until the tests have finished.
  QTemporaryDir settingsDir;
  // The tests create QSettings without arguments, which use this format and the names set above.
  // It must therefore come before the first of them.
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
  SetRenderDebugSink(&render_test::Capture);
  SetPhysicalMemoryQuery(&render_test::InjectedMemory);
  test_media::RegisterTestMedia();
  RegisterMedia();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
