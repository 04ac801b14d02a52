/*
 * Serialises two fixed tables into byte vectors, each built at its first request and then kept.
 * TableWriter appends raw values to one growing vector; the description wraps each block of data
 * in a Property with its own padded length, while the terminology is one unpadded run of fields.
 * Both carry the codes zq03 and z3qx, which must stay the same in the two, and the counts written
 * ahead of entries are kept in step by hand.
 */
#include "plugin/plugin_info.h"

#include <cstring>
#include <string>

namespace {

class TableWriter {
 public:
  // Copies the bytes as they lie in memory, so the table is little-endian only on a little-endian
  // machine.
  void Int16(int16_t v) { Bytes(&v, 2); }
  void Int32(int32_t v) { Bytes(&v, 4); }
  void Code(const char (&code)[5]) { Int32(FourCC(code)); }
  void Byte(uint8_t v) { bytes_.push_back(v); }
  // One length byte, then the characters.
  void Pascal(const std::string &text) {
    // One byte holds the length, so text must stay within 255 characters; empty text is a single
    // zero byte.
    Byte(uint8_t(text.size()));
    Bytes(text.data(), text.size());
  }
  void ZeroTerminated(const std::string &text) {
    Bytes(text.data(), text.size());
    Byte(0);
  }
  void PadTo4() {
    while (bytes_.size() % 4 != 0) Byte(0);
  }
  void Bytes(const void *data, size_t n) {
    const auto *p = static_cast<const uint8_t *>(data);
    bytes_.insert(bytes_.end(), p, p + n);
  }
  size_t Size() const { return bytes_.size(); }
  std::vector<uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<uint8_t> bytes_;
};

// One property: vendor, key, id 0, padded length, padded data.
template <class Fill>
void Property(TableWriter &out, const char (&key)[5], Fill fill) {
  // A separate writer gives the length before the data is appended and makes the padding count
  // from the data's own start. The menu name's 12 characters and length byte make 13 bytes, padded
  // to 16, and 16 is the length written.
  TableWriter data;
  fill(data);
  data.PadTo4();
  out.Code("8BIM");
  out.Code(key);
  out.Int32(0);
  out.Int32(int32_t(data.Size()));
  const std::vector<uint8_t> bytes = data.Take();
  out.Bytes(bytes.data(), bytes.size());
}

std::vector<uint8_t> BuildDescription() {
  TableWriter t;
  t.Int16(1);
  t.Int32(0);
  // Matches the number of Property calls below; adding or removing one means changing it too.
  t.Int32(12);
  Property(t, "kind", [](TableWriter &d) { d.Code("8BFM"); });
  Property(t, "name", [](TableWriter &d) { d.Pascal("Daubery 4..."); });
  Property(t, "catg", [](TableWriter &d) { d.Pascal("Velquor"); });
  Property(t, "vers", [](TableWriter &d) { d.Int32(0x00040000); });
  Property(t, "8664", [](TableWriter &d) { d.ZeroTerminated("DauberyEntryPoint"); });
  Property(t, "nabo", [](TableWriter &d) { d.Int32(1); });
  Property(t, "hstm", [](TableWriter &d) {
    d.Int32(0);
    d.Code("zq03");
    d.Code("z3qx");
    d.Int16(16301);
    d.ZeroTerminated("Daubery 4 Velquor ");
  });
  Property(t, "mode", [](TableWriter &d) {
    const uint8_t flags[4] = {0x10, 0, 0, 0};
    d.Bytes(flags, 4);
  });
  Property(t, "enbl", [](TableWriter &d) { d.ZeroTerminated("in( PSHOP_ImageMode, RGBMode, RGB48Mode )"); });
  Property(t, "fici", [](TableWriter &d) {
    // Cases 1 to 7: straight input, straight output, blank data and writes
    // outside the selection allowed.
    const uint8_t entry[4] = {1, 1, 0x0A, 0};
    for (int filterCase = 1; filterCase <= 7; ++filterCase) d.Bytes(entry, 4);
  });
  Property(t, "ms32", [](TableWriter &d) {
    d.Int32(3000000);
    d.Int32(3000000);
  });
  Property(t, "flly", [](TableWriter &d) {
    const uint8_t flags[4] = {0x80, 0, 0, 0};
    d.Bytes(flags, 4);
  });
  return t.Take();
}

void Parameter(TableWriter &t, const char *name, const char (&key)[5], const char (&type)[5]) {
  t.Pascal(name);
  t.Code(key);
  t.Code(type);
  t.Pascal("");
  t.Int16(0);
}

std::vector<uint8_t> BuildTerminology() {
  TableWriter t;
  t.Int16(1);
  t.Byte(1);
  t.Byte(0);
  t.Int16(0);
  t.Int16(0);
  t.Int16(1);
  t.Pascal("Velquor");
  t.Pascal("Velquor Daubery 4");
  t.Code("zq03");
  t.Int16(1);
  t.Int16(1);
  t.Int16(1);
  t.Pascal("Daubery 4 Filter");
  t.Pascal("");
  t.Code("zq03");
  t.Code("z3qx");
  t.Code("null");
  t.Pascal("");
  t.Int16(0);
  t.Code("#ImR");
  t.Pascal("");
  t.Int16(int16_t(0xB000));
  // Matches the four Parameter calls that follow.
  t.Int16(4);
  Parameter(t, "Setting", "SEna", "TEXT");
  Parameter(t, "Category", "SEca", "TEXT");
  Parameter(t, "Modified", "SEmo", "bool");
  Parameter(t, "User Setting", "SEus", "bool");
  t.Int16(0);
  t.Int16(0);
  t.Int16(0);
  return t.Take();
}

}  // namespace

const std::vector<uint8_t> &DescriptionTable() {
  // Built once, even if threads call together, and the reference stays valid while the module is
  // loaded.
  static const std::vector<uint8_t> table = BuildDescription();
  return table;
}

const std::vector<uint8_t> &TerminologyTable() {
  static const std::vector<uint8_t> table = BuildTerminology();
  return table;
}
