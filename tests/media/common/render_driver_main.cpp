/*
 * Prepares the process for render tests and returns the test runner's result. Settings and media
 * registration come before the tests start, so test code finds both in place.
 */
#include "media/common/render_driver_main.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include "render/pipeline/full_resolution_render.h"

namespace media_test {
namespace {

void DiscardDebugLine(const QByteArray&) {}

}  // namespace

int RenderDriverMain(int argc, char** argv, void (*registerMedia)()) {
  QCoreApplication app(argc, argv);
  QCoreApplication::setOrganizationName(QStringLiteral("DauberyTests"));
  QCoreApplication::setApplicationName(QStringLiteral("media_tests"));
  // This local lives until the tests have returned; its destructor then removes the folder that
  // holds their user settings.
  QTemporaryDir settingsDir;
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
  SetRenderDebugSink(&DiscardDebugLine);
  if (registerMedia) registerMedia();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

}  // namespace media_test
