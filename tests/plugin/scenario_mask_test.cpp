// Calls on a document with a selection: the mask the plug-in keeps, as the
// engine sees it in the image information and in its mask tiles.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ipc/wire/messages.h"
#include "scenario_support.h"

namespace {

using namespace scenario;

// Selected inside (1, 1)-(4, 3), with values that differ from sample to sample.
TestDocument SelectedDocument(int bytesPerSample) {
  TestDocument d(6, 4, bytesPerSample, false, true);
  d.FillPattern(1);
  d.filterCase = 2;
  // Clears the mask first, so samples outside the rectangle are 0 and the selection's bounds come
  // from the loop alone.
  d.FillSelection(0);
  // The values run from 50 at (1, 1) to 110 at (3, 2), so a shifted row or column shows up in the
  // bytes.
  for (int y = 1; y < 3; ++y)
    for (int x = 1; x < 4; ++x) d.SetSelection(x, y, uint8_t(10 + 20 * (x + y)));
  return d;
}

struct MaskCase {
  const char* name;
  int bytesPerSample;
  std::string request;
  // Byte 0 is the message number 19, bytes 4 to 7 hold the result, and byte 8 is 1 only where the
  // mask was served.
  std::vector<uint8_t> reply;    // the whole msgReadScaledMaskPixelsResponse
  std::vector<uint8_t> payload;  // the buffer after the answer
};

class PluginMask : public OnEachEndpoint {};

// The rectangle's right and bottom edges are exclusive: columns 1 to 3 and rows 1 to 2 give
// 1,1,4,3. A cancel ends the call, since the messages to check come before the window.
TEST_P(PluginMask, TheEngineSeesTheSelection) {
  FilterCallBench bench(SelectedDocument(1), GetParam());
  bench.Script("expect 2 u8@13=0\nexpect 3 u8@9=1 u8@10=1 rect@556=1,1,4,3\nexpect 7\npost cancel\nexpect 25\n"
               "expect 25\n");
  bench.Host().RunFilter();
  EXPECT_EQ(bench.Failures(0), "");
  EXPECT_EQ(bench.Leftovers(), "");
}

TEST_P(PluginMask, MaskTiles) {
  // The expected tile, row by row without padding: 50, 70, 90, 70, 90, 110.
  std::vector<uint8_t> selected;
  for (int y = 1; y < 3; ++y)
    for (int x = 1; x < 4; ++x) selected.push_back(uint8_t(10 + 20 * (x + y)));
  // Buffers are filled with 7 beforehand, so a refused request must leave 6 or 12 bytes of 7, that
  // is 2 rows of 3 or of 6 bytes. The four 0xff bytes are -1 as an int32_t.
  const MaskCase cases[] = {
      {"one byte a sample: the mask's bytes", 1,
       "send 18 rect@4=1,1,4,3 u8@22=1 i32@24=3 i32@28=1 i32@32=1 fill=7\n",
       {19, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}, selected},
      {"byte 20 set while a mask exists: not served, not opened", 1,
       "send 18 rect@4=1,1,4,3 u8@20=1 u8@22=1 i32@24=3 i32@28=1 i32@32=1 fill=7\n",
       {19, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, std::vector<uint8_t>(6, 7)},
      {"two bytes a sample on an 8-bit document: a failure, nothing copied", 1,
       "send 18 rect@4=1,1,4,3 u8@22=1 i32@24=6 i32@28=2 i32@32=1 fill=7\n",
       {19, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0}, std::vector<uint8_t>(12, 7)},
  };
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.name);
    FilterCallBench bench(SelectedDocument(c.bytesPerSample), GetParam());
    // The request is sent while the plug-in waits on the window, so masks are served outside a
    // render.
    bench.Script("expect 2\nexpect 3\nexpect 7\n" + c.request + "post cancel\nexpect 25\nexpect 25\n");
    bench.Host().RunFilter();
    EXPECT_EQ(bench.Failures(0), "");
    const auto record = bench.Record(0);
    std::vector<uint8_t> reply, payload;
    // A later event would replace an earlier one; with one request per case there is a single
    // reply to keep.
    for (const fake_engine::Event& e : record) {
      if (e.kind == "reply") reply = e.bytes;
      if (e.kind == "payload") payload = e.bytes;
    }
    EXPECT_EQ(reply, c.reply);
    EXPECT_EQ(payload, c.payload);
    EXPECT_EQ(bench.Leftovers(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Endpoints, PluginMask, kEndpoints, EndpointName);

}  // namespace
