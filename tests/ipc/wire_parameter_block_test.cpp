// The serialised parameter block: the bytes the writer puts down, and what
// the one walker makes of good and of malformed blocks. Also writes the
// fuzz target's seeds when DAUBERY_PARAMETER_BLOCK_FUZZ_SEEDS names a folder.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ipc/wire/parameter_block.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Puts the first character in the top byte, so "SEna" becomes 0x53456E61 and goes out
// little-endian as 61 6E 45 53. The array size of 5 is four characters and the NUL, so a literal
// of another length does not compile.
constexpr int32_t Code(const char (&c)[5]) {
  return int32_t(uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 | uint32_t(uint8_t(c[2])) << 8 |
                 uint32_t(uint8_t(c[3])));
}

// Takes an int64_t so that -1 and 0x7FFFFFFF both fit; the conversion to uint32_t wraps, and -1
// goes out as FF FF FF FF.
void PutI32(Bytes& b, int64_t v) {
  const uint32_t u = uint32_t(v);
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(u >> (8 * i)));
}

// A record by hand: key, L, type, then the value bytes given (which may
// disagree with L on purpose).
Bytes Record(int32_t key, int64_t length, uint8_t type, const Bytes& value) {
  Bytes b;
  PutI32(b, key);
  PutI32(b, length);
  // The type is a single byte, which makes the header 4 + 4 + 1 = 9 bytes, with the value
  // following unpadded.
  b.push_back(type);
  b.insert(b.end(), value.begin(), value.end());
  return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// What the walker saw, one line per record.
struct Walk {
  std::vector<std::string> records;
  // The walker's return value: true if it reached the end of the block, false if it had to stop
  // early. Records seen before a stop stay in the list.
  bool complete = false;
};

Walk WalkBlock(const uint8_t* block, size_t length) {
  Walk walk;
  walk.complete = ForEachParameterRecord(block, length, [&](const ParameterRecord& r) {
    char line[96];
    // Unknown types are expected not to arrive here; the first entry of MalformedCases checks that
    // the walker skips them.
    switch (r.type) {
      case kParameterString:
        // Strings are added directly and not through the 96-byte line buffer, so their length does
        // not matter. The return ends this record's callback, not the walk.
        walk.records.push_back(std::to_string(r.key) + " s " + std::string(r.String()));
        return;
      // 17 significant digits tell any two doubles apart, which is why -0.1 reads back as
      // -0.10000000000000001.
      case kParameterDouble: std::snprintf(line, sizeof line, "%d d %.17g", r.key, r.Double()); break;
      case kParameterInt: std::snprintf(line, sizeof line, "%d i %d", r.key, r.Int()); break;
      case kParameterBool: std::snprintf(line, sizeof line, "%d b %d", r.key, int(r.Bool())); break;
    }
    walk.records.push_back(line);
  });
  return walk;
}

Walk WalkBlock(const Bytes& block) { return WalkBlock(block.data(), block.size()); }

TEST(ParameterBlock, StringAbcOnTheWire) {
  ParameterBlockWriter writer;
  writer.AddString(Code("SEna"), "abc");
  const Bytes expected = {0x61, 0x6E, 0x45, 0x53,  // 'SEna' little-endian
                          0x04, 0x00, 0x00, 0x00,  // L
                          0x00,                    // string
                          0x61, 0x62, 0x63, 0x00};
  EXPECT_EQ(writer.Bytes(), expected);
}

TEST(ParameterBlock, EmptyMapIsAnEmptyBlock) {
  ParameterBlockWriter writer;
  EXPECT_TRUE(writer.Bytes().empty());
  // An empty vector's data() may be null, so the walker has to accept that with length 0.
  const Walk walk = WalkBlock({});
  EXPECT_TRUE(walk.complete);
  EXPECT_TRUE(walk.records.empty());
}

TEST(ParameterBlock, EveryKindOnTheWireAndBack) {
  ParameterBlockWriter writer;
  writer.AddBool(1, true);
  writer.AddBool(2, false);
  writer.AddDouble(3, -0.1);
  // Written as a subtraction because 2147483648 does not fit an int. The smallest int goes out as
  // 00 00 00 80.
  writer.AddInt(4, -2147483647 - 1);
  writer.AddString(5, "");
  // L counts UTF-8 bytes and the NUL, not characters: "gr", two bytes for the third letter, "n"
  // and the NUL make 6.
  writer.AddString(6, "gr\xc3\xbcn");
  // A bool takes four value bytes, like an int; the type byte, 3 against 2, is what tells them
  // apart.
  const Bytes expected = Cat({Record(1, 4, 3, {1, 0, 0, 0}), Record(2, 4, 3, {0, 0, 0, 0}),
                              Record(3, 8, 1, {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0xBF}),
                              Record(4, 4, 2, {0, 0, 0, 0x80}), Record(5, 1, 0, {0}),
                              Record(6, 6, 0, {'g', 'r', 0xC3, 0xBC, 'n', 0})});
  EXPECT_EQ(writer.Bytes(), expected);
  const Walk walk = WalkBlock(writer.Bytes());
  EXPECT_TRUE(walk.complete);
  const std::vector<std::string> want = {"1 b 1",           "2 b 0", "3 d -0.10000000000000001",
                                         "4 i -2147483648", "5 s ",  "6 s gr\xc3\xbcn"};
  EXPECT_EQ(walk.records, want);
}

struct MalformedCase {
  const char* name;
  Bytes block;
  std::vector<std::string> records;
  bool complete;
};

std::vector<MalformedCase> MalformedCases() {
  // Placed after a bad record, it shows that reading goes on; placed before, that records already
  // read are still delivered. When a length is unusable the next record's start is unknown, so a
  // second copy behind it must not appear.
  const Bytes good = Record(7, 4, 2, {9, 0, 0, 0});
  return {
      {"unknown type skipped by its length", Cat({Record(1, 3, 9, {1, 2, 3}), good}), {"7 i 9"}, true},
      {"double shorter than 8 bytes skipped", Cat({Record(1, 4, 1, {1, 2, 3, 4}), good}), {"7 i 9"}, true},
      {"int with no bytes skipped", Cat({Record(1, 0, 2, {}), good}), {"7 i 9"}, true},
      {"longer value: the first bytes count", Record(1, 6, 2, {5, 0, 0, 0, 0xFF, 0xFF}), {"1 i 5"}, true},
      {"string without its NUL ends at L", Cat({Record(1, 2, 0, {'h', 'i'}), good}), {"1 s hi", "7 i 9"}, true},
      {"string with an inner NUL ends there", Record(1, 4, 0, {'a', 0, 'b', 0}), {"1 s a"}, true},
      {"empty string record", Record(1, 0, 0, {}), {"1 s "}, true},
      {"negative length ends the reading", Cat({good, Record(1, -1, 2, {1, 0, 0, 0}), good}), {"7 i 9"}, false},
      {"value past the end ends the reading", Cat({good, Record(1, 8, 1, {1, 2, 3})}), {"7 i 9"}, false},
      {"largest length ends the reading", Cat({good, Record(1, 0x7FFFFFFF, 0, {'x', 0})}), {"7 i 9"}, false},
      {"header cut short ends the reading", Cat({good, Bytes{1, 0, 0, 0, 4, 0}}), {"7 i 9"}, false},
      {"a lone byte", Bytes{3}, {}, false},
  };
}

TEST(ParameterBlock, MalformedBlocksStayInBounds) {
  for (const MalformedCase& c : MalformedCases()) {
    SCOPED_TRACE(c.name);
    // An exact-size heap copy, so a read past the end shows under ASan.
    std::unique_ptr<uint8_t[]> exact(new uint8_t[c.block.size() + (c.block.empty() ? 1 : 0)]);
    std::copy(c.block.begin(), c.block.end(), exact.get());
    // Uses the pointer overload because a vector may own more memory than its size, which could
    // hide an overrun.
    const Walk walk = WalkBlock(exact.get(), c.block.size());
    EXPECT_EQ(walk.records, c.records);
    EXPECT_EQ(walk.complete, c.complete);
  }
}

bool WriteFile(const std::string& path, const Bytes& bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  // fclose comes first in the condition so that the file is closed even after a short write, and
  // because buffered bytes may fail to reach the disk only then.
  return std::fclose(file) == 0 && ok;
}

TEST(ParameterBlockSeeds, WriteTheSeedsWhenAsked) {
  const char* folder = std::getenv("DAUBERY_PARAMETER_BLOCK_FUZZ_SEEDS");
  // An unset and an empty variable both skip; the null test must come first.
  if (!folder || !*folder) GTEST_SKIP() << "DAUBERY_PARAMETER_BLOCK_FUZZ_SEEDS not set";
  ParameterBlockWriter writer;
  writer.AddInt(Code("SEca"), 2);
  writer.AddBool(Code("SEus"), true);
  writer.AddString(Code("SEna"), "Bold Oil");
  writer.AddDouble(Code("OIsz"), 0.75);
  ASSERT_TRUE(WriteFile(std::string(folder) + "/four_kinds", writer.Bytes()));
  // Files are numbered by position in MalformedCases, so reordering the cases changes which file
  // holds which block. fopen does not create the folder, so it must exist.
  int n = 0;
  for (const MalformedCase& c : MalformedCases())
    ASSERT_TRUE(WriteFile(std::string(folder) + "/malformed" + std::to_string(n++), c.block));
}

}  // namespace
