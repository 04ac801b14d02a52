// Bad input from the host or from the engine: no crash (the sanitizer build
// runs these too), a failure where one is due, and the document unchanged.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "scenario_support.h"

namespace {

using namespace scenario;

// Takes the endpoint as its parameter, and the tests below hand it to the bench through
// GetParam(), so a bad input meets the same checks on whichever endpoint runs it.
class PluginBadInput : public OnEachEndpoint {};

TEST_P(PluginBadInput, ARecordOfAnUnknownSizeOrVersionIsRefusedUntouched) {
  struct Case {
    const char* name;
    int32_t size;
    int32_t version;
  };
  // A row spoils one field and keeps the other valid, so a refusal can only come from the field
  // that the row names.
  const Case cases[] = {
      {"too small", 8, DAUBERY_HOST_API_VERSION},
      {"too large", int32_t(sizeof(DauberyFilterRecord)) + 8, DAUBERY_HOST_API_VERSION},
      {"an unknown version", int32_t(sizeof(DauberyFilterRecord)), DAUBERY_HOST_API_VERSION + 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilterCallBench bench(Document(), GetParam());
    bench.Host().Record().recordSize = c.size;
    bench.Host().Record().version = c.version;
    // Copied after the bad size and version are written, so the comparison below looks for changes
    // made by the calls and not by the test.
    const DauberyFilterRecord before = bench.Host().Record();
    for (int16_t selector : {kDauberySelectorPrepare, kDauberySelectorStart, kDauberySelectorFinish})
      EXPECT_EQ(bench.Host().Call(selector), -1);
    EXPECT_EQ(std::memcmp(&before, &bench.Host().Record(), sizeof before), 0);
    // Three selectors with two lines apiece give 6; a single callback into the host would raise
    // the count.
    EXPECT_EQ(bench.Host().Calls().size(), 6u);  // entry and result lines only
    EXPECT_EQ(bench.EnginesStarted(), 0);
  }
}

TEST_P(PluginBadInput, AHugeDescriptorWithUnknownTypes) {
  FilterCallBench bench(Document(), GetParam());
  std::vector<DescriptorValue> keys;
  int known = 0;
  for (int i = 0; i < 10000; ++i) {
    const int32_t key = HostCode("k000") + i;
    // Indices 3, 10, ... 9999 take this branch, which makes 1429 unknown values and leaves 8571
    // known ones.
    if (i % 7 == 3) {
      keys.push_back(DescriptorValue::Other(key, HostCode("enum"), i));
    } else {
      keys.push_back(DescriptorValue::Long(key, i));
      ++known;
    }
  }
  bench.Host().SetDescriptor(0, keys);
  bench.Script("expect 2\nexpect 3\nexpect 10\nexpect 14\nexpect 12\nexpect 23\npost finished result=0\n"
               "expect 14\nexpect 12\nexpect 25\n");
  const TestDocument before = bench.Host().Document();
  const TestHost::Run run = bench.Host().RunFilter();
  EXPECT_EQ(run.start, 0);
  EXPECT_EQ(bench.Failures(0), "");
  int records = 0;
  // The count runs over the records of whatever params events there are, so a dropped record and
  // one sent twice both break the equality with known.
  for (const fake_engine::Event& e : bench.Record(0))
    if (e.kind == "params")
      ForEachParameterRecord(e.bytes.data(), e.bytes.size(), [&](const ParameterRecord&) { ++records; });
  EXPECT_EQ(records, known);
  EXPECT_TRUE(bench.Host().Document() == before);
  EXPECT_EQ(bench.Leftovers(), "");
}

TEST_P(PluginBadInput, StoredParametersOfRandomBytesAreIgnored) {
  // The fixed seed gives the same bytes on each run, so a failing round can be repeated.
  std::mt19937 random(35);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    std::vector<uint8_t> junk(size_t(64 + round * 100));
    for (uint8_t& b : junk) b = uint8_t(random());
    // The first record claims more bytes than there are.
    junk[4] = 0xff;
    // Together the four bytes read as 0x7fffffff in little-endian order, the largest int32_t,
    // against buffers of 64 to 364 bytes.
    junk[5] = 0xff;
    junk[6] = 0xff;
    junk[7] = 0x7f;
    FilterCallBench bench(Document(), GetParam());
    bench.Host().SetStoredParameters(junk);
    bench.Script("expect 2\nexpect 3\nexpect 7\npost cancel\nexpect 25\nexpect 25\n");
    const TestDocument before = bench.Host().Document();
    const TestHost::Run run = bench.Host().RunFilter();
    EXPECT_EQ(run.start, 1);
    EXPECT_EQ(bench.Failures(0), "");
    EXPECT_TRUE(bench.Host().Document() == before);
    EXPECT_EQ(bench.Leftovers(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Endpoints, PluginBadInput, kEndpoints, EndpointName);

}  // namespace
