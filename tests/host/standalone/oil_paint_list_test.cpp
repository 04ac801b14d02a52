// A list of two generated files painted in oil through the stand-alone
// adapter, the save delegate and the file-list render: the real medium,
// brushes and papers, each result written beside its source.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <cstring>

#include "filter/general_filter.h"
#include "host/standalone/delegate_test_support.h"
#include "host/standalone/file_list_render.h"
#include "host/standalone/render_delegates.h"
#include "host/standalone/standalone_host_adapter.h"
#include "imageio/image_fixtures.h"
#include "imageio/image_io.h"
#include "params/four_char_code.h"

namespace {

// Share of samples that differ between two loaded files of one layout.
double ChangedShare(const KWImageBuffer& a, const KWImageBuffer& b) {
  int64_t changed = 0;
  // The comparison goes by bytes, so a 16-bit sample counts as two: 120 pixels of three such
  // samples make 720 bytes a row.
  const int64_t rowBytes = int64_t(a.rect.Width()) * a.pixelBytes;
  for (int y = a.rect.top; y < a.rect.bottom; ++y) {
    // Rows start at each buffer's own left edge, but the row numbers of a serve for both, so the
    // two must share their vertical range.
    const unsigned char* p = a.ByteAddress(a.rect.left, y);
    const unsigned char* q = b.ByteAddress(b.rect.left, y);
    for (int64_t i = 0; i < rowBytes; ++i) changed += p[i] != q[i];
  }
  // Needs a rectangle that is not empty, or the division is by zero.
  return double(changed) / double(rowBytes * a.rect.Height());
}

TEST(OilPaintFileListTest, PaintsEveryFileBesideItsSource) {
  delegate_test::EnsureApplication();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString jpeg = dir.filePath(QStringLiteral("field.jpg"));
  ASSERT_TRUE(WriteSamplePictureJpeg(jpeg, 160, 120));
  const QString tiff = delegate_test::PatternTiff(dir.filePath(QStringLiteral("deep.tif")), 120, 90, 16, 3);

  StandaloneHostAdapter host(ParentProcessSource{});
  IGeneralFilter* general = CreateGeneralFilter(&host, 0);
  ASSERT_NE(general, nullptr);
  QList<int> ids;
  // Connected before AddFiles, because the ids are learned from this signal alone.
  QObject::connect(&host, &IHostAdapter::FilesAdded, [&ids](QList<int> added) { ids += added; });
  host.AddFiles({jpeg, tiff});
  ASSERT_EQ(ids.size(), 2);
  for (int id : ids) {
    ParameterMap params = NewParameterMap();
    // Fills in the filter's own defaults first; the medium is set afterwards so that the defaults
    // cannot replace it.
    GeneralFilter::Instance()->GetFilter()->InitParameterMap(params);
    params.insert(Code::FiMO, Code::FiOP);
    host.SetImageParameters(id, params);
  }

  delegate_test::RecordingNotifier notifier;
  SetNotifier(&notifier);
  delegate_test::RecordingProgress progress;
  RenderAndSaveToDiskDelegate delegate(&progress, QString(), QStringLiteral("_oil"));
  Renderer renderer;
  const KWResult result = renderer.RenderFileList(&delegate, ids);
  // Taken out right after the render: the notifier is a local, and a failing ASSERT below returns
  // early, which would leave the global pointer dangling.
  SetNotifier(nullptr);
  EXPECT_EQ(result, KWResult::kDone);
  EXPECT_TRUE(notifier.lists.isEmpty()) << notifier.lists.join(QString()).toStdString();

  const struct {
    QString source, output;
  } files[] = {{jpeg, dir.filePath(QStringLiteral("field_oil.jpg"))}, {tiff, dir.filePath(QStringLiteral("deep_oil.tif"))}};
  for (const auto& f : files) {
    ImageIO source, painted;
    source.Load(f.source);
    painted.Load(f.output);
    // The checks below dereference both images.
    ASSERT_TRUE(source.image && painted.image) << f.output.toStdString();
    // Equal size, depth and channel count are what the user expects of the output and also what
    // ChangedShare relies on for its row length.
    EXPECT_EQ(painted.image->rect, source.image->rect) << f.output.toStdString();
    EXPECT_EQ(painted.image->bytesPerSample, source.image->bytesPerSample) << f.output.toStdString();
    EXPECT_EQ(painted.image->channels, source.image->channels) << f.output.toStdString();
    // Strokes and canvas leave little of the source as it was.
    EXPECT_GT(ChangedShare(*painted.image, *source.image), 0.5) << f.output.toStdString();
  }
  // The filter was created with a pointer to host, so it goes first, while host is still in scope.
  DestroyGeneralFilter(general);
}

}  // namespace
