// Serving the engine's source, mask and result requests between its shared
// buffers and the host's document.
#include <gtest/gtest.h>

#include <cstring>

#include "ipc/memory_buffer.h"
#include "plugin/loopback.h"

namespace {

// Feeds hand-built source, mask and result requests to the plug-in's handler and checks both the
// status it answers and the bytes it leaves behind. A test shapes the fake host's document, makes
// a shared buffer filled with a known byte, sends a request naming that buffer through `Serve`,
// then compares buffer or document with what is expected. The fill byte is the witness for
// everything that must stay unwritten. `host` is declared before `link` because the loopback call
// is constructed from it.
class PixelsTest : public ::testing::Test {
 protected:
  // A buffer the engine made, filled with `fill`.
  std::unique_ptr<IPCMemoryBuffer> EngineBuffer(const std::string& base, int size, uint8_t fill = 0xEE) {
    auto buffer = std::make_unique<IPCMemoryBuffer>(link.Call().ServerName(), base, "42", size, true);
    std::memset(buffer->Data(), fill, size_t(size));
    return buffer;
  }
  // Runs the handler inside a host call; the answer it gave.
  WireSlot Serve(const WireSlot& request) {
    // The handler works on its own copy, so the caller's request stays as it was built whatever
    // happens to the slot.
    WireSlot in = request;
    link.Run([&] { link.Call().handleRequest(in.Base()); });
    WireSlot answer;
    // Result blocks are answered with a posted message, the other requests through `link.Answer`.
    // The checks are EXPECTs because an ASSERT cannot return from a function with a result; a
    // missing answer is therefore recorded as a failure and an empty slot goes back to the test.
    if (request.Base()->Selector() == kMsgWriteOutputPixels) {
      const std::vector<WireSlot> posted = link.Posted();
      EXPECT_EQ(posted.size(), 1u);
      if (!posted.empty()) answer = posted.back();
    } else {
      EXPECT_TRUE(link.Answer(answer));
    }
    return answer;
  }
  // `sample` is a byte offset inside the pixel, so it equals the sample index only on 8-bit
  // documents. With 3 planes of 8 bits, (3, 1, 2) is byte 3 * 3 + 2 = 11 of row 1.
  uint8_t DocByte(int x, int y, int sample) const {
    const FakeDocument& d = host.document;
    return d.pixels[size_t(y) * size_t(d.RowBytes()) + size_t(x * d.planes * (d.depth / 8) + sample)];
  }

  FakeHost host;
  LoopbackCall link{host};
};

// Builds a request that is consistent for a three-channel document, so a test can spoil or change
// one field and know what caused the outcome. Colour model and colour channels are fixed here;
// passing 4 for `channels` therefore contradicts the layout on purpose.
msgReadScaledInputPixels InputRequest(const IPCMemoryBuffer& buffer, const Rect& r, int rowBytes, int bytes,
                                      int channels) {
  msgReadScaledInputPixels q;
  q.SetTileRect(WireRect::From(r));
  q.SetStep(1);
  q.SetRowBytes(rowBytes);
  q.SetBytesPerSample(bytes);
  q.SetChannels(channels);
  q.SetBufferColorModel(0);
  q.SetBufferColorChannels(3);
  q.SetBufferName(buffer.FullName());
  q.SetReopenBuffer(true);
  return q;
}

TEST_F(PixelsTest, SourceTileIsTheHostsRowsAtTheAskedRate) {
  host.SetDocument(8, 6, 8, false);
  // Four rows of 36 bytes: 4 pixels of 3 samples make 12 bytes, followed by 24 bytes of padding.
  auto buffer = EngineBuffer("In", 36 * 4);
  msgReadScaledInputPixels q = InputRequest(*buffer, Rect(2, 1, 6, 5), 4 * 3 + 24, 1, 3);
  q.SetStep(2);
  const WireSlot answer = Serve(WireSlot(q));
  EXPECT_EQ(answer.Base()->As<msgReadScaledInputPixelsResponse>().Status(), 0);
  ASSERT_GE(host.inputRates.size(), 1u);
  // Step 2 reaches the host as a fixed-point rate in which 0x10000 is 1, hence 2 * 65536 = 131072.
  EXPECT_EQ(host.inputRates[0], 131072);
  EXPECT_EQ(host.advanceCalls, 2);  // the second hands the input back
  const auto* p = static_cast<const uint8_t*>(buffer->Data());
  // The tile is compared with the document at the tile's own coordinates, without multiplying by
  // the step. The step itself is checked only through the recorded rate above.
  for (int y = 1; y < 5; ++y)
    for (int x = 2; x < 6; ++x)
      for (int s = 0; s < 3; ++s) ASSERT_EQ(p[(y - 1) * 36 + (x - 2) * 3 + s], DocByte(x, y, s)) << x << "," << y;
  EXPECT_EQ(p[12], 0xEE);  // row padding untouched
  // Equal left and right mean the input rectangle was left empty, so the host is not asked for the
  // tile again.
  EXPECT_EQ(host.big.inRect32.right, host.big.inRect32.left);
}

TEST_F(PixelsTest, APartialDeliveryFillsOnlyTheOverlap) {
  host.SetDocument(8, 6, 8, false);
  // The host hands over only two of the four rows asked for. That counts as success, and the
  // remaining rows must keep their old content.
  host.deliverRows = 2;
  auto buffer = EngineBuffer("In", 4 * 4 * 3);
  const WireSlot answer = Serve(WireSlot(InputRequest(*buffer, Rect(0, 0, 4, 4), 12, 1, 3)));
  EXPECT_EQ(answer.Base()->As<msgReadScaledInputPixelsResponse>().Status(), 0);
  const auto* p = static_cast<const uint8_t*>(buffer->Data());
  EXPECT_EQ(p[0], DocByte(0, 0, 0));
  // The last byte delivered: row 1 starts at 12 and its pixel 3, sample 2 is at 3 * 3 + 2 = 11.
  // Rows 2 and 3, bytes 24 to 47, must still hold the fill.
  EXPECT_EQ(p[12 + 11], DocByte(3, 1, 2));
  for (int i = 24; i < 48; ++i) ASSERT_EQ(p[i], 0xEE) << i;
}

TEST_F(PixelsTest, EightBitRequestsConvertOnlyDeepDocuments) {
  for (int depth : {8, 16}) {
    SCOPED_TRACE(depth);
    host.SetDocument(4, 2, depth, false);
    if (depth == 16) {
      for (size_t i = 0; i + 1 < host.document.pixels.size(); i += 2) {
        // 16-bit samples run from 0 to 32768 here, not to 65535, so the modulus is 32769 to let
        // the top value occur.
        const uint16_t v = uint16_t((i * 997) % 32769);
        std::memcpy(&host.document.pixels[i], &v, 2);
      }
    }
    auto buffer = EngineBuffer(depth == 8 ? "Ina" : "Inb", 4 * 2 * 3);
    msgReadScaledInputPixels q = InputRequest(*buffer, Rect(0, 0, 4, 2), 12, 1, 3);
    // The flag is set in both passes. On the 8-bit document it must change nothing, and the bytes
    // have to arrive as they are.
    q.SetEightBitFromSixteen(true);
    EXPECT_EQ(Serve(WireSlot(q)).Base()->As<msgReadScaledInputPixelsResponse>().Status(), 0);
    const auto* p = static_cast<const uint8_t*>(buffer->Data());
    for (int i = 0; i < 24; ++i) {
      // One flat index serves both sides because the tile covers the whole 4 by 2 document and its
      // rows are 12 samples with no padding.
      uint8_t expected = host.document.pixels[size_t(i)];
      if (depth == 16) {
        uint16_t v = 0;
        std::memcpy(&v, &host.document.pixels[size_t(i) * 2], 2);
        // Maps 0..32768 to 0..255 with rounding: 16384 gives (16384 * 255 + 16384) >> 15 = 128,
        // and 32768 gives 255. The product is computed as int, so it does not wrap at 16 bits.
        expected = uint8_t((v * 255 + 16384) >> 15);
      }
      ASSERT_EQ(p[i], expected) << i;
    }
  }
}

TEST_F(PixelsTest, TheSameNameWithAClearReopenByteIsOpenedOnce) {
  host.SetDocument(4, 2, 8, false);
  auto buffer = EngineBuffer("In", 24);
  msgReadScaledInputPixels q = InputRequest(*buffer, Rect(0, 0, 4, 2), 12, 1, 3);
  EXPECT_EQ(Serve(WireSlot(q)).Base()->As<msgReadScaledInputPixelsResponse>().Status(), 0);
  // The name goes away; only the plug-in's open mapping still reaches it.
  IPCMemoryBuffer reader(link.Call().ServerName(), true);
  // The reader has to open the buffer before `Close()` below, since the name cannot be opened
  // afterwards; the last request of this test relies on exactly that.
  reader.Open(buffer->FullName());
  buffer->Close();
  // Wipes the first delivery, so that the match at byte 5 (pixel 1, sample 2) cannot be left over
  // from it.
  std::memset(reader.Data(), 0, 24);
  // With the flag clear the handler must go on using the mapping it already has. Opening the name
  // again would fail, as the final request shows.
  q.SetReopenBuffer(false);
  EXPECT_EQ(Serve(WireSlot(q)).Base()->As<msgReadScaledInputPixelsResponse>().Status(), 0);
  EXPECT_EQ(static_cast<const uint8_t*>(reader.Data())[5], DocByte(1, 0, 2));
  // Asked to reopen a name that is gone: a failure answer, not silence.
  q.SetReopenBuffer(true);
  EXPECT_EQ(Serve(WireSlot(q)).Base()->As<msgReadScaledInputPixelsResponse>().Status(), -1);
}

TEST_F(PixelsTest, BadSourceRequestsGetAFailureAndTouchNothing) {
  host.SetDocument(8, 6, 8, false);
  auto buffer = EngineBuffer("In", 4 * 4 * 3);
  struct Case {
    const char* what;
    Rect r;
    int rowBytes, bytes, channels;
    std::string name;
  };
  // `SetBufferName` has to accept all 32 characters, which is asserted below, so the failure comes
  // from looking the buffer up and not from building the message.
  const std::string missing32(32, 'Q');
  // Each case breaks one condition of a request that fits the 48-byte buffer exactly. Five rows of
  // 12 need 60 bytes; 11 is one less than a row of 4 * 3; two pixels of 3 two-byte samples do fill
  // 12 bytes, so there only the sample size disagrees with the document.
  const Case cases[] = {
      {"beyond the buffer", Rect(0, 0, 4, 5), 12, 1, 3, buffer->FullName()},
      {"rows too short", Rect(0, 0, 4, 4), 11, 1, 3, buffer->FullName()},
      {"another layout", Rect(0, 0, 4, 4), 12, 1, 4, buffer->FullName()},
      {"2-byte samples on 8 bits", Rect(0, 0, 2, 4), 12, 2, 3, buffer->FullName()},
      {"zero height", Rect(0, 2, 4, 2), 12, 1, 3, buffer->FullName()},
      {"missing buffer, 32 characters", Rect(0, 0, 4, 4), 12, 1, 3, missing32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fake host lives through all the cases, so the counter is cleared for each one. It must
    // still be 0 afterwards: a bad request is refused before the host is asked for pixels.
    host.advanceCalls = 0;
    msgReadScaledInputPixels q = InputRequest(*buffer, c.r, c.rowBytes, c.bytes, c.channels);
    ASSERT_TRUE(q.SetBufferName(c.name));
    EXPECT_EQ(Serve(WireSlot(q)).Base()->As<msgReadScaledInputPixelsResponse>().Status(), -1);
    EXPECT_EQ(host.advanceCalls, 0);
    const auto* p = static_cast<const uint8_t*>(buffer->Data());
    for (int i = 0; i < 48; ++i) ASSERT_EQ(p[i], 0xEE);
  }
}

TEST_F(PixelsTest, AHostCancelIsTheAnswer) {
  host.SetDocument(4, 2, 8, false);
  auto buffer = EngineBuffer("In", 24);
  // The host's own code has to come back as the status, not the general -1.
  host.advanceAnswer = -128;
  EXPECT_EQ(Serve(WireSlot(InputRequest(*buffer, Rect(0, 0, 4, 2), 12, 1, 3)))
                .Base()
                ->As<msgReadScaledInputPixelsResponse>()
                .Status(),
            -128);
  // A tile that is served takes two advance calls, the second to hand the input back; after a
  // cancel there must be no second one.
  EXPECT_EQ(host.advanceCalls, 1);
}

// Takes the buffer's name instead of the buffer, so that a test can also name one that was never
// made.
msgReadScaledMaskPixels MaskRequest(const std::string& name, const Rect& r, int rowBytes, int bytes) {
  msgReadScaledMaskPixels q;
  q.SetTileRect(WireRect::From(r));
  q.SetRowBytes(rowBytes);
  q.SetBytesPerSample(bytes);
  q.SetChannels(1);
  q.SetBufferName(name);
  q.SetReopenBuffer(true);
  return q;
}

TEST_F(PixelsTest, MaskTiles) {
  struct Case {
    const char* what;
    int docBytes;  // the mask image's sample size; 0: no mask image
    int askedBytes;
    bool doNotServe;
    int32_t status;
    bool served;
  };
  // Having no mask, or being asked not to serve, is a success with nothing served. Deep masks are
  // reduced to 8 bits on request, but 8-bit masks are not widened: that case fails with -1.
  const Case cases[] = {
      {"no mask", 0, 1, false, 0, false},  {"asked not to serve", 1, 1, true, 0, false},
      {"8 from 8", 1, 1, false, 0, true},  {"16 from 16", 2, 2, false, 0, true},
      {"8 from 16", 2, 1, false, 0, true}, {"16 from 8", 1, 2, false, -1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The call object is shared by all cases, so a mask image from the previous one has to go
    // first.
    link.Call().maskImage.reset();
    if (c.docBytes != 0) {
      // The mask covers x 1 to 4 and y 1 to 3, leaving a border of the 6 by 5 tile on every side
      // that it does not reach.
      link.Call().maskImage = std::make_unique<KWImageBuffer>(Rect(1, 1, 5, 4), c.docBytes, 1);
      KWImageBuffer& m = *link.Call().maskImage;
      for (int y = 1; y < 4; ++y)
        for (int x = 1; x < 5; ++x) {
          // The value x * 10 + y differs for each pixel, so a swapped or shifted coordinate shows.
          // The 16-bit form is that value times 128, which the 8-bit conversion brings back.
          if (c.docBytes == 1)
            *m.ByteAddress(x, y) = uint8_t(x * 10 + y);
          else {
            const uint16_t v = uint16_t((x * 10 + y) * 128);
            std::memcpy(m.ByteAddress(x, y), &v, 2);
          }
        }
    }
    // The case's index gives each buffer its own name, which works because `c` is a reference into
    // the array. The 60 bytes are enough for two-byte samples.
    auto buffer = EngineBuffer(std::string("Mask") + char('a' + (&c - cases)), 6 * 5 * 2);
    // The name "Gone" belongs to no buffer. Status 0 in that case shows that the flag is honoured
    // without needing the buffer.
    msgReadScaledMaskPixels q =
        MaskRequest(c.doNotServe ? "Gone" : buffer->FullName(), Rect(0, 0, 6, 5), 6 * c.askedBytes, c.askedBytes);
    q.SetDoNotServe(c.doNotServe);
    const auto answer = Serve(WireSlot(q)).Base()->As<msgReadScaledMaskPixelsResponse>();
    EXPECT_EQ(answer.Status(), c.status);
    EXPECT_EQ(answer.Served(), c.served);
    const auto* p = static_cast<const uint8_t*>(buffer->Data());
    if (c.served) {
      // Inside the mask its samples, outside what the buffer held.
      const int at = (2 * 6 + 3) * c.askedBytes;
      if (c.askedBytes == 1)
        EXPECT_EQ(p[at], c.docBytes == 1 ? 32 : uint8_t((32 * 128 * 255 + 16384) >> 15));
      else
        EXPECT_EQ(p[at] | (p[at + 1] << 8), 32 * 128);
      EXPECT_EQ(p[0], 0xEE);
    } else {
      for (int i = 0; i < 60; ++i) ASSERT_EQ(p[i], 0xEE);
    }
  }
}

// Declares alpha only for four channels. The count itself is not checked here, so a test can send
// one that the handler has to refuse.
msgWriteOutputPixels OutputRequest(const IPCMemoryBuffer& buffer, const Rect& r, int rowBytes, int channels) {
  msgWriteOutputPixels q;
  q.SetBlockRect(WireRect::From(r));
  q.SetRowBytes(rowBytes);
  q.SetBytesPerSample(1);
  q.SetChannels(channels);
  q.SetColorModel(0);
  q.SetColorChannels(3);
  q.SetHasAlpha(channels == 4);
  q.SetBufferName(buffer.FullName());
  q.SetBufferRecreated(true);
  return q;
}

TEST_F(PixelsTest, ResultBlocksKeepOrReplaceTheHostsTransparency) {
  for (int channels : {3, 4}) {
    SCOPED_TRACE(channels);
    // Setting the document anew undoes the previous pass, and `before` is taken after that.
    host.SetDocument(6, 4, 8, true);
    const std::vector<uint8_t> before = host.document.pixels;
    auto buffer = EngineBuffer(channels == 3 ? "OutDataa" : "OutDatab", 4 * 2 * channels, 0x11);
    const WireSlot answer = Serve(WireSlot(OutputRequest(*buffer, Rect(1, 1, 5, 3), 4 * channels, channels)));
    EXPECT_EQ(answer.Base()->As<msgOutputWritten>().Status(), 0);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x)
        for (int s = 0; s < 4; ++s) {
          const bool inside = x >= 1 && x < 5 && y >= 1 && y < 3;
          const size_t at = size_t(y * 24 + x * 4 + s);
          // Sample 3 is the transparency. A three-channel block must leave it as it was even
          // inside the block, while a four-channel one replaces it. Outside the block no byte may
          // change.
          const uint8_t expected = inside && (s < 3 || channels == 4) ? 0x11 : before[at];
          ASSERT_EQ(host.document.pixels[at], expected) << x << "," << y << "," << s;
        }
  }
}

TEST_F(PixelsTest, APartialOutputDeliveryWalksOnlyTheOverlap) {
  host.SetDocument(6, 4, 8, true);
  // The host offers one row of the three in the block. Only row 1, the block's top, can be
  // written, and the answer is still a success.
  host.deliverRows = 1;
  const std::vector<uint8_t> before = host.document.pixels;
  auto buffer = EngineBuffer("OutData", 4 * 3 * 3, 0x22);
  EXPECT_EQ(Serve(WireSlot(OutputRequest(*buffer, Rect(0, 1, 4, 4), 12, 3))).Base()->As<msgOutputWritten>().Status(),
            0);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const size_t at = size_t(y * 24 + x * 4);
      const bool written = y == 1 && x < 4;
      ASSERT_EQ(host.document.pixels[at], written ? 0x22 : before[at]) << x << "," << y;
    }
}

TEST_F(PixelsTest, BadResultBlocksGetAFailureAndLeaveTheDocument) {
  host.SetDocument(6, 4, 8, true);
  auto buffer = EngineBuffer("OutData", 4 * 2 * 4, 0x33);
  struct Case {
    const char* what;
    Rect r;
    int rowBytes, channels;
    std::string name;
  };
  // The buffer holds two rows of 16 bytes. Three rows need 48, and 15 bytes cannot hold 4 pixels
  // of 4 channels; the two remaining faults are a buffer that does not exist and a block without
  // height.
  const Case cases[] = {
      {"a channel count of neither case", Rect(0, 0, 4, 2), 16, 2, buffer->FullName()},
      {"beyond the buffer", Rect(0, 0, 4, 3), 16, 4, buffer->FullName()},
      {"rows too short", Rect(0, 0, 4, 2), 15, 4, buffer->FullName()},
      {"a missing buffer", Rect(0, 0, 4, 2), 16, 4, "OutDataMissing"},
      {"zero height", Rect(0, 1, 4, 1), 16, 4, buffer->FullName()},
  };
  // Taken once for all cases: none of them may change the document, so a stray write would also
  // show in the cases after it.
  const std::vector<uint8_t> before = host.document.pixels;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    msgWriteOutputPixels q = OutputRequest(*buffer, c.r, c.rowBytes, c.channels);
    ASSERT_TRUE(q.SetBufferName(c.name));
    host.advanceCalls = 0;
    EXPECT_EQ(Serve(WireSlot(q)).Base()->As<msgOutputWritten>().Status(), -1);
    EXPECT_EQ(host.advanceCalls, 0);
    EXPECT_EQ(host.document.pixels, before);
  }
}

}  // namespace
