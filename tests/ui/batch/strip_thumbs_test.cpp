// The strip's effect thumbnails: when passes run, which image goes first,
// the geometry, what a finished or failed job leaves behind, and the cache
// of reduced sources. A scripted worker stands in for the renderer, so every
// job ends when and how a test says; the last tests run the real one.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QIcon>
#include <QImage>
#include <QMap>
#include <QSet>
#include <cstdlib>
#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "batch/batch_test_application.h"
#include "batch/batch_test_images.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "params/four_char_code.h"
#include "services/settings_sandbox.h"
#include "services/test_clock.h"
#include "ui/batch/multiple_thumbnails_widget.h"
#include "ui/batch/strip_thumb_worker.h"
#include "wait/bounded_wait.h"

namespace {

using Job = RenderContext<unsigned char>;

// What the strip asked of its worker.
struct WorkerLog {
  std::vector<int> sourced;  // source steps, in order
  std::atomic<bool> abortSource{false};  // what the next source step reads
  // While true, StartSource leaves its step waiting, and a test can act on the strip before it
  // calls RunHeldSource.
  bool holdSource = false;
  std::vector<int> started;
  // Runs parallel to started. The log shares each job, so its images can still be compared after
  // the strip has let go of it.
  std::vector<std::shared_ptr<Job>> contexts;
  int aborts = 0;
  // Null while no worker lives: the constructor sets it and the destructor clears it. A strip must
  // be gone before the next one makes its worker, or the old destructor would clear the new
  // pointer.
  class ScriptedWorker* worker = nullptr;
};

// The strip owns the worker, but the log belongs to the fixture, so what was recorded can be read
// after the strip is gone. A render job does nothing by itself and lasts until the test calls
// Finish.
class ScriptedWorker : public StripThumbWorker {
 public:
  explicit ScriptedWorker(WorkerLog* log) : log_(log) { log_->worker = this; }
  ~ScriptedWorker() override { log_->worker = nullptr; }

  // The source step runs at once, on the test's thread, unless the log
  // holds it for RunHeldSource.
  void StartSource(int imageID, StripSourceStep step) override {
    log_->sourced.push_back(imageID);
    // An abort of an earlier job must not reach this step. Abort can set the flag again while the
    // step is held.
    log_->abortSource = false;
    SetBusy();
    held_ = std::move(step);
    if (!log_->holdSource) RunHeldSource();
  }
  void RunHeldSource() {
    // The step is moved out first, so held_ is free before the step runs. Calling this with no
    // step held would invoke an empty function.
    StripSourceStep step = std::move(held_);
    held_ = nullptr;
    StripThumbSource source = step(log_->abortSource);
    // An abort counts even if the step itself took no notice of the flag.
    if (log_->abortSource) source.aborted = true;
    DeliverSource(std::move(source));
  }
  bool Start(int imageID, std::shared_ptr<Job> context) override {
    log_->started.push_back(imageID);
    // The log takes its copy before the next line moves the pointer away.
    log_->contexts.push_back(context);
    context_ = std::move(context);
    SetBusy();
    return true;
  }
  void Abort() override {
    // Aborting only leaves a note and raises the flag; the job still has to be ended by the test,
    // with Finish or RunHeldSource.
    ++log_->aborts;
    log_->abortSource = true;
  }
  std::shared_ptr<Job> Context() const override { return context_; }

  // The job ends; on 0 its output is painted one colour first.
  void Finish(int result) {
    // Any result but 0 leaves the output as it was.
    if (result == 0 && context_) {
      const Rect r = context_->outputImage->GetRect();
      // Right and bottom are exclusive: a rectangle (0, 0, 81, 61) has columns 0 to 80 and rows 0
      // to 60.
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
          unsigned char* p = context_->outputImage->PixelAddress(x, y);
          p[0] = 255;
          p[1] = 0;
          p[2] = 0;
        }
    }
    emit finished(QString(), QVariant(), result);
  }

 private:
  WorkerLog* log_;
  StripSourceStep held_;
  std::shared_ptr<RenderContext<unsigned char>> context_;
};

// Counts the thumbnail loads per image and fails those of the listed ones:
// silently (as an adapter that told the user itself) or with a reason for
// ThumbnailSourceFailed, which is recorded.
class LoadCountingHost : public InMemoryHostAdapter {
 public:
  std::shared_ptr<KWImageBuffer> LoadThumbnailSource(int id, PixelFormat& format) override {
    // Counted before the check, so a load that fails counts too.
    ++loads[id];
    if (failing.contains(id)) return nullptr;
    return InMemoryHostAdapter::LoadThumbnailSource(id, format);
  }
  std::function<ThumbnailSourceRead()> PrepareThumbnailSourceRead(int id) override {
    // Images outside this set are not counted here but in LoadThumbnailSource, so one load is not
    // counted twice.
    if (!failingWithReason.contains(id)) return InMemoryHostAdapter::PrepareThumbnailSourceRead(id);
    ++loads[id];
    // The reader captures nothing, so running it later touches neither the host nor its lists.
    return [] {
      ThumbnailSourceRead read;
      read.failure = QStringLiteral("not a picture");
      return read;
    };
  }
  void ThumbnailSourceFailed(int id, const QString& reason) override {
    reported.append({id, reason});
    // The base class still does its part after the failure has been recorded.
    InMemoryHostAdapter::ThumbnailSourceFailed(id, reason);
  }
  QMap<int, int> loads;
  QSet<int> failing;
  QSet<int> failingWithReason;
  QList<QPair<int, QString>> reported;
};

void PumpPostedEvents() {
  // Several rounds also take events that were posted by the handlers of an earlier round.
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

QRgb IconCentre(const QListWidgetItem* item, int size) {
  const QImage picture = item->icon().pixmap(size, size).toImage();
  // 0 is fully transparent, so a missing picture cannot be mistaken for one of the opaque colours
  // the tests compare with.
  return picture.isNull() ? 0 : picture.pixel(size / 2, size / 2);
}

class StripThumbsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BatchTestApp(); }

  void SetUp() override {
    general_ = CreateGeneralFilter(&host_, 0);
    // With the preview done a pass may start a job at once; tests of the waiting turn this off
    // again.
    window_->SetPreviewDone(true);
    // The factory must be in place before a strip is made. It captures this, so TearDown has to
    // put the previous one back.
    previousFactory_ = SetStripThumbWorkerFactory([this] { return std::make_unique<ScriptedWorker>(&log_); });
  }
  void TearDown() override {
    // The strip goes first: its worker's destructor writes to log_, and the general filter must
    // still exist while the strip does.
    strip_.reset();
    SetStripThumbWorkerFactory(previousFactory_);
    DestroyGeneralFilter(general_);
  }

  // count images of width x height in host, window and strip, in that
  // order; the strip is made before the first.
  std::vector<int> AddImages(int count, int width = 40, int height = 30) {
    // Later calls add to the same strip, until a test resets it.
    if (!strip_) {
      strip_ = std::make_unique<MultipleThumbnailsWidget>(nullptr, 75, 0.0f, 1, false, 0, false);
      // Removing images from the host is what takes their items out of the strip.
      QObject::connect(&host_, &IHostAdapter::FilesRemoved, strip_.get(), &MultipleThumbnailsWidget::filesRemoved);
    }
    std::vector<int> ids;
    for (int i = 0; i < count; ++i) {
      // The host hands out the id under which the window and the strip then file the same image.
      const int id = host_.AddImage(*GradientBatchImage(width, height, i));
      window_->CreateEntry(id);
      // An even grey serves as the placeholder, easy to tell from the red that Finish paints.
      strip_->AddImage(id, *SolidBatchImage(20, 20, PixelFormat::RGB(), 90, 90, 90),
                       QStringLiteral("image%1.jpg").arg(id), QString());
      ids.push_back(id);
    }
    return ids;
  }

  // Valid only while a strip with its worker exists; otherwise the pointer is null.
  ScriptedWorker& Worker() { return *log_.worker; }
  // Time passes; what the passes posted (the source step's report) is
  // taken.
  void Advance(int ms) {
    clock_.Advance(ms);
    PumpPostedEvents();
  }
  // The job of the last pass ends with result and the strip takes it.
  void FinishJob(int result) {
    Worker().Finish(result);
    PumpPostedEvents();
  }

  SettingsSandbox sandbox_;
  TestClock clock_;
  LoadCountingHost host_;
  IGeneralFilter* general_ = nullptr;
  ScopedFakeBatchWindow window_;
  // Declared before strip_, so the log outlives the worker that writes to it.
  WorkerLog log_;
  StripThumbWorkerFactory previousFactory_;
  std::unique_ptr<MultipleThumbnailsWidget> strip_;
};

TEST_F(StripThumbsTest, PassesRunOnlyForStandAloneAndEditorHostsWithTwoImages) {
  const struct {
    int hostKind;
    int images;
    bool renders;
  } cases[] = {
      {IHostAdapter::Standalone, 2, true},
      {IHostAdapter::External, 2, true},
      {IHostAdapter::Plugin, 2, false},
      {IHostAdapter::Standalone, 1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "host kind " << c.hostKind << ", " << c.images << " images");
    strip_.reset();
    log_.started.clear();
    host_.SetHostKind(c.hostKind);
    AddImages(c.images);
    EXPECT_EQ(strip_->IsPassScheduled(), c.renders);
    Advance(50);
    EXPECT_EQ(log_.started.size(), c.renders ? 1u : 0u);
    // The host and the window keep their images when the strip is reset. Left there, they would
    // add to the image count of the next case.
    for (int id : host_.GetImageIDs()) window_->RemoveEntry(id);
    host_.RemoveImages(host_.GetImageIDs());
  }
}

TEST_F(StripThumbsTest, WaitsForThePreviewWithoutStartingAJob) {
  window_->SetPreviewDone(false);
  AddImages(2);
  // A pass is due 50 ms after it was scheduled: at 49 nothing has run, and one more millisecond
  // runs the pass, which finds the preview unfinished.
  Advance(49);
  EXPECT_TRUE(log_.started.empty());
  Advance(1);
  EXPECT_TRUE(log_.started.empty());
  EXPECT_TRUE(strip_->IsPassScheduled()) << "a waiting pass schedules the next";
  // The waiting pass has taken nothing off the queue.
  EXPECT_EQ(strip_->ThumbnailQueue().size(), 2);

  window_->SetPreviewDone(true);
  Advance(50);
  ASSERT_EQ(log_.started.size(), 1u);
  EXPECT_TRUE(strip_->IsRenderingThumbnail());
  EXPECT_EQ(strip_->RenderingImageID(), log_.started[0]);
}

// Distances count from row 5. Rows 8 and 2 are both 3 away, so the one queued first wins; 6 is 1
// away against 4 for row 9, and 5 itself beats 0.
TEST_F(StripThumbsTest, NearestRowGoesFirstAndTheEarlierQueuedOnATie) {
  const struct {
    int firstQueuedRow;
    int secondQueuedRow;
    int expectedRow;
  } cases[] = {{8, 2, 8}, {2, 8, 2}, {9, 6, 6}, {0, 5, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "queued rows " << c.firstQueuedRow << ", " << c.secondQueuedRow);
    strip_.reset();
    log_.started.clear();
    // While the preview is unfinished no job can start and take an item from the queue being
    // prepared.
    window_->SetPreviewDone(false);
    AddImages(10);
    // Adding images has queued them all. Taking until -1 empties the queue, so it holds just the
    // two rows of the case.
    while (strip_->TakeNextQueuedImage() != -1) {
    }
    for (int row : {c.firstQueuedRow, c.secondQueuedRow}) {
      // ClearAndSelect leaves this row alone selected, so the refresh queues one item and the
      // loop's order becomes the queue's order.
      strip_->SetCurrentImageRow(row, QItemSelectionModel::ClearAndSelect, false, false, true);
      strip_->RefreshSelectedThumbnails(nullptr);
    }
    // Moved after the queueing: what counts is the distance from the row that is current when the
    // pass runs.
    strip_->SetCurrentImageRow(5, QItemSelectionModel::ClearAndSelect, false, false, true);
    window_->SetPreviewDone(true);
    Advance(50);
    ASSERT_EQ(log_.started.size(), 1u);
    EXPECT_EQ(log_.started[0], MultipleThumbnailsWidget::ImageIDOf(strip_->item(c.expectedRow)));
    strip_.reset();
    for (int id : host_.GetImageIDs()) window_->RemoveEntry(id);
    host_.RemoveImages(host_.GetImageIDs());
  }
}

TEST_F(StripThumbsTest, GeometryFitsNinetyPercentOfTheItem) {
  const ParameterMap plain = NewParameterMap();
  ParameterMap leftHalf = NewParameterMap();
  leftHalf.insert(FourCC("Sscr"), 0.5);
  const struct {
    const char* name;
    int width, height, item;
    // A reference, so both maps have to be declared before the table and live as long as it.
    const ParameterMap& params;
    Rect output, sourceScale;
    double scale;
  } cases[] = {
      // 81 / 4000 = 0.02025 < 81 / 3000; 3000 x 0.02025 = 60.75 -> 61.
      {"reduced", 4000, 3000, 90, plain, Rect(0, 0, 81, 61), Rect(0, 0, 81, 61), 0.02025},
      // 81 / 40 = 2.025; the source is enlarged to the output.
      {"enlarged", 40, 30, 90, plain, Rect(0, 0, 81, 61), Rect(0, 0, 81, 61), 2.025},
      // Below 11 px the fit is 10 px: 10 / 100.
      {"tiny item", 100, 50, 5, plain, Rect(0, 0, 10, 5), Rect(0, 0, 10, 5), 0.1},
      // Crop 2000 x 3000: s' = min(81 / 2000, 81 / 3000) = 0.027.
      {"cropped", 4000, 3000, 90, leftHalf, Rect(0, 0, 81, 61), Rect(0, 0, 108, 81), 0.027},
      // Crop 20 x 30 fits unscaled: the whole source at scale 1.
      {"cropped small", 40, 30, 90, leftHalf, Rect(0, 0, 81, 61), Rect(0, 0, 40, 30), 1.0},
  };
  std::shared_ptr<Filter> filter = CreateFilter(0);
  ASSERT_TRUE(filter);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rect sourceScale, output;
    double scale = 0;
    // An item of 90 px allows 90% of it, 81 px, in each direction, and the smaller of the two
    // ratios is used. For the small crop, min(81 / 20, 81 / 30) = 2.7 would enlarge, so the source
    // stays at scale 1, unlike the uncropped image of the same size.
    MultipleThumbnailsWidget::ComputeThumbnailRects(*filter, c.width, c.height, c.item, c.item, c.params,
                                                    sourceScale, output, scale);
    EXPECT_EQ(output, c.output);
    EXPECT_EQ(sourceScale, c.sourceScale);
    EXPECT_NEAR(scale, c.scale, 1e-12);
  }
}

TEST_F(StripThumbsTest, AJobRendersTheCachedSourceIntoTheItemsOutput) {
  AddImages(2, 40, 30);
  Advance(50);
  ASSERT_EQ(log_.started.size(), 1u);
  const int id = log_.started[0];
  const BatchImageEntry entry = window_->GetImageEntry(id);
  const int item = strip_->MaximumItemSize();
  Rect expectedSource, expectedOutput;
  double expectedScale = 0;
  std::shared_ptr<Filter> filter = CreateFilter(0);
  // The expected geometry comes from the same static function with a fresh parameter map, since
  // the item size depends on the strip's height. The numbers themselves are checked in the
  // geometry test.
  MultipleThumbnailsWidget::ComputeThumbnailRects(*filter, 40, 30, item, item, NewParameterMap(), expectedSource,
                                                  expectedOutput, expectedScale);

  ASSERT_TRUE(entry.scaledSource);
  EXPECT_EQ(entry.scaledSource->GetRect(), expectedSource);
  // The bounds kept in the entry are those of the full image, not of the reduced source.
  EXPECT_EQ(entry.imageBounds, Rect(0, 0, 40, 30));
  EXPECT_EQ(entry.filterRect, Rect(0, 0, 40, 30));
  EXPECT_EQ(entry.maskBounds, Rect(0, 0, 40, 30));
  EXPECT_EQ(entry.format.totalChannels, 3);
  EXPECT_DOUBLE_EQ(entry.scale, expectedScale);

  const Job& job = *log_.contexts[0];
  EXPECT_EQ(job.inputImage, entry.scaledSource) << "the cached source is shared, not copied";
  EXPECT_EQ(job.renderRect, expectedSource);
  EXPECT_EQ(job.outputBounds, expectedOutput);
  EXPECT_EQ(job.outputImage->GetRect(), expectedOutput);
  EXPECT_EQ(job.filterRect, Rect(0, 0, 40, 30));
  EXPECT_EQ(job.scaledMaskRect, expectedSource);
  // The job's scale runs the other way from the entry's: original pixels per reduced pixel. For a
  // width of 81 it is 40 / 81, about 0.49, where the entry holds 2.025.
  EXPECT_DOUBLE_EQ(job.scale, 40.0 / expectedSource.Width());
  ASSERT_NE(job.parameters, nullptr);

  FinishJob(0);
  EXPECT_FALSE(strip_->IsRenderingThumbnail());
  EXPECT_EQ(IconCentre(strip_->ItemOfImage(id), item), qRgb(255, 0, 0)) << "the painting replaced the placeholder";
  // The second image is still queued, so the finished job leads to another pass.
  EXPECT_TRUE(strip_->IsPassScheduled());
}

TEST_F(StripThumbsTest, RefreshDuringAJobAbortsItAndQueuesEachItemOnce) {
  AddImages(3);
  Advance(50);
  ASSERT_EQ(log_.started.size(), 1u);
  strip_->RefreshAllThumbnails();
  EXPECT_EQ(log_.aborts, 1);
  // The running job had left two items in the queue; the refresh queues all three, the one being
  // rendered included.
  EXPECT_EQ(strip_->ThumbnailQueue().size(), 3);
  FinishJob(1);
  EXPECT_EQ(strip_->ThumbnailQueue().size(), 3) << "the aborted item was queued by the refresh already";
  EXPECT_FALSE(strip_->IsRenderingThumbnail());

  // An aborted job that the refresh did not cover goes back to the end.
  Advance(50);
  ASSERT_EQ(log_.started.size(), 2u);
  EXPECT_EQ(strip_->ThumbnailQueue().size(), 2);
  // A second non-zero result, to show that it is handled like the 1 above. This time no refresh
  // has queued the item, so the strip puts it back itself.
  FinishJob(-108);
  ASSERT_EQ(strip_->ThumbnailQueue().size(), 3);
  EXPECT_EQ(MultipleThumbnailsWidget::ImageIDOf(strip_->ThumbnailQueue().last()), log_.started[1]);
}

TEST_F(StripThumbsTest, RefreshingTheSelectionQueuesItWithoutAborting) {
  const std::vector<int> ids = AddImages(4);
  while (strip_->TakeNextQueuedImage() != -1) {
  }
  strip_->item(1)->setSelected(true);
  strip_->item(3)->setSelected(true);
  // The old value must be gone afterwards: the list is replaced, not added to.
  std::vector<int> refreshed{99};
  strip_->RefreshSelectedThumbnails(&refreshed);
  EXPECT_EQ(refreshed, (std::vector<int>{ids[1], ids[3]}));
  strip_->RefreshSelectedThumbnails(&refreshed);
  EXPECT_EQ(strip_->ThumbnailQueue().size(), 2) << "queued items are not queued twice";
  EXPECT_EQ(log_.aborts, 0);
}

TEST_F(StripThumbsTest, AJobEndingAfterItsImageWentSetsNothing) {
  AddImages(3);
  Advance(50);
  ASSERT_EQ(log_.started.size(), 1u);
  const int rendering = log_.started[0];
  // The strip learns of this through FilesRemoved and drops the item while its job is still
  // running.
  host_.RemoveImages({rendering});
  ASSERT_EQ(strip_->count(), 2);
  std::vector<qint64> icons;
  // The cache key changes when an icon is replaced, so equal keys show that the remaining items
  // were left alone.
  for (int row = 0; row < strip_->count(); ++row) icons.push_back(strip_->item(row)->icon().cacheKey());

  // The job ends as a success, with a painted output that no longer has an item to go to.
  FinishJob(0);
  for (int row = 0; row < strip_->count(); ++row) EXPECT_EQ(strip_->item(row)->icon().cacheKey(), icons[size_t(row)]);
  EXPECT_EQ(strip_->ItemOfImage(rendering), nullptr);
  EXPECT_FALSE(strip_->IsRenderingThumbnail());
}

TEST_F(StripThumbsTest, AnImageThatFailsToLoadLeavesAndSchedulesNothing) {
  const struct {
    const char* name;
    bool withReason;
  } cases[] = {{"the adapter told the user", false}, {"the strip hands the reason back", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    strip_.reset();
    log_.started.clear();
    host_.reported.clear();
    const std::vector<int> ids = AddImages(3);
    // Row 0, nearest the current row.
    (c.withReason ? host_.failingWithReason : host_.failing).insert(ids[0]);
    Advance(50);
    EXPECT_TRUE(log_.started.empty());
    EXPECT_FALSE(strip_->IsRenderingThumbnail());
    EXPECT_EQ(strip_->ItemOfImage(ids[0]), nullptr);
    EXPECT_FALSE(host_.GetImageIDs().contains(ids[0]));
    // Two images are still queued, yet the failed pass leaves no other pass behind.
    EXPECT_FALSE(strip_->IsPassScheduled());
    EXPECT_EQ(strip_->ThumbnailQueue().size(), 2);
    // Nothing was read, so nothing may be stored in the window, in either case.
    EXPECT_EQ(window_->EntryStores(), 0);
    const QList<QPair<int, QString>> expected =
        c.withReason ? QList<QPair<int, QString>>{{ids[0], QStringLiteral("not a picture")}}
                     : QList<QPair<int, QString>>{};
    // A silent failure must not be reported again by the strip; one with a reason is handed to the
    // host once, with its text unchanged.
    EXPECT_EQ(host_.reported, expected);
    strip_.reset();
    host_.RemoveImages(host_.GetImageIDs());
  }
}

TEST_F(StripThumbsTest, TheSourceStepsReportIsCheckedAgainstWhatHappenedMeanwhile) {
  const struct {
    const char* name;
    bool refresh;  // RefreshAllThumbnails while the step runs
    bool remove;   // the image leaves while the step runs
    bool cancel;   // CancelThumbnailRendering while the step runs
    int queuedAfter;
    int entryStores;
  } cases[] = {
      {"undisturbed", false, false, false, 2, 1},
      // Aborted before the read: nothing to keep; queued once by the refresh.
      {"refreshed", true, false, false, 3, 0},
      // The store for a removed image reaches the window, which ignores it.
      {"removed", false, true, false, 2, 1},
      {"cancelled", false, false, true, 3, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    strip_.reset();
    log_.started.clear();
    log_.sourced.clear();
    // The source step now waits, which opens the gap in which each case interferes.
    log_.holdSource = true;
    // The window's count runs on through the cases, so each one looks at the difference.
    const int storesBefore = window_->EntryStores();
    AddImages(3);
    Advance(50);
    ASSERT_EQ(log_.sourced.size(), 1u);
    const int id = log_.sourced[0];
    EXPECT_TRUE(strip_->IsRenderingThumbnail()) << "the source step is part of the job";
    // A pass that falls due during the source step must not start a second one.
    Advance(50);
    EXPECT_EQ(log_.sourced.size(), 1u) << "one job at a time";
    if (c.refresh) strip_->RefreshAllThumbnails();
    if (c.remove) {
      window_->RemoveEntry(id);
      host_.RemoveImages({id});
    }
    if (c.cancel) strip_->CancelThumbnailRendering();
    // The step ends only after the interference, so its report meets a strip that has changed
    // since the step began.
    Worker().RunHeldSource();
    PumpPostedEvents();

    const bool renders = !c.refresh && !c.remove && !c.cancel;
    EXPECT_EQ(log_.started.size(), renders ? 1u : 0u);
    EXPECT_EQ(strip_->IsRenderingThumbnail(), renders);
    // One of three images is out for the job. It stays out when it is rendered or removed, which
    // leaves 2, and it comes back after a refresh or a cancel, which makes 3.
    EXPECT_EQ(strip_->ThumbnailQueue().size(), c.queuedAfter);
    EXPECT_EQ(window_->EntryStores() - storesBefore, c.entryStores);
    if (renders) {
      EXPECT_TRUE(window_->GetImageEntry(id).scaledSource);
    }
    strip_.reset();
    for (int other : host_.GetImageIDs()) window_->RemoveEntry(other);
    host_.RemoveImages(host_.GetImageIDs());
  }
}

TEST_F(StripThumbsTest, CancellingStopsThePassesAndKeepsTheQueue) {
  AddImages(3);
  Advance(50);
  ASSERT_EQ(log_.started.size(), 1u);
  EXPECT_TRUE(strip_->CancelThumbnailRendering());
  EXPECT_EQ(log_.aborts, 1);
  // The scripted worker only notes the abort; the job must still end before the strip can queue
  // its item again.
  FinishJob(1);
  EXPECT_EQ(strip_->ThumbnailQueue().size(), 3) << "the aborted item is queued again";
  EXPECT_TRUE(strip_->IsPassScheduled());
  // Ten times the usual delay: the pass left over from the finished job runs, sees the
  // cancellation and schedules no successor.
  Advance(500);
  EXPECT_EQ(log_.started.size(), 1u);
  EXPECT_FALSE(strip_->IsPassScheduled()) << "a cancelled pass schedules nothing";
  EXPECT_EQ(strip_->ThumbnailQueue().size(), 3);

  // Cleared by the window, the passes go on once something schedules one.
  strip_->SetRenderingCancelled(false);
  // Null means that the caller does not want the list of refreshed ids.
  strip_->RefreshSelectedThumbnails(nullptr);
  Advance(50);
  EXPECT_EQ(log_.started.size(), 2u);
}

TEST_F(StripThumbsTest, EachImageIsLoadedOncePerItemSize) {
  const std::vector<int> ids = AddImages(2, 64, 48);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first fill" : "after a refresh");
    for (size_t job = 0; job < ids.size(); ++job) {
      Advance(50);
      ASSERT_TRUE(strip_->IsRenderingThumbnail());
      FinishJob(0);
    }
    // Both items are done, so this pass finds an empty queue and starts nothing.
    Advance(50);
    EXPECT_FALSE(strip_->IsRenderingThumbnail());
    if (round == 0) strip_->RefreshAllThumbnails();
  }
  ASSERT_EQ(log_.contexts.size(), 4u);
  for (int id : ids) EXPECT_EQ(host_.loads.value(id), 1) << "image " << id;
  // Two rounds of two jobs, taken in the same order, so job 2 repeats the image of job 0 and job 3
  // that of job 1. The same pointer means that the cached source was used again.
  EXPECT_EQ(log_.contexts[0]->inputImage, log_.contexts[2]->inputImage);
  EXPECT_EQ(log_.contexts[1]->inputImage, log_.contexts[3]->inputImage);
}

// ---- The real worker ----

// Mean absolute difference per colour sample between the RGB picture and
// the part of icon at (x, y) it was drawn over.
double MeanDifference(const QImage& icon, const Image<unsigned char>& picture, int x, int y) {
  double sum = 0;
  for (int py = 0; py < picture.Height(); ++py)
    for (int px = 0; px < picture.Width(); ++px) {
      // The picture, moved by (x, y), has to lie within the icon, as pixel must not be asked for a
      // position outside the image.
      const QRgb shown = icon.pixel(x + px, y + py);
      const unsigned char* p = picture.PixelAddress(px, py);
      sum += std::abs(qRed(shown) - p[0]) + std::abs(qGreen(shown) - p[1]) + std::abs(qBlue(shown) - p[2]);
    }
  // Three samples per pixel: if every sample is off by 10, the sum is 30 per pixel and the mean
  // 10. An empty picture would divide by zero.
  return sum / (3.0 * picture.Width() * picture.Height());
}

// Here no factory is set, so the strip makes its own worker. Passes still follow the test clock,
// but the jobs take real time, so the tests wait for them.
class StripRealWorkerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { BatchTestApp(); }
  void SetUp() override {
    general_ = CreateGeneralFilter(&host_, 0);
    window_->SetPreviewDone(true);
    strip_ = std::make_unique<MultipleThumbnailsWidget>(nullptr, 75, 0.0f, 1, false, 0, false);
    ParameterMap oil = NewParameterMap();
    // The map is filled with the filter's own values first; the insert after it then replaces one
    // of them. The other order could lose the choice.
    GeneralFilter::Instance()->GetFilter()->InitParameterMap(oil);
    oil.insert(Code::FiMO, Code::FiOP);
    for (int i = 0; i < 2; ++i) {
      const int id = host_.AddImage(*GradientBatchImage(160, 120, i + 3));
      // The parameters are set before the strip gets the image, and no pass can run before the
      // clock is advanced.
      host_.SetImageParameters(id, oil);
      window_->CreateEntry(id);
      strip_->AddImage(id, *SolidBatchImage(40, 30, PixelFormat::RGB(), 90, 90, 90), QStringLiteral("p.jpg"),
                       QString());
      ids_.push_back(id);
    }
  }
  void TearDown() override {
    strip_.reset();
    DestroyGeneralFilter(general_);
  }

  SettingsSandbox sandbox_;
  TestClock clock_;
  InMemoryHostAdapter host_;
  IGeneralFilter* general_ = nullptr;
  ScopedFakeBatchWindow window_;
  std::unique_ptr<MultipleThumbnailsWidget> strip_;
  std::vector<int> ids_;
};

TEST_F(StripRealWorkerTest, BothImagesArePaintedInOilOverThePlaceholder) {
  const int size = strip_->MaximumItemSize();
  std::vector<QImage> placeholders;
  // Taken before the clock moves, while the items still show their placeholders.
  for (int id : ids_) placeholders.push_back(strip_->ItemOfImage(id)->icon().pixmap(size, size).toImage());
  std::vector<qint64> placeholderKeys;
  for (int id : ids_) placeholderKeys.push_back(strip_->ItemOfImage(id)->icon().cacheKey());

  for (size_t job = 0; job < ids_.size(); ++job) {
    clock_.Advance(50);
    ASSERT_TRUE(strip_->IsRenderingThumbnail());
    // The pass starts on the test clock, but the end of the job is awaited in real time, for at
    // most 60 seconds.
    ASSERT_TRUE(WaitUntil([this] { return !strip_->IsRenderingThumbnail(); }, 60000));
  }
  for (size_t i = 0; i < ids_.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "image " << ids_[i]);
    const QListWidgetItem* item = strip_->ItemOfImage(ids_[i]);
    EXPECT_NE(item->icon().cacheKey(), placeholderKeys[i]);
    const QImage painted = item->icon().pixmap(size, size).toImage();
    // Images of different size are unequal anyway, so the comparison after this one needs equal
    // sizes to mean anything.
    ASSERT_EQ(painted.size(), placeholders[i].size());
    EXPECT_NE(painted, placeholders[i]);
    // A painting of the image: near its reduced source, yet not a copy.
    const std::shared_ptr<Image<unsigned char>> source = window_->GetImageEntry(ids_[i]).scaledSource;
    ASSERT_TRUE(source);
    // The source lies in the middle of the square icon. For a size of 115 and a width of 104 it
    // starts at (115 - 104) / 2 = 5.
    const double difference = MeanDifference(painted, *source, (size - source->Width()) / 2,
                                             (size - source->Height()) / 2);
    // Above the lower bound the result is more than a plain copy; below the upper one it still
    // resembles its own source.
    EXPECT_GT(difference, 0.5);
    EXPECT_LT(difference, 30.0);
  }
  EXPECT_TRUE(strip_->ThumbnailQueue().isEmpty());
}

TEST_F(StripRealWorkerTest, DestroyingTheStripDuringAJobIsSafe) {
  const struct {
    const char* name;
    bool waitForRender;  // destroy once the render has been handed over
  } cases[] = {{"during the source step", false}, {"during the render", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first case uses the strip from SetUp. The second needs a new one, with the same ids,
    // which the host and the window still hold.
    if (!strip_) {
      strip_ = std::make_unique<MultipleThumbnailsWidget>(nullptr, 75, 0.0f, 1, false, 0, false);
      for (int id : ids_)
        strip_->AddImage(id, *SolidBatchImage(40, 30, PixelFormat::RGB(), 90, 90, 90), QStringLiteral("p.jpg"),
                         QString());
    }
    const int storesBefore = window_->EntryStores();
    clock_.Advance(50);
    ASSERT_TRUE(strip_->IsRenderingThumbnail());
    if (c.waitForRender) {
      // The store into the window marks the end of the source step; from then on the render is
      // what the destruction interrupts.
      ASSERT_TRUE(WaitUntil([&] { return window_->EntryStores() > storesBefore; }, 30000));
    }
    // No abort and no wait come before this, so the strip's destructor meets a job that may still
    // be running.
    strip_.reset();
    // A report already on its way is dropped with the strip.
    PumpPostedEvents();
  }
}

}  // namespace
