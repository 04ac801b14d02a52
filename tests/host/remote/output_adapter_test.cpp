// Output blocks, colours, image conversion and display correction through
// the link, against the scripted plug-in.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <cstring>
#include <utility>

#include "host/remote/color_cache.h"
#include "pixels_fixture.h"

namespace {

// The log keeps raw message bytes, so they are copied into a slot before being read as a typed
// message. The entry must fit in the slot, and the result is returned by value because the slot is
// local.
template <class M>
M Record(const PeerLogEntry& entry) {
  WireSlot slot;
  std::memcpy(slot.bytes, entry.message.data(), entry.message.size());
  return slot.Base()->As<M>();
}

using RemoteOutputTest = RemotePixelsTest;

TEST_F(RemoteOutputTest, BlocksGoOneDeepAndArriveWhole) {
  Start();
  Announce({Rect(0, 0, 300, 200), 1, kColorModelRGB, 3});
  // Two halves of a 300 x 200 image, 100 rows each, so the second block also shows that a
  // rectangle not starting at 0 arrives unchanged.
  const auto first = PeerPicture(Rect(0, 0, 300, 100), 1, 3);
  const auto second = PeerPicture(Rect(0, 100, 300, 200), 1, 3);
  ASSERT_EQ(adapter->WriteOutputPixels(*first), KWResult::kDone);
  // A write returns without waiting for its own acknowledgement. The wait happens at the start of
  // the next write, which keeps at most one block under way.
  EXPECT_TRUE(adapter->IsOutputAcknowledgementPending());
  ASSERT_EQ(adapter->WriteOutputPixels(*second), KWResult::kDone);
  // The second write has returned, but the peer may not have logged it yet, so the event loop runs
  // until it has.
  ASSERT_TRUE(QTest::qWaitFor([&] { return peer->Log(kMsgWriteOutputPixels).size() == 2; }, 5000));

  const std::vector<PeerLogEntry> blocks = peer->Log(kMsgWriteOutputPixels);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].pixelHash, PeerBlockHash(*first));
  EXPECT_EQ(blocks[1].pixelHash, PeerBlockHash(*second));
  const auto m = Record<msgWriteOutputPixels>(blocks[1]);
  EXPECT_EQ(m.BlockRect().To<Rect>(), Rect(0, 100, 300, 200));
  // 300 pixels of 3 one-byte samples, with no padding.
  EXPECT_EQ(m.RowBytes(), 900);
  EXPECT_EQ(m.BytesPerSample(), 1);
  EXPECT_EQ(m.Channels(), 3);
  EXPECT_EQ(m.ColorModel(), kColorModelRGB);
  EXPECT_EQ(m.ColorChannels(), 3);
  EXPECT_FALSE(m.HasAlpha());
  // The first block takes 90,000 bytes, so the initial buffer, numbered 0, is large enough for
  // both.
  EXPECT_EQ(m.BufferName(), std::string("OutData") + kServer + "0");
  EXPECT_FALSE(m.BufferRecreated());
}

TEST_F(RemoteOutputTest, WithoutAnAcknowledgementTheNextBlockFails) {
  PeerScript script;
  script.acknowledgeOutput = false;
  Start(script);
  Announce({Rect(0, 0, 40, 40), 1, kColorModelRGB, 3});
  const auto block = PeerPicture(Rect(0, 0, 40, 20), 1, 3);
  // The first write succeeds even with a silent peer. The missing answer is noticed by the second
  // one, which fails before sending anything, so the log stays at one entry.
  ASSERT_EQ(adapter->WriteOutputPixels(*block), KWResult::kDone);
  EXPECT_EQ(adapter->WriteOutputPixels(*block), KWResult::kFailed);
  EXPECT_EQ(peer->Log(kMsgWriteOutputPixels).size(), 1u);
  EXPECT_TRUE(adapter->IsOutputAcknowledgementPending());
}

TEST_F(RemoteOutputTest, ARefusedBlockStopsTheSending) {
  PeerScript script;
  script.outputStatus = 3;
  Start(script);
  Announce({Rect(0, 0, 40, 40), 1, kColorModelRGB, 3});
  const auto block = PeerPicture(Rect(0, 0, 40, 20), 1, 3);
  ASSERT_EQ(adapter->WriteOutputPixels(*block), KWResult::kDone);
  // This write picks up the refusal of the first block. It and the next one report kDone without
  // sending, so a caller has to ask IsAborted to learn that the output was refused.
  EXPECT_EQ(adapter->WriteOutputPixels(*block), KWResult::kDone);
  EXPECT_EQ(adapter->WriteOutputPixels(*block), KWResult::kDone);
  EXPECT_EQ(peer->Log(kMsgWriteOutputPixels).size(), 1u);
  EXPECT_TRUE(adapter->IsAborted());
}

// The host's answer to the last block, and the verdict the plug-in then gets
// for a render that itself went well.
class RemoteVerdictTest : public RemotePixelsTest, public ::testing::WithParamInterface<std::pair<int32_t, int32_t>> {};

// The first number of the pair is the status the peer gives for the block, the second the result
// the plug-in must receive.
TEST_P(RemoteVerdictTest, TheVerdictWaitsForTheLastBlocksAnswerAndFollowsARefusal) {
  PeerScript script;
  script.outputStatus = GetParam().first;
  Start(script);
  Announce({Rect(0, 0, 40, 40), 1, kColorModelRGB, 3});
  const auto block = PeerPicture(Rect(0, 0, 40, 40), 1, 3);
  ASSERT_EQ(adapter->WriteOutputPixels(*block), KWResult::kDone);
  // The render itself reports success, but the call first waits for the outstanding answer.
  // Sending the verdict earlier would tell the plug-in 0 for a block it had just refused.
  adapter->onFinishedRendering(1, KWResult::kDone);
  EXPECT_FALSE(adapter->IsOutputAcknowledgementPending());
  ASSERT_TRUE(QTest::qWaitFor([&] { return peer->Log(kMsgFinishedRendering).size() == 1; }, 5000));
  EXPECT_EQ(Record<msgFinishedRendering>(peer->Log(kMsgFinishedRendering)[0]).Result(), GetParam().second);
}

// Status 1 and -128 both become 1, -108 passes through unchanged, and 3 stands for other refusals,
// which become -1.
INSTANTIATE_TEST_SUITE_P(HostAnswers, RemoteVerdictTest,
                         ::testing::Values(std::make_pair(0, 0), std::make_pair(1, 1), std::make_pair(-128, 1),
                                           std::make_pair(-108, -108), std::make_pair(3, -1)));

TEST_F(RemoteOutputTest, ABlockOverTwoMebibytesGrowsTheBufferUnderTheNextName) {
  Start();
  Announce({Rect(0, 0, 1100, 700), 1, kColorModelRGB, 3});
  // 2,310,000 bytes, just over the 2,097,152 of two mebibytes, so the buffer has to be replaced
  // before the pixels are written.
  const auto big = PeerPicture(Rect(0, 0, 1100, 700), 1, 3);  // 3300 x 700 bytes
  ASSERT_EQ(adapter->WriteOutputPixels(*big), KWResult::kDone);
  // The 300 bytes of this block would fit a smaller buffer, but the grown one is kept: the name
  // still ends in 1 and the recreated flag is off again.
  const auto small = PeerPicture(Rect(0, 0, 10, 10), 1, 3);
  ASSERT_EQ(adapter->WriteOutputPixels(*small), KWResult::kDone);
  ASSERT_TRUE(QTest::qWaitFor([&] { return peer->Log(kMsgWriteOutputPixels).size() == 2; }, 5000));
  const std::vector<PeerLogEntry> blocks = peer->Log(kMsgWriteOutputPixels);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].pixelHash, PeerBlockHash(*big));
  EXPECT_TRUE(Record<msgWriteOutputPixels>(blocks[0]).BufferRecreated());
  EXPECT_EQ(Record<msgWriteOutputPixels>(blocks[0]).BufferName(), std::string("OutData") + kServer + "1");
  EXPECT_FALSE(Record<msgWriteOutputPixels>(blocks[1]).BufferRecreated());
  EXPECT_EQ(Record<msgWriteOutputPixels>(blocks[1]).BufferName(), std::string("OutData") + kServer + "1");
}

HostColor Color(int16_t a, int16_t b, int16_t c, int16_t d) {
  HostColor color;
  color.components[0] = a;
  color.components[1] = b;
  color.components[2] = c;
  color.components[3] = d;
  return color;
}

TEST_F(RemoteOutputTest, AColourIsAskedOnceBetweenTwoModels) {
  Start();
  // The cache is shared by the whole process. An entry left by another test would answer the
  // question and leave the peer's log empty, so it is emptied before and after.
  ColorCache::Shared().Clear();
  HostColor out;
  // Source and target are the same model, so the components are copied and the peer isn't asked.
  adapter->ConvertColor(0, Color(10, -5, 30, 0), 0, out);
  EXPECT_EQ(out.components[1], -5);
  adapter->ConvertColor(0, Color(10, -5, 30, 0), 2, out);
  // The repeat comes from the cache, which is why the log below holds one question for two calls.
  adapter->ConvertColor(0, Color(10, -5, 30, 0), 2, out);
  const std::vector<PeerLogEntry> asked = peer->Log(kMsgConvertColor);
  ASSERT_EQ(asked.size(), 1u);
  const auto q = Record<msgConvertColor>(asked[0]);
  EXPECT_EQ(q.SourceSpace(), 0);
  EXPECT_EQ(q.TargetSpace(), 2);
  EXPECT_EQ(q.Components(), (WireComponents{10, -5, 30, 0}));
  // The peer's answer is one higher than what was sent: 10 gives 11 and -5 gives -4.
  EXPECT_EQ(out.components[0], 11);
  EXPECT_EQ(out.components[1], -4);
  ColorCache::Shared().Clear();
}

TEST_F(RemoteOutputTest, GreyAndRgbConvertWithoutTheHost) {
  Start();
  Announce({Rect(0, 0, 4, 4), 1, kColorModelGray, 1});
  Image<unsigned char> rgb(PixelFormat::RGB(), Rect(0, 0, 2, 1));
  const unsigned char pixel[] = {10, 200, 30};
  for (int x = 0; x < 2; ++x) std::memcpy(rgb.PixelAddress(x, 0), pixel, 3);
  // The target is taken from the announced image. The grey of (10, 200, 30) comes out as 200, the
  // largest sample, and not as the mean of 80.
  ASSERT_EQ(adapter->ConvertImageColorSpace(rgb), KWResult::kDone);  // to the image's grey
  EXPECT_EQ(rgb.format.colorModel, kColorModelGray);
  EXPECT_EQ(*rgb.PixelAddress(1, 0), 200);
  auto gray = std::make_shared<Image<unsigned char>>(PixelFormat(kColorModelGray, 1, false, 1, 1), Rect(0, 0, 1, 1));
  *gray->PixelAddress(0, 0) = 77;
  // This overload names its target format. The image is read again through the pointer afterwards,
  // because a pixel has grown from one sample to three.
  ASSERT_EQ(adapter->ConvertImageColorSpace(gray, PixelFormat::RGB()), KWResult::kDone);
  EXPECT_EQ(std::vector<unsigned char>(gray->PixelAddress(0, 0), gray->PixelAddress(0, 0) + 3),
            (std::vector<unsigned char>{77, 77, 77}));
  EXPECT_TRUE(peer->Log(kMsgConvertByteImageColorSpace).empty());
}

TEST_F(RemoteOutputTest, HostImageConversionTable) {
  struct Case {
    int32_t status;
    KWResult result;
    bool converted;
  };
  // Status 0 converts, -128 aborts and -12100 means out of memory. Other codes, such as -1 and 7,
  // count as a plain failure.
  const Case cases[] = {{0, KWResult::kDone, true},      {-1, KWResult::kFailed, false},
                        {-128, KWResult::kAborted, false}, {-12100, KWResult::kOutOfMemory, false},
                        {7, KWResult::kFailed, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    PeerScript script;
    script.convertStatus = c.status;
    Start(script);
    const PixelFormat lab(kColorModelLab, 3, false, 1, 1);
    auto image = std::make_shared<Image<unsigned char>>(PixelFormat::RGBA(), Rect(0, 0, 3, 2));
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        for (int s = 0; s < 4; ++s) image->PixelAddress(x, y)[s] = static_cast<unsigned char>(x + y * 10 + s * 50);
    // Remembered so that a refusal can be shown to leave the caller's own image object in place,
    // not an equal copy.
    const Image<unsigned char>* before = image.get();
    EXPECT_EQ(adapter->ConvertImageColorSpace(image, lab), c.result);
    ASSERT_EQ(peer->Log(kMsgConvertByteImageColorSpace).size(), 1u);
    if (c.converted) {
      EXPECT_EQ(image->format.colorModel, kColorModelLab);
      EXPECT_EQ(image->format.totalChannels, 3);
      // The sample was filled with 2 + 10 + 50 = 62, so its inverse is 193.
      EXPECT_EQ(image->PixelAddress(2, 1)[1], 255 - (2 + 10 + 50));  // the peer inverts in place
    } else {
      // Refused: the caller keeps its own pixels.
      EXPECT_EQ(image.get(), before);
      EXPECT_EQ(image->PixelAddress(2, 1)[1], 2 + 10 + 50);
    }
    const auto q = Record<msgConvertByteImageColorSpace>(peer->Log(kMsgConvertByteImageColorSpace)[0]);
    EXPECT_EQ(q.SourceColorModel(), kColorModelRGB);
    EXPECT_TRUE(q.SourceHasAlpha());
    EXPECT_EQ(q.TargetColorModel(), kColorModelLab);
    EXPECT_FALSE(q.TargetHasAlpha());
    EXPECT_EQ(q.BufferName(), std::string("imagecnvcolor") + kServer);
    // Each case needs a fresh link and peer, so the fixture is taken down by hand. The framework
    // calls TearDown once more after the last case, so it has to withstand a second call.
    TearDown();
    peer.reset();
  }
}

TEST_F(RemoteOutputTest, DisplayCorrectionInPlaceAndIntoArgb) {
  Start();
  // The image starts at (100, 100) to keep its own coordinates apart from the screen position. The
  // largest sample is 104 + 102 + 2 = 208, which fits a byte.
  Image<unsigned char> image(PixelFormat::RGB(), Rect(100, 100, 105, 103));
  for (int y = 100; y < 103; ++y)
    for (int x = 100; x < 105; ++x)
      for (int c = 0; c < 3; ++c) image.PixelAddress(x, y)[c] = static_cast<unsigned char>(x + y + c);
  // The horizontal position -20 is raised to 0 while the size stays 5 x 3, which gives Rect(0, 15,
  // 5, 18).
  adapter->ColorCorrectForDisplay(image, Point{-20, 15}, nullptr);
  std::vector<PeerLogEntry> asked = peer->Log(kMsgColorCorrect);
  ASSERT_EQ(asked.size(), 1u);
  auto q = Record<msgColorCorrect>(asked[0]);
  EXPECT_EQ(q.CorrectRect().To<Rect>(), Rect(0, 15, 5, 18));
  EXPECT_TRUE(q.InPlace());
  EXPECT_FALSE(q.InBufferRecreated());
  EXPECT_EQ(q.InBufferName(), "");
  // A row holds 5 x 3 = 15 bytes and is padded to 16.
  EXPECT_EQ(q.RowBytes(), 16);
  EXPECT_EQ(q.BytesPerPixel(), 3);
  EXPECT_EQ(q.OutBufferName(), std::string("CCOutBuffer") + kServer + "0");
  EXPECT_EQ(image.PixelAddress(104, 102)[2], 255 - (104 + 102 + 2));

  std::vector<unsigned char> argb(5 * 3 * 4, 0);
  // The image now holds inverted samples, so the peer's second inversion turns 47 back into 208,
  // and that value lands in the separate array.
  adapter->ColorCorrectForDisplay(image, Point{30, 40}, argb.data());
  asked = peer->Log(kMsgColorCorrect);
  ASSERT_EQ(asked.size(), 2u);
  q = Record<msgColorCorrect>(asked[1]);
  EXPECT_FALSE(q.InPlace());
  EXPECT_EQ(q.InBufferName(), std::string("CCInBuffer") + kServer + "0");
  EXPECT_EQ(q.CorrectRect().To<Rect>(), Rect(30, 40, 35, 43));
  // Out of place the image is left alone; the peer inverted it back.
  EXPECT_EQ(image.PixelAddress(104, 102)[2], 255 - (104 + 102 + 2));
  // Row 2, column 4 of a 5-pixel row is pixel 14, so its samples start at byte 56. The alpha at
  // byte 59 began as 0 and must be set to 255.
  EXPECT_EQ(argb[(2 * 5 + 4) * 4 + 2], 104 + 102 + 2);
  EXPECT_EQ(argb[(2 * 5 + 4) * 4 + 3], 255);
}

TEST_F(RemoteOutputTest, ABrokenLinkLeavesColoursAndPixelsAsGiven) {
  Start();
  ColorCache::Shared().Clear();
  // The peer goes before the first request, so both conversions below meet a dead link.
  ASSERT_EQ(peer->Stop(), 0);
  Image<unsigned char> image(PixelFormat::RGB(), Rect(0, 0, 2, 2));
  std::memset(image.buffer.pixels, 40, size_t(image.buffer.rowBytes) * 2);
  adapter->ColorCorrectForDisplay(image, Point{0, 0}, nullptr);
  EXPECT_EQ(image.PixelAddress(1, 1)[0], 40);
  HostColor out;
  // The models differ and the cache is empty, so the peer would have to be asked. On failure the
  // given components are handed back, and they aren't cached, or they would pass for a real answer
  // later.
  adapter->ConvertColor(0, Color(1, 2, 3, 4), 3, out);
  EXPECT_EQ(out.components[2], 3);
  EXPECT_EQ(ColorCache::Shared().Size(), 0);
  EXPECT_FALSE(logLines.isEmpty());
}

}  // namespace

// The application object has to exist before the tests run, because QTest::qWaitFor works through
// its event loop.
int main(int argc, char** argv) {
  QCoreApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
