// Source and mask pixels through the link, against the scripted plug-in.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent>
#include <atomic>
#include <cstring>

#include "image/bit_depth.h"
#include "pixels_fixture.h"

namespace {

// Every sample of dst equals the peer's picture (at dst's depth).
::testing::AssertionResult HoldsPicture(const KWImageBuffer& dst, int sourceBytesPerSample) {
  for (int y = dst.rect.top; y < dst.rect.bottom; ++y)
    for (int x = dst.rect.left; x < dst.rect.right; ++x)
      for (int c = 0; c < dst.channels; ++c) {
        // Coordinates are the picture's own, not offsets into dst, so a partial block is checked
        // against the same picture as a full one.
        const uint16_t want16 = PeerPictureSample(x, y, c, sourceBytesPerSample);
        const unsigned char* at = dst.ByteAddress(x, y) + c * dst.bytesPerSample;
        // One byte is the whole sample at 8 bits. At 16 bits the copy below replaces it with both
        // bytes, without assuming that the address is aligned.
        uint16_t got = *at;
        if (dst.bytesPerSample == 2) std::memcpy(&got, at, 2);
        // The mixed case the tests use is a 16-bit source read into an 8-bit block, so the
        // expected sample is brought down with To8Bit before comparing.
        const uint16_t want = dst.bytesPerSample == sourceBytesPerSample ? want16 : To8Bit(want16);
        if (got != want)
          return ::testing::AssertionFailure() << "(" << x << ", " << y << ", " << c << "): " << got << " not " << want;
      }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult AllSamples(const KWImageBuffer& dst, uint16_t value) {
  for (int y = dst.rect.top; y < dst.rect.bottom; ++y)
    for (int x = dst.rect.left; x < dst.rect.right; ++x) {
      // Looks at the first channel of each pixel, which is enough for the one-channel mask blocks
      // it is given.
      const unsigned char* at = dst.ByteAddress(x, y);
      uint16_t got = *at;
      if (dst.bytesPerSample == 2) std::memcpy(&got, at, 2);
      if (got != value) return ::testing::AssertionFailure() << "(" << x << ", " << y << "): " << got;
    }
  return ::testing::AssertionSuccess();
}

using RemoteSourceTest = RemotePixelsTest;

// Tiles are at most 500 pixels a side and the rows are cut from the bottom edge up. A height of
// 800 gives 300 to 800 first and then the remainder 0 to 300; a width of 1200 gives 500, 500 and
// 200.
TEST_F(RemoteSourceTest, TheFilterRectangleComesInSixTilesBottomRowFirstAtStepOne) {
  Start();
  Announce({Rect(0, 0, 1200, 800), 1, kColorModelRGB, 3});
  KWImageBuffer dst(Rect(0, 0, 1200, 800), 1, 3);
  ASSERT_EQ(adapter->ReadInputPixels(dst), KWResult::kDone);
  EXPECT_TRUE(HoldsPicture(dst, 1));

  const std::vector<Rect> order = {{0, 300, 500, 800}, {500, 300, 1000, 800}, {1000, 300, 1200, 800},
                                   {0, 0, 500, 300},   {500, 0, 1000, 300},   {1000, 0, 1200, 300}};
  // The peer flushes each request to its log before it answers, so once the read has returned all
  // of its requests can be found here.
  const std::vector<PeerLogEntry> requests = peer->Log(kMsgReadScaledInputPixels);
  ASSERT_EQ(requests.size(), order.size());
  for (size_t i = 0; i < order.size(); ++i) {
    WireSlot slot;
    // A logged message is plain bytes. Copying it into a slot gives it back the form that As can
    // read.
    std::memcpy(slot.bytes, requests[i].message.data(), requests[i].message.size());
    const auto q = slot.Base()->As<msgReadScaledInputPixels>();
    EXPECT_EQ(q.TileRect().To<Rect>(), order[i]) << i;
    EXPECT_EQ(q.Step(), 1);
    // Only the first request asks for the buffer to be reopened; all six name the same buffer.
    EXPECT_EQ(q.ReopenBuffer(), i == 0) << i;
    EXPECT_FALSE(q.EightBitFromSixteen());
    // The stride is that of the whole 1200-pixel image, 1200 x 3 bytes, and not that of the
    // 500-pixel tile.
    EXPECT_EQ(q.RowBytes(), 3600);
    EXPECT_EQ(q.BytesPerSample(), 1);
    EXPECT_EQ(q.Channels(), 3);
    EXPECT_EQ(q.BufferName(), std::string("In") + kServer + "0");
  }

  // Later reads, scaled ones included, are served from the block.
  KWImageBuffer part(Rect(700, 100, 900, 650), 1, 3);
  // The part lies in the middle column and crosses y = 300, so it is put together from two of the
  // fetched tiles.
  EXPECT_EQ(adapter->ReadInputPixels(part), KWResult::kDone);
  EXPECT_TRUE(HoldsPicture(part, 1));
  KWImageBuffer scaled(Rect(0, 0, 300, 200), 1, 3);
  EXPECT_EQ(adapter->ReadScaledInputPixels(scaled, Point{300, 200}), KWResult::kDone);
  EXPECT_EQ(peer->Log(kMsgReadScaledInputPixels).size(), order.size());
}

TEST_F(RemoteSourceTest, EachNewImageIsFetchedWholeIntoTheLastOnesMemory) {
  Start();
  KWImageBuffer dst(Rect(0, 0, 1200, 600), 1, 3);
  // Going back to id 1 must fetch again, as the block holds just the latest image. Each image
  // takes 3 x 2 tiles, so three rounds make the 18 requests counted below.
  for (int32_t id : {1, 2, 1}) {
    Announce({Rect(0, 0, 1200, 600), 1, kColorModelRGB, 3}, id);
    // The peer paints the same picture for each id, so without clearing, pixels left from the
    // round before would pass the check.
    std::memset(dst.pixels, 0, size_t(dst.rowBytes) * 600);
    ASSERT_EQ(adapter->ReadInputPixels(dst), KWResult::kDone) << id;
    EXPECT_TRUE(HoldsPicture(dst, 1)) << id;
  }
  EXPECT_EQ(peer->Log(kMsgReadScaledInputPixels).size(), 18u);
}

TEST_F(RemoteSourceTest, AHostCancelSchedulesTheCancelAndShowsNoWindow) {
  PeerScript script;
  // 900 x 400 makes two tiles: the first is served and the second is answered with -128. The test
  // after this one uses -5, which ends in a finished message instead of a cancel.
  script.sourceFailFrom = 1;
  script.sourceStatus = -128;
  Start(script);
  Announce({Rect(0, 0, 900, 400), 1, kColorModelRGB, 3});
  QSignalSpy shown(adapter.get(), &IHostAdapter::showUI);
  QSignalSpy pyramidDone(adapter.get(), &IHostAdapter::ImagePyramidDone);
  msgShowUI show;
  WireSlot slot(show);
  // The fetch runs inside this call, so its failure and both requests can be checked as soon as it
  // returns.
  adapter->OnShowUI(slot.Base());
  EXPECT_TRUE(adapter->SourceFetchFailed());
  EXPECT_EQ(peer->Log(kMsgReadScaledInputPixels).size(), 2u);
  // The cancel is scheduled, not sent at once. Moving the test clock by zero lets the poll run
  // without any time passing.
  clock.Advance(0);
  EXPECT_TRUE(QTest::qWaitFor([&] { return !peer->Log(kMsgCancel).empty(); }, 5000));
  EXPECT_EQ(shown.count(), 0);
  EXPECT_TRUE(peer->Log(kMsgFinishedRendering).empty());
  // Lets queued events run first, so that a late pyramid signal would be counted before the check
  // for zero.
  QCoreApplication::processEvents();
  EXPECT_EQ(pyramidDone.count(), 0);
}

TEST_F(RemoteSourceTest, AFailedFetchFailsEveryLaterSourceReadAndTheShowRequest) {
  PeerScript script;
  // The image has six tiles. Two arrive and the third fails, so the fetch stops at three requests
  // and the later reads must not add a fourth.
  script.sourceFailFrom = 2;
  script.sourceStatus = -5;
  Start(script);
  Announce({Rect(0, 0, 1200, 600), 1, kColorModelRGB, 3});
  KWImageBuffer full(Rect(0, 0, 1200, 600), 1, 3);
  EXPECT_EQ(adapter->ReadInputPixels(full), KWResult::kFailed);
  EXPECT_TRUE(adapter->SourceFetchFailed());
  // The first tile covers (0, 100)-(500, 600), which holds this part. One failed tile makes the
  // whole source unreadable, including the pixels that came in.
  KWImageBuffer part(Rect(0, 500, 100, 600), 1, 3);  // a tile that did arrive
  EXPECT_EQ(adapter->ReadInputPixels(part), KWResult::kFailed);
  KWImageBuffer scaled(Rect(0, 0, 60, 30), 1, 3);
  EXPECT_EQ(adapter->ReadScaledInputPixels(scaled, Point{60, 30}), KWResult::kFailed);
  Image<unsigned char> pyramidRead(PixelFormat::RGB(), Rect(0, 0, 60, 30));
  EXPECT_EQ(adapter->ReadPyramidPixels(pyramidRead, Point{60, 30}, true), KWResult::kFailed);
  EXPECT_EQ(peer->Log(kMsgReadScaledInputPixels).size(), 3u);

  msgShowUI show;
  WireSlot slot(show);
  adapter->OnShowUI(slot.Base());
  // The message has to reach the other process and its log, so the test keeps the event loop
  // turning until the entry shows up.
  ASSERT_TRUE(QTest::qWaitFor([&] { return !peer->Log(kMsgFinishedRendering).empty(); }, 5000));
  WireSlot finished;
  const PeerLogEntry entry = peer->Log(kMsgFinishedRendering).front();
  std::memcpy(finished.bytes, entry.message.data(), entry.message.size());
  EXPECT_EQ(finished.Base()->As<msgFinishedRendering>().Result(), -1);
  // A failure is reported by the finished message with result -1 and must not also send a cancel.
  EXPECT_TRUE(peer->Log(kMsgCancel).empty());
}

TEST_F(RemoteSourceTest, SixteenBitIntoEightBitConvertsFromOneFetch) {
  Start();
  // The 3 counts colour channels alone. Alpha adds one, which is why the blocks below have four
  // channels.
  Announce({Rect(0, 0, 130, 70), 2, kColorModelRGB, 3, true});
  KWImageBuffer first(Rect(0, 0, 130, 70), 1, 4);
  ASSERT_EQ(adapter->ReadInputPixels(first), KWResult::kDone);
  EXPECT_TRUE(HoldsPicture(first, 2));
  // The read at full depth comes between two 8-bit ones: converting for the first must leave the
  // 16-bit samples intact, and the last must not need another fetch.
  KWImageBuffer wide(Rect(10, 10, 50, 40), 2, 4);
  ASSERT_EQ(adapter->ReadInputPixels(wide), KWResult::kDone);
  EXPECT_TRUE(HoldsPicture(wide, 2));
  KWImageBuffer again(Rect(20, 5, 120, 60), 1, 4);
  ASSERT_EQ(adapter->ReadInputPixels(again), KWResult::kDone);
  EXPECT_TRUE(HoldsPicture(again, 2));
  EXPECT_EQ(peer->Log(kMsgReadScaledInputPixels).size(), 1u);
  // Four bytes per sample is neither of the supported depths, so the read fails although the
  // source is already there.
  KWImageBuffer otherDepth(Rect(0, 0, 4, 4), 4, 1);
  EXPECT_EQ(adapter->ReadInputPixels(otherDepth), KWResult::kFailed);
}

TEST_F(RemoteSourceTest, AFrameOfTheFiltersSizeIsReadWithoutResampling) {
  Start();
  Announce({Rect(0, 0, 200, 120), 1, kColorModelRGB, 3});
  KWImageBuffer same(Rect(0, 0, 200, 120), 1, 3);
  ASSERT_EQ(adapter->ReadScaledInputPixels(same, Point{200, 120}), KWResult::kDone);
  // The requested frame equals the filter's size, so the pixels are copied as they are; the
  // half-size read further down is the first to resample.
  EXPECT_EQ(adapter->scaleCalls, 0);
  EXPECT_TRUE(HoldsPicture(same, 1));
  KWImageBuffer half(Rect(0, 0, 100, 60), 1, 3);
  ASSERT_EQ(adapter->ReadScaledInputPixels(half, Point{100, 60}), KWResult::kDone);
  EXPECT_EQ(adapter->scaleCalls, 1);
}

TEST_F(RemoteSourceTest, APyramidReadBeforeItsFirstLevelEqualsTheScaledRead) {
  Start();
  Announce({Rect(0, 0, 640, 480), 1, kColorModelRGB, 3});
  ASSERT_TRUE(adapter->SelectImage(1, true));  // starts the pyramid; no event has run yet
  const Rect part(10, 5, 150, 110);
  KWImageBuffer scaled(part, 1, 3);
  ASSERT_EQ(adapter->ReadScaledInputPixels(scaled, Point{160, 120}), KWResult::kDone);
  // With the pyramid asked for but no level ready yet, the read must fall back to the same scaling
  // as without it, byte for byte.
  for (bool usePyramid : {true, false}) {
    Image<unsigned char> read(PixelFormat::RGB(), part);
    ASSERT_EQ(adapter->ReadPyramidPixels(read, Point{160, 120}, usePyramid), KWResult::kDone);
    // Rows are compared one at a time, 140 x 3 bytes each, so the strides of the two blocks need
    // not match.
    for (int y = part.top; y < part.bottom; ++y)
      ASSERT_EQ(std::memcmp(read.buffer.ByteAddress(part.left, y), scaled.ByteAddress(part.left, y),
                            size_t(part.Width()) * 3),
                0)
          << y << (usePyramid ? " with pyramid" : "");
  }
  adapter->DestroyImagePyramid();
}

TEST_F(RemoteSourceTest, PoolThreadReadsDuringTheFetchSendNothing) {
  Start();
  // 1100 pixels a side make three tiles each way, hence the nine requests expected at the end.
  Announce({Rect(0, 0, 1100, 1100), 1, kColorModelRGB, 3});
  std::atomic<bool> stop{false};
  std::atomic<int> served{0};
  std::atomic<int> refused{0};
  QFuture<void> readers = QtConcurrent::run([&] {
    while (!stop.load()) {
      KWImageBuffer dst(Rect(0, 0, 110, 110), 1, 3);
      // A read that comes before the source is complete may be refused. What it must not do is
      // send a request of its own from this thread.
      const KWResult r = adapter->ReadScaledInputPixels(dst, Point{110, 110});
      (r == KWResult::kDone ? served : refused).fetch_add(1);
    }
  });
  // The fetch runs on the test's thread while the pool thread keeps reading.
  EXPECT_TRUE(adapter->SelectImage(1, true));
  EXPECT_FALSE(adapter->SourceFetchFailed());
  EXPECT_TRUE(QTest::qWaitFor([&] { return served.load() > 0; }, 5000));
  stop.store(true);
  // The reader uses the adapter and the local counters by reference, so it has to end before
  // either goes away.
  readers.waitForFinished();
  adapter->DestroyImagePyramid();
  EXPECT_EQ(peer->Log(kMsgReadScaledInputPixels).size(), 9u);
}

// The mask: one fetch, served, refused part-way, absent, or failed.
TEST_F(RemoteSourceTest, MaskFetchTable) {
  // The mask is 600 x 300, which makes two tiles, so index 1 means the second one. A refusal there
  // discards the first tile too and the whole mask reads as fully selected: 255 at 8 bits, 32768
  // at 16. A failure makes the read itself fail.
  struct Case {
    const char* name;
    int bytesPerChannel;
    bool hasMask;
    int refuseAt;
    int failAt;
    size_t requests;
    KWResult result;
    int expected;  // -1: the peer's mask; otherwise every sample
  };
  const Case cases[] = {
      {"served 8-bit", 1, true, -1, -1, 2, KWResult::kDone, -1},
      {"served 16-bit", 2, true, -1, -1, 2, KWResult::kDone, -1},
      {"second tile refused, 8-bit", 1, true, 1, -1, 2, KWResult::kDone, 255},
      {"second tile refused, 16-bit", 2, true, 1, -1, 2, KWResult::kDone, 32768},
      {"no mask", 1, false, -1, -1, 1, KWResult::kDone, 255},
      {"plug-in failed", 1, true, -1, 1, 2, KWResult::kFailed, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PeerScript script;
    script.hasMask = c.hasMask;
    script.maskRefuseAt = c.refuseAt;
    script.maskFailAt = c.failAt;
    Start(script);
    const Rect bounds(20, 10, 620, 310);
    Announce({Rect(0, 0, 700, 400), c.bytesPerChannel, kColorModelRGB, 3, false, true, bounds});
    KWImageBuffer mask(bounds, c.bytesPerChannel, 1);
    EXPECT_EQ(adapter->ReadMaskPixels(bounds, mask), c.result);
    EXPECT_EQ(peer->Log(kMsgReadScaledMaskPixels).size(), c.requests);
    if (c.result == KWResult::kDone && c.expected >= 0) {
      EXPECT_TRUE(AllSamples(mask, uint16_t(c.expected)));
    } else if (c.result == KWResult::kDone) {
      bool same = true;
      // A grid of samples is enough here; it reaches into both tiles, which meet at x = 520.
      for (int y = bounds.top; y < bounds.bottom && same; y += 7)
        for (int x = bounds.left; x < bounds.right && same; x += 5) {
          uint16_t got = *mask.ByteAddress(x, y);
          if (c.bytesPerChannel == 2) std::memcpy(&got, mask.ByteAddress(x, y), 2);
          same = got == PeerMaskSample(x, y, c.bytesPerChannel);
        }
      EXPECT_TRUE(same);
    }
    // Kept: a second read asks nothing more.
    adapter->ReadMaskPixels(bounds, mask);
    EXPECT_EQ(peer->Log(kMsgReadScaledMaskPixels).size(), c.requests);
    // Each row needs a fresh peer, whose log starts empty. With the peer reset, the fixture's own
    // TearDown after the last row finds nothing left to stop.
    TearDown();
    peer.reset();
  }
}

TEST_F(RemoteSourceTest, AScaledMaskOutsideTheRequestedPartStaysUnselected) {
  Start();
  const Rect bounds(0, 0, 100, 100);
  // The mask covers 100 of 400 pixels, so at the scaled size of 200 it ends at 50. The first block
  // below lies outside that and the second inside.
  Announce({Rect(0, 0, 400, 400), 1, kColorModelRGB, 3, false, true, bounds});
  SingleChannelImage<unsigned char> far(Rect(150, 150, 200, 200));
  // Filling with 9 beforehand shows that the read writes the zeros itself and does not just leave
  // the block alone.
  far.Fill(9, far.GetRect());
  EXPECT_EQ(adapter->ReadScaledMaskPixels(far, Point{200, 200}), KWResult::kDone);
  for (int y = 150; y < 200; y += 10) EXPECT_EQ(far.At(160, y), 0);
  SingleChannelImage<unsigned char> near(Rect(0, 0, 40, 40));
  EXPECT_EQ(adapter->ReadScaledMaskPixels(near, Point{200, 200}), KWResult::kDone);
  EXPECT_NE(near.At(20, 20), 0);
}

}  // namespace

int main(int argc, char** argv) {
  // The signals, timers and qWaitFor used by the tests need an application object, so it is made
  // before any test runs.
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
