// The test host on its own, driven by a probe plug-in whose entry runs the
// steps each test gives it: the pixels advance state hands out and takes
// back, the suites and callbacks, refusals, injected failures and the
// commit rule.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "support/plugin_host/test_host.h"

namespace {

// Lets each test act as the plug-in: the test installs ProbeEntry in a TestHost, stores a lambda
// here, and Call or RunFilter then reaches that lambda with the host's filter record. Inside the
// call the lambda sets rectangles, planes and rates, uses the callbacks and suites, and copies
// what it sees into the test's locals, which are checked once the call has returned. The variable
// is shared by all the tests, so it has to be set before the host is called and cleared before the
// next test starts.
std::function<void(int16_t, DauberyFilterRecord*, int16_t*)> g_probe;

// The host takes a plain function pointer, which cannot carry a lambda's captures, so the call is
// passed on through the global. With no probe set, the result is left as the host had it. Being
// noexcept, it ends the process if a probe throws.
void ProbeEntry(int16_t selector, DauberyFilterRecord* record, intptr_t*, int16_t* result) noexcept {
  if (g_probe) g_probe(selector, record, result);
}

// Reports an empty block with length 0 but still returns a valid pointer. The array has one
// element because C++ has no arrays of size zero.
const uint8_t* ProbeInfo(int32_t, size_t* length) noexcept {
  static const uint8_t kNothing[1] = {0};
  *length = 0;
  return kNothing;
}

class TestHostTest : public ::testing::Test {
 protected:
  // The lambdas capture locals of the test body by reference, and those are gone by now; clearing
  // the probe stops a later call from reaching them.
  void TearDown() override { g_probe = nullptr; }
};

TestDocument Pattern(int w, int h, int bytesPerSample, bool transparency = false, bool selection = false) {
  TestDocument d(w, h, bytesPerSample, transparency, selection);
  d.FillPattern(3);
  return d;
}

// Changes the order as well as the width: Rect is left, top, right, bottom, while the record's
// rectangle is top, left, bottom, right in 16-bit fields.
void SetIn16(DauberyFilterRecord* r, const Rect& rect) {
  r->inRect = {int16_t(rect.top), int16_t(rect.left), int16_t(rect.bottom), int16_t(rect.right)};
}

struct InputCase {
  const char* name;
  bool wide;        // through the 32-bit twins
  // In pixels of the scaled image, not of the document: at step 2, Rect(0, 0, 3, 2) covers
  // document columns 0, 2 and 4 and rows 0 and 2.
  Rect request;
  int step;
  Rect delivered;   // as the host writes it back
};

TEST_F(TestHostTest, AdvanceStateDeliversExactlyTheRequestAtItsRate) {
  const InputCase cases[] = {
      {"16-bit fields, step 1", false, Rect(1, 2, 5, 4), 1, Rect(1, 2, 5, 4)},
      {"32-bit twins, step 1", true, Rect(1, 2, 5, 4), 1, Rect(1, 2, 5, 4)},
      {"step 2 reads every second pixel", false, Rect(0, 0, 3, 2), 2, Rect(0, 0, 3, 2)},
      {"a request past the document is clipped", true, Rect(6, 4, 12, 9), 1, Rect(6, 4, 8, 6)},
  };
  for (const InputCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Three colour planes and the transparency, two bytes a sample: the 4 and the 2 in the size
    // checks below.
    TestHost host(Pattern(8, 6, 2, true));
    host.Use(&ProbeEntry, &ProbeInfo);
    std::vector<uint16_t> got;
    Rect delivered;
    int32_t rowBytes = 0;
    g_probe = [&](int16_t selector, DauberyFilterRecord* r, int16_t* result) {
      if (selector != kDauberySelectorStart) return;
      r->bigDocumentData->using32BitCoordinates = c.wide ? 1 : 0;
      const Rect q = c.request;
      if (c.wide) r->bigDocumentData->inRect32 = {q.top, q.left, q.bottom, q.right};
      else SetIn16(r, q);
      r->inLoPlane = 0;
      r->inHiPlane = 3;
      // The rate holds the step in its upper 16 bits, so step 2 is written as 0x20000.
      r->inputRate = c.step << 16;
      *result = r->advanceState();
      // The rectangle is read back after the call, from the same fields it was written to, because
      // the host stores the clipped one there.
      if (c.wide) {
        const DauberyRect32 d = r->bigDocumentData->inRect32;
        delivered = Rect(d.left, d.top, d.right, d.bottom);
      } else {
        delivered = Rect(r->inRect.left, r->inRect.top, r->inRect.right, r->inRect.bottom);
      }
      rowBytes = r->inRowBytes;
      const auto* samples = static_cast<const uint16_t*>(r->inData);
      // The samples are copied while the call is still running, and as one run, which presumes
      // rows without padding; the rowBytes check below confirms that. The clipped case has 2 x 2
      // pixels, so 16 samples.
      got.assign(samples, samples + size_t(delivered.Area()) * 4);
    };
    EXPECT_EQ(host.Call(kDauberySelectorStart), 0);
    EXPECT_EQ(delivered, c.delivered);
    EXPECT_EQ(rowBytes, c.delivered.Width() * 4 * 2);
    // Must stop the test on a mismatch, as the loop below indexes got without a check of its own.
    ASSERT_EQ(got.size(), size_t(c.delivered.Area()) * 4);
    size_t i = 0;
    for (int y = c.delivered.top; y < c.delivered.bottom; ++y)
      for (int x = c.delivered.left; x < c.delivered.right; ++x)
        for (int p = 0; p < 4; ++p) EXPECT_EQ(got[i++], host.Document().Sample(x * c.step, y * c.step, p));
  }
}

TEST_F(TestHostTest, TheSelectionComesAsOneByteASampleAtTheMaskRate) {
  TestDocument document = Pattern(6, 4, 2, false, true);
  // Gives each pixel its own value, at most 5 * 40 + 3 = 203, so it fits a byte and a wrong column
  // or row shows in the result.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) document.SetSelection(x, y, uint8_t(x * 40 + y));
  TestHost host(document);
  host.Use(&ProbeEntry, &ProbeInfo);
  std::vector<uint8_t> got;
  int32_t rowBytes = 0;
  g_probe = [&](int16_t, DauberyFilterRecord* r, int16_t* result) {
    r->maskRect = {0, 1, 2, 3};  // top, left, bottom, right
    r->maskRate = 2 << 16;
    *result = r->advanceState();
    rowBytes = r->maskRowBytes;
    const auto* bytes = static_cast<const uint8_t*>(r->maskData);
    got.assign(bytes, bytes + 2 * r->maskRowBytes);
  };
  EXPECT_EQ(host.Call(kDauberySelectorStart), 0);
  // Two pixels in two bytes, although the document has 16-bit samples: the selection does not
  // follow the document's depth.
  EXPECT_EQ(rowBytes, 2);
  // Scaled pixels (1, 0), (2, 0), (1, 1), (2, 1) are the document's (2, 0), (4, 0), (2, 2), (4, 2).
  EXPECT_EQ(got, (std::vector<uint8_t>{80, 160, 82, 162}));
}

TEST_F(TestHostTest, ARectangleWrittenThroughTheSixteenBitFieldsIsTruncated) {
  // Without 32-bit coordinates switched on, 65537 reaches the host as 1.
  TestHost host(Pattern(8, 6, 1));
  host.Use(&ProbeEntry, &ProbeInfo);
  Rect delivered;
  g_probe = [&](int16_t, DauberyFilterRecord* r, int16_t* result) {
    const int32_t right = 65537;
    // 65537 is 0x10001, and masking leaves 1. Had the host seen the full value, clipping to the
    // document would have delivered a width of 8 instead of 1.
    r->inRect = {0, 0, 2, int16_t(uint16_t(right & 0xffff))};
    r->inLoPlane = 0;
    r->inHiPlane = 2;
    *result = r->advanceState();
    delivered = Rect(r->inRect.left, r->inRect.top, r->inRect.right, r->inRect.bottom);
  };
  host.Call(kDauberySelectorStart);
  EXPECT_EQ(delivered, Rect(0, 0, 1, 2));
}

struct CommitCase {
  const char* name;
  int16_t continueResult;
  int16_t finishResult;
  // Whether the run's pixels end up in the document, as opposed to the working copy, which takes
  // them in each case.
  bool committed;
};

TEST_F(TestHostTest, TheDocumentChangesOnlyWhenContinueAndFinishSucceed) {
  const CommitCase cases[] = {
      {"both succeed", 0, 0, true},
      {"continue cancelled", 1, 0, false},
      {"finish fails", 0, -1, false},
  };
  for (const CommitCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestHost host(Pattern(4, 4, 1, true));
    host.Use(&ProbeEntry, &ProbeInfo);
    const TestDocument before = host.Document();
    g_probe = [&](int16_t selector, DauberyFilterRecord* r, int16_t* result) {
      if (selector == kDauberySelectorStart) {
        // The rectangle left in the record when start returns is what brings on the continue call;
        // an empty one would leave the test with nothing to write.
        SetIn16(r, Rect(0, 0, 1, 1));  // one continue call
        r->inLoPlane = r->inHiPlane = 0;
      } else if (selector == kDauberySelectorContinue) {
        // Cleared here, as outRect is further down, so that no rectangle is left when continue
        // returns and the host does not call it again.
        r->inRect = {};
        // Top, left, bottom, right: the four pixels from (1, 1) to (2, 2).
        r->outRect = {1, 1, 3, 3};
        r->outLoPlane = 0;
        r->outHiPlane = 2;
        // The first call provides the buffer behind outData, so it has to come before the fill.
        // The second, with outRect empty, hands the filled buffer back.
        r->advanceState();
        // Colour planes only: the transparency keeps the host's values.
        std::memset(r->outData, 7, size_t(r->outRowBytes) * 2);
        r->outRect = {};
        r->advanceState();
        *result = c.continueResult;
      } else if (selector == kDauberySelectorFinish) {
        *result = c.finishResult;
      }
    };
    const TestHost::Run run = host.RunFilter();
    EXPECT_EQ(run.continues.size(), 1u);
    EXPECT_EQ(run.committed, c.committed);
    // The written pixels are in the working copy even when the run is not committed. Plane 3 and
    // the pixel (0, 0), outside the rectangle, must keep their old values.
    EXPECT_EQ(host.Working().Sample(1, 1, 0), 7);
    EXPECT_EQ(host.Working().Sample(2, 2, 2), 7);
    EXPECT_EQ(host.Working().Sample(1, 1, 3), before.Sample(1, 1, 3));
    EXPECT_EQ(host.Working().Sample(0, 0, 0), before.Sample(0, 0, 0));
    // The document must equal its earlier state exactly when the run was not committed, so both
    // directions are tested in one line.
    EXPECT_EQ(host.Document() == before, !c.committed);
  }
}

TEST_F(TestHostTest, RefusalsAndInjectedFailuresReachThePlugin) {
  TestHost host(Pattern(4, 4, 1, false, true));
  host.Use(&ProbeEntry, &ProbeInfo);
  host.RefuseSuite(DAUBERY_SUITE_ZSTRING);
  host.RefuseCallback(TestHost::Callback::kDisplayPixels);
  // Calls are counted from 1 and the failure applies to that call alone: the three results are 0,
  // -128, 0.
  host.InjectAdvanceResult(2, -128);
  // Unlike the advance failure this one lasts: from the third question on the answer stays 1,
  // giving 0, 0, 1, 1.
  host.InjectAbort(3);
  std::vector<int> acquired;
  std::vector<int16_t> advances;
  std::vector<int> aborts;
  bool displayNull = false;
  g_probe = [&](int16_t, DauberyFilterRecord* r, int16_t*) {
    for (const char* name : {DAUBERY_SUITE_HANDLE, DAUBERY_SUITE_ZSTRING}) {
      const void* suite = nullptr;
      const int version = std::strcmp(name, DAUBERY_SUITE_HANDLE) == 0 ? 2 : 1;
      // Counts as acquired only with both a zero return and a suite pointer; the refused ZString
      // suite gives 0.
      acquired.push_back(r->basicSuite->acquireSuite(name, version, &suite) == 0 && suite != nullptr);
      if (suite) r->basicSuite->releaseSuite(name, version);
    }
    displayNull = r->displayPixels == nullptr;
    r->maskRect = {0, 0, 2, 2};
    for (int i = 0; i < 3; ++i) advances.push_back(r->advanceState());
    for (int i = 0; i < 4; ++i) aborts.push_back(r->abortProc());
  };
  host.Call(kDauberySelectorStart);
  EXPECT_EQ(acquired, (std::vector<int>{1, 0}));
  EXPECT_TRUE(displayNull);
  EXPECT_EQ(advances, (std::vector<int16_t>{0, -128, 0}));
  EXPECT_EQ(aborts, (std::vector<int>{0, 0, 1, 1}));
  EXPECT_EQ(host.OpenSuites(), 0);
  EXPECT_EQ(host.CountCalls("advanceState"), 3);
  // Both attempts are logged, the refused one included, but just the successful one has a release
  // to match.
  EXPECT_EQ(host.CountCalls("acquire "), 2);
  EXPECT_EQ(host.CountCalls("release "), 1);
}

TEST_F(TestHostTest, HandlesPropertiesAndTheDescriptorBehaveAsAHostsDo) {
  TestHost host(Pattern(2, 2, 1));
  host.Use(&ProbeEntry, &ProbeInfo);
  host.SetPlayingAction(true);
  // Four raw bytes, which is the size the title handle must report below.
  host.SetTitleBytes({'A', 0, 'b', 0});
  host.SetTypeId("x.y", 0, 42);
  host.SetDescriptor(1, {DescriptorValue::Text(HostCode("SEna"), "Oil"), DescriptorValue::Long(HostCode("SSow"), 9),
                         DescriptorValue::Double(HostCode("Ssps"), 0.25), DescriptorValue::Bool(HostCode("KWsf"), true),
                         DescriptorValue::Other(HostCode("menu"), HostCode("enum"), 3)});
  std::vector<std::string> seen;
  g_probe = [&](int16_t, DauberyFilterRecord* r, int16_t*) {
    const DauberyBasicSuite* basic = r->basicSuite;
    const DauberyDescriptorSuite* ds = nullptr;
    const DauberyZStringSuite* zs = nullptr;
    const DauberyActionControlSuite* ac = nullptr;
    basic->acquireSuite(DAUBERY_SUITE_DESCRIPTOR, 2, reinterpret_cast<const void**>(&ds));
    basic->acquireSuite(DAUBERY_SUITE_ZSTRING, 1, reinterpret_cast<const void**>(&zs));
    basic->acquireSuite(DAUBERY_SUITE_ACTION_CONTROL, 1, reinterpret_cast<const void**>(&ac));
    intptr_t plip = 0;
    DauberyHandle title = nullptr;
    r->propertyProcs->getProperty(HostCode("8BIM"), HostCode("plip"), 0, &plip, nullptr);
    r->propertyProcs->getProperty(HostCode("8BIM"), HostCode("unnm"), 0, nullptr, &title);
    seen.push_back("plip " + std::to_string(plip));
    seen.push_back("title " + std::to_string(r->handleProcs->getSize(title)));
    // The title handle is the plug-in's to dispose of. Left alone, it would raise the count of
    // live handles at the end from 1 to 2.
    r->handleProcs->disposeHandle(title);
    r->propertyProcs->setProperty(HostCode("8BIM"), HostCode("wtch"), 0, 1, nullptr);
    int32_t type = 0;
    const int32_t error = ac->stringIDToTypeID("x.y", &type);
    seen.push_back("typeId " + std::to_string(error) + " " + std::to_string(type));
    DauberyDescriptor d = nullptr;
    ds->handleToDescriptor(r->descriptorParameters->descriptor, &d);
    uint32_t count = 0;
    ds->getCount(d, &count);
    // Entries are found by index, but type and value are read by key, so the key has to be fetched
    // first.
    for (uint32_t i = 0; i < count; ++i) {
      int32_t key = 0, t = 0;
      ds->getKey(d, i, &key);
      ds->getType(d, key, &t);
      if (t == HostCode("TEXT")) {
        DauberyZString z = nullptr;
        ds->getZString(d, key, &z);
        // The length includes the terminating NUL: "Oil" needs four units. That is why the string
        // built from them stops one short of the end.
        std::vector<uint16_t> units(zs->lengthAsUnicodeCString(z));
        zs->asUnicodeCString(z, units.data(), units.size());
        seen.push_back("text " + std::string(units.begin(), units.end() - 1));
        zs->release(z);
      } else if (t == HostCode("long")) {
        int32_t v = 0;
        ds->getInteger(d, key, &v);
        seen.push_back("long " + std::to_string(v));
      } else if (t == HostCode("doub")) {
        double v = 0;
        ds->getFloat(d, key, &v);
        // to_string prints six decimals, hence "0.250000" in the expected list.
        seen.push_back("doub " + std::to_string(v));
      } else if (t == HostCode("bool")) {
        uint8_t v = 0;
        ds->getBoolean(d, key, &v);
        seen.push_back("bool " + std::to_string(v));
      } else {
        seen.push_back("other");
      }
    }
    ds->free(d);
    // A recorded step replaces the descriptor handle.
    DauberyDescriptor step = nullptr;
    ds->make(&step);
    ds->putString(step, HostCode("NLav"), "6");
    ds->putInteger(step, HostCode("Intn"), 3);
    // The old handle goes first, since asHandle overwrites the pointer to it and it could not be
    // disposed of afterwards. The step can be freed once it has been turned into a handle, which
    // the host still reads after the call.
    r->handleProcs->disposeHandle(r->descriptorParameters->descriptor);
    ds->asHandle(step, &r->descriptorParameters->descriptor);
    ds->free(step);
    for (const char* name : {DAUBERY_SUITE_DESCRIPTOR, DAUBERY_SUITE_ZSTRING, DAUBERY_SUITE_ACTION_CONTROL})
      basic->releaseSuite(name, 1);
  };
  host.Call(kDauberySelectorStart);
  EXPECT_EQ(seen, (std::vector<std::string>{"plip 1", "title 4", "typeId 0 42", "text Oil", "long 9", "doub 0.250000",
                                            "bool 1", "other"}));
  EXPECT_EQ(host.WatchValue(), 1);
  std::vector<DescriptorValue> step;
  ASSERT_TRUE(host.RecordedStep(step));
  EXPECT_EQ(step, (std::vector<DescriptorValue>{DescriptorValue::Text(HostCode("NLav"), "6", false),
                                                DescriptorValue::Long(HostCode("Intn"), 3)}));
  // The probe has freed both descriptors and released its ZString, so a count above zero here
  // means that one of the suites lost track of them.
  EXPECT_EQ(host.LiveDescriptors(), 0u);
  EXPECT_EQ(host.LiveZStrings(), 0u);
  EXPECT_EQ(host.LiveHandles(), 1u);  // the recorded step
}

}  // namespace

TEST_F(TestHostTest, DisplayPixelsDrawsTheMapAsBlueGreenRedClippedToTheSurface) {
  TestHost host(Pattern(2, 2, 1));
  host.Use(&ProbeEntry, &ProbeInfo);
  // A 3 x 2 RGB map at (10, 20) with padded rows: pixel (x, y) is (x, y, 7).
  std::vector<uint8_t> samples(2 * 10, 0xee);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) {
      // Rows are 10 bytes apart for 9 bytes of pixels. The spare byte keeps its 0xee, which would
      // show up if the row stride were ignored.
      uint8_t* p = samples.data() + y * 10 + x * 3;
      p[0] = uint8_t(10 + x), p[1] = uint8_t(20 + y), p[2] = 7;
    }
  DauberyPixelMap map{};
  // Top, left, bottom, right in the same coordinates as the source rectangle, so the map's first
  // sample belongs to column 10, row 20.
  map.bounds = {20, 10, 22, 13};
  map.imageMode = kDauberyModeRGBColor;
  map.rowBytes = 10;
  map.colBytes = 3;
  map.planeBytes = 1;
  map.baseAddr = samples.data();
  struct Case {
    DauberyRect32 source;
    // Where the source's top left corner goes on the surface. In the second case row 19 lies above
    // the map, so surface row 0 stays empty; row 20 lands on row 1, and row 21 falls below the
    // surface. Column 13 is outside the map, which leaves columns 1 and 2.
    int32_t row, col;
    std::vector<std::pair<int, int>> drawn;  // the surface's (column, row) pixels that get drawn
  };
  // Surface of 3 x 2; the source reaching past the map and the surface is clipped.
  const Case cases[] = {
      {{20, 10, 22, 13}, 0, 0, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}}},
      {{19, 11, 22, 14}, 0, 1, {{1, 1}, {2, 1}}},
      {{21, 10, 22, 11}, 1, 2, {{2, 1}}},
  };
  for (const Case& c : cases) {
    // Each row has 12 bytes for three pixels of 3 bytes. Comparing the complete buffer with its
    // zeros also catches writes into the padding or outside the clipped area.
    std::vector<uint8_t> pixels(2 * 12, 0);
    DauberyDisplaySurface surface{pixels.data(), 12, 3, 2};
    g_probe = [&](int16_t, DauberyFilterRecord* r, int16_t*) {
      r->displayPixels(&map, &c.source, c.row, c.col, &surface);
    };
    host.Call(kDauberySelectorStart);
    std::vector<uint8_t> expected(2 * 12, 0);
    for (const auto& [dx, dy] : c.drawn) {
      // Reverses the placement to find the map pixel behind a surface pixel. For (1, 1) in the
      // second case, x = 11 + 1 - 1 = 11 and y = 19 + 1 - 0 = 20, so the bytes expected are 7, 20,
      // 11: blue first, red last.
      const int x = c.source.left + dx - c.col, y = c.source.top + dy - c.row;
      uint8_t* p = expected.data() + dy * 12 + dx * 3;
      p[0] = 7, p[1] = uint8_t(y), p[2] = uint8_t(x);
    }
    EXPECT_EQ(pixels, expected) << "source top " << c.source.top << " left " << c.source.left;
  }
}
