// The engine's pixel requests served during a render, as one table: what
// each answer says, what the engine's buffer holds after it, and what the
// document holds after the call. Hostile requests get a failure answer and
// leave the document as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "ipc/wire/messages.h"
#include "scenario_support.h"

namespace {

using namespace scenario;

// One reply of the plug-in together with the engine's buffer as it stood afterwards.
struct Answer {
  std::vector<uint8_t> reply;
  std::vector<uint8_t> payload;
};

// Relies on the order of the record: a reply opens a new answer and a payload joins the latest
// one. A payload ahead of the first reply has nothing to join and is dropped. Output blocks sent
// with 20 are answered by message 21, which the script checks, so they add no entry here.
std::vector<Answer> Answers(const std::vector<fake_engine::Event>& record) {
  std::vector<Answer> answers;
  for (const fake_engine::Event& e : record) {
    if (e.kind == "reply") answers.push_back({e.bytes, {}});
    if (e.kind == "payload" && !answers.empty()) answers.back().payload = e.bytes;
  }
  return answers;
}

// Gives 0 when the bytes end before offset + 4 and so never reads past them. The copy avoids an
// unaligned access.
int32_t Int32At(const std::vector<uint8_t>& bytes, size_t offset) {
  int32_t v = 0;
  if (bytes.size() >= offset + 4) std::memcpy(&v, bytes.data() + offset, 4);
  return v;
}

// The document's samples over rect at step, 8-bit, packed with rowBytes.
std::vector<uint8_t> Samples(const TestDocument& d, const Rect& rect, int step, int rowBytes, int planes,
                             size_t bytes, uint8_t background) {
  // Bytes that no sample reaches keep the background, which lets a caller describe a partly filled
  // buffer. The rectangle is in scaled coordinates: at step 2 with 9 bytes a row and 3 planes,
  // pixel (2, 1) takes the document's sample (4, 2) and lands at byte 1 * 9 + 2 * 3 = 15.
  std::vector<uint8_t> out(bytes, background);
  for (int y = rect.top; y < rect.bottom; ++y)
    for (int x = rect.left; x < rect.right; ++x)
      for (int p = 0; p < planes; ++p)
        out[size_t((y - rect.top) * rowBytes + (x - rect.left) * planes + p)] = uint8_t(d.Sample(x * step, y * step, p));
  return out;
}

// One row of the table: a document, the host's behaviour, the requests sent in the middle of a
// render, and a check of the outcome. The surrounding script is the same for the whole table and
// belongs to the test.
struct PixelCase {
  const char* name;
  // Also chooses the document's third argument in the test, 4 with transparency and 1 without.
  bool transparency;
  int bytesPerSample;
  // Runs before the document is copied, and here a row arms the host's cancels or clips its input.
  std::function<void(TestHost&)> setUp;
  std::string requests;  // steps between the render request and its end
  // Checks the answers, the document before and after.
  std::function<void(const std::vector<Answer>&, const TestHost&, const TestDocument&)> check;
};

// Must stay at 32 characters, the length its rows write into a request's name field. No buffer may
// exist under it, since the rows rely on the open failing or never being tried.
const std::string kName32 = "NoSuchBufferNamedInThirtyTwoChrs";

std::vector<PixelCase> Cases() {
  // Checks that need these blocks capture them by copy, because the lambdas run after this
  // function has returned.
  const std::vector<uint8_t> out3 = OutputBytes(3);
  const std::vector<uint8_t> out4 = OutputBytes(4);
  return {
      {"step 2: the host is asked at rate 131072", false, 1, [](TestHost&) {},
       "send 16 rect@4=0,0,3,2 i32@20=2 u8@25=1 i32@28=9 i32@32=1 i32@36=3\n",
       [](const std::vector<Answer>& a, const TestHost& h, const TestDocument& before) {
         // Stops before a[0] is touched. A failed ASSERT leaves only this lambda, so the test
         // still goes on to look for leftovers.
         ASSERT_EQ(a.size(), 1u);
         EXPECT_EQ(Int32At(a[0].reply, 4), 0);
         EXPECT_EQ(a[0].payload, Samples(before, Rect(0, 0, 3, 2), 2, 9, 3, 18, 0));
         // Rates are 16.16 fixed point, so step 2 is 2 * 65536 = 131072. The host does the
         // scaling, and the rectangle in its call stays in scaled coordinates.
         EXPECT_EQ(h.CountCalls("advanceState in=0,0,3,2@131072"), 1);
       }},
      {"a partial delivery fills only the overlap", false, 1, [](TestHost& h) { h.ClipInput(Rect(0, 0, 3, 2)); },
       "send 16 rect@4=0,0,6,4 i32@20=1 u8@25=1 i32@28=18 i32@32=1 i32@36=3 fill=238\n",
       [](const std::vector<Answer>& a, const TestHost&, const TestDocument& before) {
         ASSERT_EQ(a.size(), 1u);
         EXPECT_EQ(Int32At(a[0].reply, 4), 0);
         // The buffer is 4 rows of 18 bytes, 72 in all. The host delivers 3 pixels in each of the
         // first two rows, 18 bytes, and the other 54 must still hold the fill value 238.
         EXPECT_EQ(a[0].payload, Samples(before, Rect(0, 0, 3, 2), 1, 18, 3, 72, 238));
       }},
      {"byte 24 on an 8-bit document is a plain copy", false, 1, [](TestHost&) {},
       "send 16 rect@4=1,1,4,3 i32@20=1 u8@24=1 u8@25=1 i32@28=9 i32@32=1 i32@36=3 u8@41=3\n",
       [](const std::vector<Answer>& a, const TestHost&, const TestDocument& before) {
         ASSERT_EQ(a.size(), 1u);
         EXPECT_EQ(Int32At(a[0].reply, 4), 0);
         // Two rows of 3 pixels with 3 planes, 9 bytes a row. The tile starts at (1, 1), so the
         // loop takes 1 off both coordinates to find the place in the buffer.
         std::vector<uint8_t> want(18);
         for (int y = 1; y < 3; ++y)
           for (int x = 1; x < 4; ++x)
             for (int p = 0; p < 3; ++p) want[size_t((y - 1) * 9 + (x - 1) * 3 + p)] = uint8_t(before.Sample(x, y, p));
         EXPECT_EQ(a[0].payload, want);
       }},
      {"the same name with a clear reopen byte uses the open buffer", false, 1, [](TestHost&) {},
       // After the first tile the name is gone: only the buffer kept open is reached.
       "send 16 rect@4=0,0,2,1 i32@20=1 u8@25=1 i32@28=6 i32@32=1 i32@36=3\nunlink 16\n"
       "send 16 rect@4=2,0,4,1 i32@20=1 u8@25=0 i32@28=6 i32@32=1 i32@36=3\n",
       [](const std::vector<Answer>& a, const TestHost&, const TestDocument& before) {
         ASSERT_EQ(a.size(), 2u);
         // Success here can only come from the buffer already open, because the name was unlinked
         // between the two requests.
         EXPECT_EQ(Int32At(a[1].reply, 4), 0);
         std::vector<uint8_t> want(6);
         // Columns 2 and 3 of row 0 fill the buffer from its start, replacing the first tile's 6
         // bytes.
         for (int x = 2; x < 4; ++x)
           for (int p = 0; p < 3; ++p) want[size_t((x - 2) * 3 + p)] = uint8_t(before.Sample(x, 0, p));
         EXPECT_EQ(a[1].payload, want);
       }},
      {"mask byte 20: success 0 without opening", false, 1, [](TestHost&) {},
       "send 18 rect@4=0,0,6,4 u8@20=1 u8@22=1 i32@24=6 i32@28=1 i32@32=1 name@44=" + kName32 + "\n",
       [](const std::vector<Answer>& a, const TestHost&, const TestDocument&) {
         ASSERT_EQ(a.size(), 1u);
         // The result is 0 although the request names a buffer that does not exist, which shows
         // that no open was tried. Byte 8 stays 0 as well, so the engine is told there is no mask
         // data.
         EXPECT_EQ(a[0].reply, (std::vector<uint8_t>{19, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
       }},
      {"3 channels on 4 planes keep the host's transparency", true, 1, [](TestHost&) {},
       OutputStep(3, out3) + "expect 21 i32@4=0\n",
       [out3](const std::vector<Answer>&, const TestHost& h, const TestDocument& before) {
         // Only three planes are overlaid, so the fourth must come through with the values it had
         // before the call.
         TestDocument want = WithOutput(before, out3, 3);
         EXPECT_TRUE(h.Working() == want);
       }},
      {"4 channels replace whole rows", true, 1, [](TestHost&) {}, OutputStep(4, out4) + "expect 21 i32@4=0\n",
       [out4](const std::vector<Answer>&, const TestHost& h, const TestDocument& before) {
         // The block brings its own fourth plane, so here the transparency is replaced along with
         // the colours.
         EXPECT_TRUE(h.Working() == WithOutput(before, out4, 4));
       }},
      {"a cancel in the host as a block comes back answers it with 1", true, 1,
       [](TestHost& h) { h.InjectAbort(1); }, OutputStep(4, out4) + "expect 21 i32@4=1\n",
       [](const std::vector<Answer>&, const TestHost& h, const TestDocument&) {
         // The host is asked once and not again after it has said to stop; the script has already
         // checked the 1 in the answer.
         EXPECT_EQ(h.CountCalls("abort"), 1);
       }},
      {"a mismatched channel count fails and writes nothing", false, 1, [](TestHost&) {},
       "send 20 rect@4=0,0,6,4 i32@20=30 i32@24=1 i32@28=5 i32@36=3 u8@73=1 fill=9\nexpect 21 i32@4=-1\n",
       [](const std::vector<Answer>&, const TestHost& h, const TestDocument& before) {
         // The block claims 5 channels in rows of 6 * 5 = 30 bytes, so it is consistent in itself
         // and fails only against the host's 3 planes.
         EXPECT_TRUE(h.Working() == before);
       }},
      {"a missing source buffer fails", false, 1, [](TestHost&) {},
       "send 16 rect@4=0,0,6,4 i32@20=1 u8@25=1 i32@28=18 i32@32=1 i32@36=3 name@43=" + kName32 + "\n",
       [](const std::vector<Answer>& a, const TestHost&, const TestDocument&) {
         ASSERT_EQ(a.size(), 1u);
         // The failure answer is the message number and the result, 8 bytes, so there is nothing
         // after the code to read.
         EXPECT_EQ(a[0].reply.size(), 8u);
         EXPECT_EQ(Int32At(a[0].reply, 4), -1);
       }},
      {"a source tile beyond its buffer fails", false, 1, [](TestHost&) {},
       "send 16 rect@4=0,0,6,4 i32@20=1 u8@25=1 i32@28=18 i32@32=1 i32@36=3 buffer=20 fill=5\n",
       [](const std::vector<Answer>& a, const TestHost&, const TestDocument&) {
         ASSERT_EQ(a.size(), 1u);
         EXPECT_EQ(Int32At(a[0].reply, 4), -1);
         // The tile needs 4 * 18 = 72 bytes and the buffer has 20. The first row would fit, but
         // the size is settled before copying, so not even that row is written.
         EXPECT_EQ(a[0].payload, std::vector<uint8_t>(20, 5));
       }},
      {"an output block beyond its buffer fails", false, 1, [](TestHost&) {},
       "send 20 rect@4=0,0,6,4 i32@20=18 i32@24=1 i32@28=3 i32@36=3 u8@73=1 buffer=20 fill=9\nexpect 21 i32@4=-1\n",
       [](const std::vector<Answer>&, const TestHost& h, const TestDocument& before) {
         // The same 72 bytes against 20 in the other direction: the block is turned down as a
         // whole, with no first row left in the document.
         EXPECT_TRUE(h.Working() == before);
       }},
      {"a missing output buffer fails", false, 1, [](TestHost&) {},
       "send 20 rect@4=0,0,6,4 i32@20=18 i32@24=1 i32@28=3 i32@36=3 u8@73=1 name@41=" + kName32 +
           "\nexpect 21 i32@4=-1\n",
       [](const std::vector<Answer>&, const TestHost& h, const TestDocument& before) {
         // Nothing can be read without the buffer, so the working document must match the copy
         // taken before the call.
         EXPECT_TRUE(h.Working() == before);
       }},
      {"a zero-height tile is answered and copies nothing", false, 1, [](TestHost&) {},
       "send 16 rect@4=0,0,6,0 i32@20=1 u8@25=1 i32@28=18 i32@32=1 i32@36=3 buffer=16 fill=3\n"
       "send 20 rect@4=0,2,6,2 i32@20=18 i32@24=1 i32@28=3 i32@36=3 u8@73=1 buffer=16 fill=9\nexpect 21\n",
       [](const std::vector<Answer>& a, const TestHost& h, const TestDocument& before) {
         ASSERT_EQ(a.size(), 1u);
         // The 16 bytes keep the fill value 3. Top equals bottom in both requests, so empty tiles
         // count as served and not as errors.
         EXPECT_EQ(a[0].payload, std::vector<uint8_t>(16, 3));
         EXPECT_TRUE(h.Working() == before);
       }},
      {"byte 24 on a 16-bit document converts to 8 bits", false, 2, [](TestHost&) {},
       "send 16 rect@4=0,0,6,4 i32@20=1 u8@24=1 u8@25=1 i32@28=18 i32@32=1 i32@36=3 u8@40=0 u8@41=3\n",
       [](const std::vector<Answer>& a, const TestHost&, const TestDocument& before) {
         ASSERT_EQ(a.size(), 1u);
         EXPECT_EQ(Int32At(a[0].reply, 4), 0);
         std::vector<uint8_t> want(72);
         // The expected bytes scale 0..32768 to 0..255 with rounding: 32768 gives 255, and 16384
         // gives (16384 * 255 + 16384) >> 15 = 128, the half rounded up. The buffer's rows are
         // laid out for 8-bit samples, 18 bytes each.
         for (int y = 0; y < 4; ++y)
           for (int x = 0; x < 6; ++x)
             for (int p = 0; p < 3; ++p)
               want[size_t(y * 18 + x * 3 + p)] = uint8_t((before.Sample(x, y, p) * 255 + 16384) >> 15);
         EXPECT_EQ(a[0].payload, want);
       }},
      {"16-bit samples are copied whole", false, 2, [](TestHost&) {},
       "send 16 rect@4=0,0,6,4 i32@20=1 u8@25=1 i32@28=36 i32@32=2 i32@36=3\n",
       [](const std::vector<Answer>& a, const TestHost&, const TestDocument& before) {
         ASSERT_EQ(a.size(), 1u);
         EXPECT_EQ(Int32At(a[0].reply, 4), 0);
         // Rows are 6 pixels * 3 planes * 2 bytes = 36 bytes, and 4 rows make 144.
         std::vector<uint8_t> want(144);
         for (int y = 0; y < 4; ++y)
           for (int x = 0; x < 6; ++x)
             for (int p = 0; p < 3; ++p) {
               const uint16_t v = before.Sample(x, y, p);
               // Copied in the machine's own byte order, as both sides share the memory on one
               // machine.
               std::memcpy(&want[size_t(y * 36 + x * 6 + p * 2)], &v, 2);
             }
         EXPECT_EQ(a[0].payload, want);
       }},
      {"a layout other than the host's fails", false, 1, [](TestHost&) {},
       "send 16 rect@4=0,0,6,4 i32@20=1 u8@25=1 i32@28=48 i32@32=2 i32@36=4 fill=1\n",
       [](const std::vector<Answer>& a, const TestHost&, const TestDocument&) {
         ASSERT_EQ(a.size(), 1u);
         EXPECT_EQ(Int32At(a[0].reply, 4), -1);
         // The request is consistent in itself, 6 * 4 * 2 = 48 bytes a row and 192 in all, but it
         // describes 4 planes of 2 bytes where the document has 3 of 1. The fill value 1 must
         // survive throughout.
         EXPECT_EQ(a[0].payload, std::vector<uint8_t>(192, 1));
       }},
      {"the host cancelling a read: -128 in the answer", false, 1,
       [](TestHost& h) { h.InjectAdvanceResult(0, -128); },
       "send 16 rect@4=0,0,6,4 i32@20=1 u8@25=1 i32@28=18 i32@32=1 i32@36=3 fill=4\n",
       [](const std::vector<Answer>& a, const TestHost&, const TestDocument&) {
         ASSERT_EQ(a.size(), 1u);
         // The host's own code is passed on to the engine unchanged and not folded into the
         // general -1.
         EXPECT_EQ(Int32At(a[0].reply, 4), -128);
         EXPECT_EQ(a[0].payload, std::vector<uint8_t>(72, 4));
       }},
  };
}

class PluginPixels : public OnEachEndpoint {};

// Wraps a row's requests in a complete call: window, OK, render, exit. The render is reported as
// finished with 0 even after a refused request, so a bad request must not bring down the call
// around it.
TEST_P(PluginPixels, TheEnginesRequestsDuringARender) {
  for (const PixelCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // A fresh bench for each row keeps buffers and injected host results from reaching the next
    // one.
    FilterCallBench bench(Document(c.bytesPerSample, c.transparency, c.transparency ? 4 : 1), GetParam());
    c.setUp(bench.Host());
    const TestDocument before = bench.Host().Document();
    // No parameter block is scripted, so 14 stands without a 12 on both sides of the render. The
    // requests must come after 23, since they are served as part of the render.
    bench.Script("expect 2\nexpect 3\nexpect 7\npost ok\nexpect 8\nexpect 14\nexpect 23\n" + c.requests +
                 "post finished result=0\nexpect 14\nexpect 25\n");
    const TestHost::Run run = bench.Host().RunFilter();
    EXPECT_EQ(run.start, 0);
    // This is where the answers to output blocks are verified, as the script's expect 21 lines
    // report here and not through Answers.
    EXPECT_EQ(bench.Failures(0), "");
    // Runs while the bench is still alive, because the checks read the host's call log and working
    // document.
    c.check(Answers(bench.Record(0)), bench.Host(), before);
    EXPECT_EQ(bench.Leftovers(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Endpoints, PluginPixels, kEndpoints, EndpointName);

}  // namespace
