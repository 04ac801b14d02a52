// Selecting images, the fallbacks after a failed load, and thumbnails.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <thread>

#include "host/standalone/adapter_test_support.h"
#include "host/standalone/standalone_host_adapter.h"
#include "imageio/image_fixtures.h"

namespace {

// Compared with the first half of each recorded warning; the second half is the message text.
const QString kProduct = "Daubery";

// The path is captured by value, so the source stays valid after the caller's string is gone.
// Version and install folders keep their defaults, which leaves the host kind to depend on the
// path alone.
ParentProcessSource ParentAt(const QString& path) {
  return [path] {
    ParentProcess parent;
    parent.executablePath = path;
    return parent;
  };
}

// Records what the adapter tells the outside world: ID lists per signal, the number of finished
// pyramids, and the warnings. The tests check these next to the adapter's own answers.
class LoadingTest : public ::testing::Test {
 protected:
  LoadingTest() {
    RecordIdSignals(adapter, added, removed, render);
    // There is no context object, so the lambda runs directly at the point where the signal is
    // emitted.
    QObject::connect(&adapter, &IHostAdapter::ImagePyramidDone, [this] { ++pyramidsDone; });
  }

  // A good 8 x 6 RGB TIFF whose first sample is `first`.
  QString GoodFile(const QString& name, uint32_t first = 10) {
    // The fourth sample value goes unused with three channels. `first` is the mark that tells
    // files apart, since CurrentRed reads it back.
    const QString path = dir.filePath(name);
    WriteUniformTiff(path, 8, 6, 8, 3, {{first, 20, 30, 0}});
    return path;
  }
  // A JPEG whose header is intact and whose data ends early: corrupt.
  QString BadFile(const QString& name) {
    const QString path = dir.filePath(name);
    WriteSamplePictureJpeg(path, 64, 48);
    // The bytes must be read before the file is reopened, because WriteOnly truncates it. An
    // existing file of that name is replaced, which lets a test damage an image that was already
    // open.
    const QByteArray bytes = FileBytes(path);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes.left(bytes.size() * 2 / 3));
    return path;
  }
  // The first red sample of the current image.
  int CurrentRed() {
    // One 8-bit, three-channel pixel at the origin. A failed read gives -1, which no sample can
    // equal. An image with four channels would also give -1, since a read with another channel
    // count is refused.
    KWImageBuffer one(Rect(0, 0, 1, 1), 1, 3);
    if (adapter.ReadInputPixels(one) != KWResult::kDone) return -1;
    return one.pixels[0];
  }

  // Members are destroyed in reverse order, so the adapter goes before the notifier and before the
  // folder holding its files.
  QTemporaryDir dir;
  RecordingNotifier notifier;
  StandaloneHostAdapter adapter{ParentAt("/usr/bin/sh")};
  QList<QList<int>> added, removed, render;
  int pyramidsDone = 0;
};

// An unknown ID is not a failed load: the call returns false, but nobody is warned and nothing is
// removed.
TEST_F(LoadingTest, UnknownIdChangesNothing) {
  adapter.AddFiles({GoodFile("a.tif")});
  EXPECT_FALSE(adapter.SelectImage(3, true));
  EXPECT_EQ(adapter.GetCurrentImageID(), -1);
  EXPECT_TRUE(notifier.warnings.isEmpty());
  EXPECT_TRUE(removed.isEmpty());
}

TEST_F(LoadingTest, InteractiveSelectionInstallsTheImageAndItsPyramid) {
  // IDs follow the order of the list, so a.tif is 0 and b.tif is 1.
  adapter.AddFiles({GoodFile("a.tif", 11), GoodFile("b.tif", 22)});
  ASSERT_TRUE(adapter.SelectImage(1, true));
  EXPECT_EQ(adapter.GetCurrentImageID(), 1);
  EXPECT_EQ(adapter.GetImageTitle(), "b.tif");
  EXPECT_EQ(adapter.GetImageBounds(), Rect(0, 0, 8, 6));
  EXPECT_EQ(CurrentRed(), 22);
  // The event loop is not run here, so for an image this small the signal must have come by the
  // time SelectImage returned.
  EXPECT_EQ(pyramidsDone, 1);

  ASSERT_TRUE(adapter.SelectImage(0, false));
  EXPECT_EQ(CurrentRed(), 11);
  EXPECT_EQ(pyramidsDone, 1) << "no pyramid for a non-interactive selection";
}

// One failing file among others; each row a kind of failure and where the
// selection falls back to.
TEST_F(LoadingTest, FailedSelectionsReportOnceAndFallBack) {
  // kNothing has no branch in the loop below, so its path is added without a file behind it.
  enum Make { kTruncated, kNothing, kOversized, kFolder, kEmptyPng };
  struct Case {
    const char* name;
    Make make;
    const char* detail;  // after "Unable to load '<path>'"
  } kinds[] = {
      {"broken.jpg", kTruncated, ": The image may be corrupt."},
      {"picture.png", kEmptyPng, ": Unsupported image format."},
      {"<b>bold & %2.png", kEmptyPng, ": Unsupported image format."},
      {"huge.tif", kOversized, ": Ran out of memory."},
      {"gone.jpg", kNothing, ": There is no such file."},
      {"folder.jpg", kFolder, ": It is a folder, not an image file."},
  };
  for (const Case& k : kinds) {
    SCOPED_TRACE(k.name);
    // Each row gets its own adapter, so the IDs start at 0 again: 0 is the first good file, 1 the
    // failing one, 2 the third.
    StandaloneHostAdapter host{ParentAt("/usr/bin/sh")};
    QList<QList<int>> hostAdded, hostRemoved, hostRender;
    RecordIdSignals(host, hostAdded, hostRemoved, hostRender);
    // The notifier belongs to the fixture and is shared by the rows, so warnings of the previous
    // row must go first.
    notifier.warnings.clear();
    QString bad = dir.filePath(k.name);
    if (k.make == kOversized)
      ASSERT_TRUE(WriteOversizedTiff(bad));
    else if (k.make == kTruncated)
      bad = BadFile(k.name);
    else if (k.make == kFolder)
      ASSERT_TRUE(QDir(dir.path()).mkdir(k.name));
    else if (k.make == kEmptyPng)
      QFile(bad).open(QIODevice::WriteOnly);
    host.AddFiles({GoodFile("first.tif", 1), bad, GoodFile("third.tif", 3)});
    // Image 2 is made current so that the fallback differs from the smallest ID, which is the
    // other possible outcome.
    ASSERT_TRUE(host.SelectImage(2, true));

    // The current image is read again from its file and stays current.
    EXPECT_TRUE(host.SelectImage(1, true));
    // SelectImage returned true although image 1 failed: the result tells whether an image is
    // current afterwards, not whether the requested one loaded.
    EXPECT_EQ(host.GetCurrentImageID(), 2);
    ASSERT_EQ(notifier.warnings.size(), 1);
    EXPECT_EQ(notifier.warnings[0].first, kProduct);
    // The expected text is joined rather than formatted, so a name with markup or a %2 in it must
    // appear in the message literally.
    EXPECT_EQ(notifier.warnings[0].second.toStdString(), ("Unable to load '" + bad + "'" + k.detail).toStdString());
    ASSERT_EQ(hostRemoved.size(), 1);
    EXPECT_EQ(hostRemoved[0], QList<int>{1});
    EXPECT_EQ(host.GetImageIDs(), (QList<int>{0, 2}));
  }
}

// Removing the current image from the table leaves it current, but the next failed load cannot
// fall back to it. Of the remaining IDs 0 and 1, the smallest is taken.
TEST_F(LoadingTest, WithTheCurrentImageGoneTheSmallestIdBecomesCurrent) {
  adapter.AddFiles({GoodFile("a.tif", 1), GoodFile("b.tif", 2), BadFile("c.jpg"), GoodFile("d.tif", 4)});
  ASSERT_TRUE(adapter.SelectImage(3, true));
  adapter.RemoveImages({3});
  EXPECT_EQ(adapter.GetCurrentImageID(), 3) << "kept while other images remain";
  EXPECT_TRUE(adapter.SelectImage(2, true));
  EXPECT_EQ(adapter.GetCurrentImageID(), 0);
  EXPECT_EQ(CurrentRed(), 1);
  // Only the load of c.jpg is reported; moving on to image 0 adds no message.
  EXPECT_EQ(notifier.warnings.size(), 1);
}

// The read half runs on another thread; the adapter changes only when the
// second half installs what it gave.
TEST_F(LoadingTest, PreparedSelectionDecodesAwayFromTheAdapter) {
  const QString bad = BadFile("broken.jpg");
  adapter.AddFiles({GoodFile("a.tif", 11), GoodFile("b.tif", 22), bad});
  ASSERT_TRUE(adapter.SelectImage(0, true));
  // PrepareImageSelection is called on the test's thread and only the function it returns runs on
  // the worker. An empty function yields a null pointer. The join comes before the return, so the
  // result is complete and nothing runs in parallel with the checks.
  const auto readOnThread = [this](int id) {
    std::function<std::shared_ptr<PreparedImage>()> read = adapter.PrepareImageSelection(id);
    std::shared_ptr<PreparedImage> prepared;
    if (!read) return prepared;
    std::thread worker([&] { prepared = read(); });
    worker.join();
    return prepared;
  };

  std::shared_ptr<PreparedImage> b = readOnThread(1);
  ASSERT_TRUE(b);
  // The read has finished, yet the current image, its pixels and the pyramid count are still those
  // of a.tif.
  EXPECT_EQ(adapter.GetCurrentImageID(), 0);
  EXPECT_EQ(CurrentRed(), 11);
  EXPECT_EQ(pyramidsDone, 1);
  ASSERT_TRUE(adapter.SelectPreparedImage(1, b, true));
  EXPECT_EQ(adapter.GetCurrentImageID(), 1);
  EXPECT_EQ(CurrentRed(), 22);
  EXPECT_EQ(pyramidsDone, 1) << "a pyramid that came with the read is not announced";

  // The failure is reported once, here, and the image before stays without
  // being read again.
  std::shared_ptr<PreparedImage> broken = readOnThread(2);
  EXPECT_TRUE(notifier.warnings.isEmpty()) << "nothing reported by the read";
  // Unlike SelectImage, which returns true after a successful fallback, this returns false even
  // though image 1 stays current. The failure travels inside the prepared result and is reported
  // only here.
  EXPECT_FALSE(adapter.SelectPreparedImage(2, broken, true));
  ASSERT_EQ(notifier.warnings.size(), 1);
  EXPECT_EQ(notifier.warnings[0].second, "Unable to load '" + bad + "': The image may be corrupt.");
  ASSERT_EQ(removed.size(), 1);
  EXPECT_EQ(removed[0], QList<int>{2});
  EXPECT_EQ(adapter.GetCurrentImageID(), 1);
  EXPECT_EQ(CurrentRed(), 22);
  EXPECT_EQ(pyramidsDone, 1);

  // An image removed between the halves, or never open: nothing to report.
  std::shared_ptr<PreparedImage> a = readOnThread(0);
  adapter.RemoveImages({0});
  EXPECT_FALSE(adapter.SelectPreparedImage(0, a, true));
  EXPECT_FALSE(adapter.SelectPreparedImage(9, readOnThread(9), true));
  EXPECT_EQ(notifier.warnings.size(), 1);
  EXPECT_EQ(adapter.GetCurrentImageID(), 1);
}

// The pyramid made with a prepared read is complete at once and holds what
// the selection's own build fills in the background: reduced reads agree.
TEST_F(LoadingTest, APreparedSelectionBringsItsWholePyramid) {
  const QString path = dir.filePath("photo.jpg");
  ASSERT_TRUE(WriteSamplePictureJpeg(path, 200, 150));
  // A quarter of 200 x 150, with 37.5 cut to 37, so a pyramid level can serve as the source
  // instead of the full image.
  const Point reduced{50, 37};
  // Gathers the samples row by row, 150 bytes for each of 37 rows. Padding between rows is left
  // out, so two results can be compared as plain byte arrays.
  const auto reducedRead = [&reduced](StandaloneHostAdapter& host, bool usePyramid) {
    Image<unsigned char> read(PixelFormat::RGB(), Rect(0, 0, reduced.x, reduced.y));
    EXPECT_EQ(int(host.ReadPyramidPixels(read, reduced, usePyramid)), 0);
    QByteArray samples;
    for (int y = 0; y < reduced.y; ++y)
      samples.append(reinterpret_cast<const char*>(read.buffer.ByteAddress(0, y)), reduced.x * 3);
    return samples;
  };

  adapter.AddFiles({path});
  ASSERT_TRUE(adapter.SelectImage(0, true));
  // This pyramid is finished in the background, so the loop handles events until its signal
  // arrives. Five seconds bound the wait, and the assertion below then fails instead of hanging.
  QElapsedTimer bound;
  bound.start();
  while (pyramidsDone == 0 && bound.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_EQ(pyramidsDone, 1);
  const QByteArray fromLevels = reducedRead(adapter, true);
  // If both sources gave the same bytes, the comparison at the end could not show that the
  // prepared image really read from its pyramid.
  ASSERT_NE(fromLevels, reducedRead(adapter, false)) << "levels and the full image must read apart";

  // A second adapter opens the same file by the prepared route. Events are not processed between
  // its selection and the read, so levels still being built would show up as a difference.
  StandaloneHostAdapter prepared{ParentAt("/usr/bin/sh")};
  int preparedPyramids = 0;
  QObject::connect(&prepared, &IHostAdapter::ImagePyramidDone, [&] { ++preparedPyramids; });
  prepared.AddFiles({path});
  std::function<std::shared_ptr<PreparedImage>()> read = prepared.PrepareImageSelection(0);
  std::shared_ptr<PreparedImage> made;
  std::thread worker([&] { made = read(); });
  worker.join();
  ASSERT_TRUE(prepared.SelectPreparedImage(0, made, true));
  EXPECT_EQ(reducedRead(prepared, true), fromLevels);
  EXPECT_EQ(preparedPyramids, 0);
}

TEST_F(LoadingTest, NonInteractiveFailureAddsOneLine) {
  const QString bad = dir.filePath("picture.png");
  // The temporary QFile creates an empty file and closes it at the end of the statement.
  QFile(bad).open(QIODevice::WriteOnly);
  adapter.AddFiles({GoodFile("a.tif"), bad});
  ASSERT_TRUE(adapter.SelectImage(0, false));
  // True, because image 0 takes over again. Without a user to ask, the message goes to LoadErrors,
  // ended by a line break, and not to the notifier.
  EXPECT_TRUE(adapter.SelectImage(1, false));
  EXPECT_TRUE(notifier.warnings.isEmpty());
  EXPECT_EQ(adapter.LoadErrors(), "Unable to load '" + bad + "': Unsupported image format.\n");
  EXPECT_EQ(pyramidsDone, 0);
}

TEST_F(LoadingTest, LastImageFailingEmptiesTheTableAndDropsTheImage) {
  // The good picture is 16 x 12. BadFile later writes over the same path, so the table entry stays
  // as it was while its file goes bad.
  const QString good = dir.filePath("a.jpg");
  ASSERT_TRUE(WriteSamplePictureJpeg(good, 16, 12));
  adapter.AddFiles({good});
  ASSERT_TRUE(adapter.SelectImage(0, true));
  // The file is damaged, then selected again.
  BadFile("a.jpg");
  // The failing image is itself the current one and the only entry, so there is nothing to fall
  // back to and the call returns false.
  EXPECT_FALSE(adapter.SelectImage(0, true));
  EXPECT_EQ(notifier.warnings.size(), 1);
  EXPECT_EQ(adapter.GetImageCount(), 0);
  EXPECT_EQ(adapter.GetCurrentImageID(), -1);
  // Nothing of the removed image is served any more.
  EXPECT_EQ(adapter.GetImageBounds(), Rect());
  EXPECT_EQ(adapter.GetImageTitle(), QString());
  EXPECT_EQ(CurrentRed(), -1);
  // Scaled and pyramid reads are checked as well as the plain one, since each could otherwise keep
  // serving the dropped pixels.
  KWImageBuffer scaled(Rect(0, 0, 4, 3), 1, 3);
  EXPECT_EQ(int(adapter.ReadScaledInputPixels(scaled, Point{4, 3})), -1);
  Image<unsigned char> pyramidRead(PixelFormat::RGB(), Rect(0, 0, 8, 6));
  EXPECT_EQ(int(adapter.ReadPyramidPixels(pyramidRead, Point{8, 6}, true)), -1);
}

TEST_F(LoadingTest, RemovingEveryImageDropsTheCurrentOne) {
  adapter.AddFiles({GoodFile("a.tif"), GoodFile("b.tif")});
  ASSERT_TRUE(adapter.SelectImage(1, true));
  // Both go in one call. While another image remained, the removed one would stay current; with
  // the table empty it is dropped.
  adapter.RemoveImages({0, 1});
  EXPECT_EQ(adapter.GetCurrentImageID(), -1);
  EXPECT_EQ(adapter.GetImageBounds(), Rect());
  EXPECT_EQ(CurrentRed(), -1);
}

// Runs the selection inside the event loop: 0 when it quit the
// application, else 99 from the next pass of the loop.
int ExitCodeAroundSelection(StandaloneHostAdapter& host, int id, bool& selected) {
  // The outer timer fires once exec is running, because a quit requested before that would have no
  // effect. If the selection quits, exec returns 0 before the inner timer gets its turn. The
  // references captured stay valid, since exec returns before this function does.
  QTimer::singleShot(0, [&] {
    selected = host.SelectImage(id, true);
    QTimer::singleShot(0, [] { QCoreApplication::exit(99); });
  });
  return QCoreApplication::exec();
}

// A stand-alone start keeps running with an empty table, so the loop ends with 99. A program
// started by an external editor has nothing left to do and ends with 0.
TEST_F(LoadingTest, OnlyAnExternalEditorQuitsWhenItsLastImageFails) {
  struct Case {
    const char* parent;
    int exitCode;
  } cases[] = {{"/usr/bin/sh", 99}, {"/opt/lightroom.exe", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.parent);
    StandaloneHostAdapter host{ParentAt(c.parent)};
    // This file is never created, so the load fails because it is missing.
    host.AddFiles({dir.filePath("only.png")});
    // Starts as true, so the false expected below must come from the selection.
    bool selected = true;
    notifier.warnings.clear();
    EXPECT_EQ(ExitCodeAroundSelection(host, 0, selected), c.exitCode);
    EXPECT_FALSE(selected);
    EXPECT_EQ(notifier.warnings.size(), 1);
    EXPECT_EQ(host.GetImageCount(), 0);
  }
}

TEST_F(LoadingTest, ThumbnailSourceReadsWithoutChangingTheCurrentImage) {
  const QString rgba = dir.filePath("rgba.tif");
  // Pure red with full alpha in 16 bits and four channels, unlike the 8-bit RGB image that is
  // current, so a mix-up of the two would show in each check.
  ASSERT_TRUE(WriteUniformTiff(rgba, 5, 4, 16, 4, {{65535, 0, 0, 65535}}));
  adapter.AddFiles({GoodFile("a.tif", 7), rgba});
  ASSERT_TRUE(adapter.SelectImage(0, true));

  // Starts with a format that differs from the result, which makes it visible whether the call
  // wrote to it.
  PixelFormat format = PixelFormat::OneChannel();
  const std::shared_ptr<KWImageBuffer> pixels = adapter.LoadThumbnailSource(1, format);
  ASSERT_TRUE(pixels);
  EXPECT_EQ(pixels->rect, Rect(0, 0, 5, 4));
  EXPECT_EQ(pixels->bytesPerSample, 2);
  // 16-bit samples are held on a scale up to 32768, so the file's 65535 arrives as 32768.
  EXPECT_EQ(SampleAt(*pixels, 0, 0, 0), 32768u);
  EXPECT_EQ(format.colorModel, 0);
  EXPECT_TRUE(format.hasAlpha);
  EXPECT_EQ(format.totalChannels, 4);
  EXPECT_EQ(adapter.GetCurrentImageID(), 0);
  EXPECT_EQ(CurrentRed(), 7);
  EXPECT_EQ(adapter.GetImageTitle(), "a.tif");

  format = PixelFormat::OneChannel();
  EXPECT_EQ(adapter.LoadThumbnailSource(9, format), nullptr);
  EXPECT_EQ(format.colorModel, kColorModelNone) << "untouched";
  EXPECT_TRUE(notifier.warnings.isEmpty());
}

TEST_F(LoadingTest, BrokenThumbnailSourceIsRemovedAndReported) {
  const QString corrupt = BadFile("broken.jpg");
  const QString huge = dir.filePath("huge.tif");
  ASSERT_TRUE(WriteOversizedTiff(huge));
  adapter.AddFiles({GoodFile("a.tif", 7), corrupt, huge});
  ASSERT_TRUE(adapter.SelectImage(0, true));
  // The oversized file's message ends after its path here, while a failed selection of such a file
  // adds that memory ran out.
  struct Case {
    int id;
    QString text;
  } cases[] = {
      {1, "Unable to load '" + corrupt + "': The image may be corrupt."},
      {2, "Unable to load '" + huge + "'"},
  };
  for (const Case& c : cases) {
    notifier.warnings.clear();
    // Cleared for each row, so the check below proves exactly one signal with one ID per failure.
    removed.clear();
    PixelFormat format = PixelFormat::OneChannel();
    EXPECT_EQ(adapter.LoadThumbnailSource(c.id, format), nullptr);
    EXPECT_EQ(format.colorModel, kColorModelNone);
    ASSERT_EQ(notifier.warnings.size(), 1);
    EXPECT_EQ(notifier.warnings[0].first, kProduct);
    EXPECT_EQ(notifier.warnings[0].second, c.text);
    EXPECT_EQ(removed, QList<QList<int>>{{c.id}});
  }
  // Two other images were removed, but the current one was neither reloaded nor replaced.
  EXPECT_EQ(adapter.GetCurrentImageID(), 0);
  EXPECT_EQ(CurrentRed(), 7);
}

TEST_F(LoadingTest, ThumbnailSourceReadOffTheGuiThreadReportsOnlyWhenHandedBack) {
  const QString corrupt = BadFile("broken.jpg");
  adapter.AddFiles({GoodFile("a.tif", 7), corrupt});
  struct Case {
    int id;
    bool reads;
    QString failure;
  } cases[] = {
      {0, true, QString()},
      {1, false, "Unable to load '" + corrupt + "': The image may be corrupt."},
      {9, false, QString()},  // not open: nothing to tell
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    // Prepared on the test's thread and run on the worker. The outcome comes back in the result as
    // pixels and format or as a failure text, so the worker need not touch the notifier or the
    // table.
    const std::function<ThumbnailSourceRead()> read = adapter.PrepareThumbnailSourceRead(c.id);
    ThumbnailSourceRead result;
    std::thread worker([&] { result = read(); });
    worker.join();
    EXPECT_EQ(result.pixels != nullptr, c.reads);
    EXPECT_EQ(result.failure, c.failure);
    if (c.reads) {
      EXPECT_EQ(result.pixels->rect, Rect(0, 0, 8, 6));
      EXPECT_EQ(result.format.totalChannels, 3);
    }
    EXPECT_TRUE(notifier.warnings.isEmpty()) << "the read itself tells nobody";
    EXPECT_TRUE(removed.isEmpty());
  }
  // Handing the text back does what LoadThumbnailSource does by itself on a failure: it warns once
  // and removes the image.
  adapter.ThumbnailSourceFailed(1, cases[1].failure);
  ASSERT_EQ(notifier.warnings.size(), 1);
  EXPECT_EQ(notifier.warnings[0].first, kProduct);
  EXPECT_EQ(notifier.warnings[0].second, cases[1].failure);
  EXPECT_EQ(removed, QList<QList<int>>{{1}});
}

}  // namespace
