// Feeds arbitrary bytes to the parameter-block walker, the one reader of the
// blocks a peer puts in "SetParams" and "GetParams". Whatever it accepts must
// write back to a block that walks to the same records, completely.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ipc/wire/parameter_block.h"

namespace {

// One record copied out of the walk, so it can be compared once the walk is over. Only the field
// its type calls for is filled; ints and bools share word.
struct Seen {
  int32_t key;
  uint8_t type;
  std::string text;
  int32_t word = 0;
  double number = 0;
};

std::vector<Seen> Walk(const uint8_t* data, size_t size, bool* complete) {
  std::vector<Seen> seen;
  *complete = ForEachParameterRecord(data, size, [&](const ParameterRecord& r) {
    Seen s{r.key, r.type, {}};
    if (r.type == kParameterString) s.text = std::string(r.String());
    else if (r.type == kParameterDouble) s.number = r.Double();
    else s.word = r.Int();
    seen.push_back(s);
  });
  return seen;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  bool complete = false;
  // The result in complete is not tested here: records delivered before a walk broke off must
  // survive the round trip too. The second walk overwrites it.
  const std::vector<Seen> first = Walk(data, size, &complete);

  ParameterBlockWriter writer;
  for (const Seen& s : first) {
    switch (s.type) {
      case kParameterString: writer.AddString(s.key, s.text); break;
      case kParameterDouble: writer.AddDouble(s.key, s.number); break;
      case kParameterInt: writer.AddInt(s.key, s.word); break;
      default: writer.AddBool(s.key, s.word != 0); break;
    }
  }
  const std::vector<uint8_t> block = writer.Take();
  const std::vector<Seen> again = Walk(block.data(), block.size(), &complete);
  // The sizes are compared first so that again[i] below stays in range.
  if (!complete || again.size() != first.size()) std::abort();
  for (size_t i = 0; i < first.size(); ++i) {
    const Seen& a = first[i];
    const Seen& b = again[i];
    // Doubles compare by their bytes, since a NaN differs from itself under ==. Bools compare by
    // truth, because AddBool was handed only word != 0: a word of 7 matches a word of 1.
    const bool sameValue = a.type == kParameterString   ? a.text == b.text
                           : a.type == kParameterDouble ? std::memcmp(&a.number, &b.number, sizeof a.number) == 0
                           : a.type == kParameterBool   ? (a.word != 0) == (b.word != 0)
                                                        : a.word == b.word;
    if (a.key != b.key || a.type != b.type || !sameValue) std::abort();
  }
  return 0;
}
