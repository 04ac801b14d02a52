/*
 * Cuts a classic TIFF down to its header, first directory and values with one byte per strip, and
 * later points such a directory at the real strips. Both entry points parse through
 * ReadFirstDirectory, which checks each value against the buffer, so later code indexes by
 * Entry::valueAt without checking again. MakeTiffStub hands out the real strip places and sizes;
 * PointAtStrips takes the sizes back after the stub was rewritten and lays the strips out anew,
 * ignoring the old offsets. Numbers stay in the byte order the file declares.
 */
#include "imageio/tiff_stub.h"

#include <algorithm>
#include <iterator>

namespace {

constexpr uint16_t kStripOffsets = 273;
constexpr uint16_t kStripByteCounts = 279;
constexpr uint16_t kShort = 3;
constexpr uint16_t kLong = 4;
constexpr size_t kHeaderSize = 8;
constexpr size_t kEntrySize = 12;

// The tags the encoder writes besides the strips. None holds a place in the
// file, so a copy of the value means the same wherever it stands.
constexpr uint16_t kPlaceFreeTags[] = {256, 257, 258, 259, 262, 277, 278, 282,
                                       283, 284, 296, 317, 338, 339, 700, 34675};

// Bytes of one value of each field type, BYTE (1) to DOUBLE (12); 0 for
// IFD and the types past it, which are refused.
constexpr size_t kTypeSizes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};

size_t TypeSize(uint16_t type) { return type < std::size(kTypeSizes) ? kTypeSizes[type] : 0; }

// Builds numbers byte by byte, so neither the host's byte order nor the alignment of p matters.
// The bytes 2A 00 read as 42 when big is false and as 10752 when it is true.
struct Endian {
  bool big;
  uint16_t Get16(const unsigned char* p) const {
    return big ? uint16_t(p[0] << 8 | p[1]) : uint16_t(p[1] << 8 | p[0]);
  }
  uint32_t Get32(const unsigned char* p) const {
    return big ? uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]
               : uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  void Put16(unsigned char* p, uint16_t v) const {
    p[big ? 0 : 1] = static_cast<unsigned char>(v >> 8);
    p[big ? 1 : 0] = static_cast<unsigned char>(v);
  }
  void Put32(unsigned char* p, uint32_t v) const {
    for (int i = 0; i < 4; ++i) p[big ? 3 - i : i] = static_cast<unsigned char>(v >> (8 * i));
  }
};

struct Entry {
  uint16_t tag, type;
  uint32_t count;
  // Zero is possible, for an entry whose count is 0.
  size_t bytes;    // of the value
  size_t valueAt;  // in the entry itself when the value fits there
};

struct Directory {
  Endian endian;
  // The span covers the entry count, the entries and the link to the next directory.
  size_t at, size;
  std::vector<Entry> entries;
  uint32_t next;
};

// The first directory of a classic TIFF, each value inside the file.
bool ReadFirstDirectory(const unsigned char* file, size_t size, Directory& dir) {
  if (size < kHeaderSize) return false;
  if (file[0] == 'I' && file[1] == 'I')
    dir.endian.big = false;
  else if (file[0] == 'M' && file[1] == 'M')
    dir.endian.big = true;
  else
    return false;
  const Endian e = dir.endian;
  if (e.Get16(file + 2) != 42) return false;  // 43 is BigTIFF
  dir.at = e.Get32(file + 4);
  // The order matters: size - dir.at is unsigned and would wrap if dir.at were past the end.
  if (dir.at < kHeaderSize || dir.at > size || size - dir.at < 2) return false;
  const size_t count = e.Get16(file + dir.at);
  // Two bytes of count, twelve per entry, four for the next link: 10 entries make 126 bytes.
  dir.size = 2 + count * kEntrySize + 4;
  if (count == 0 || size - dir.at < dir.size) return false;
  dir.entries.clear();
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* p = file + dir.at + 2 + i * kEntrySize;
    Entry entry{e.Get16(p), e.Get16(p + 2), e.Get32(p + 4), 0, size_t(p + 8 - file)};
    const size_t typeSize = TypeSize(entry.type);
    // Dividing the room instead of multiplying the count keeps the product below from overflowing.
    // In a file of 1008 bytes an entry of four-byte values may count at most 250.
    if (typeSize == 0 || entry.count > (size - kHeaderSize) / typeSize) return false;
    entry.bytes = entry.count * typeSize;
    // Two SHORTs fit in the entry itself; three take 6 bytes, and the entry then holds their
    // offset.
    if (entry.bytes > 4) {
      entry.valueAt = e.Get32(p + 8);
      if (entry.valueAt > size || entry.bytes > size - entry.valueAt) return false;
    }
    dir.entries.push_back(entry);
  }
  dir.next = e.Get32(file + dir.at + dir.size - 4);
  return true;
}

// The directory's only entry for `tag`, if it lists strip places or sizes
// of a type the encoder writes them as.
const Entry* StripEntry(const Directory& dir, uint16_t tag) {
  const auto same = [tag](const Entry& e) { return e.tag == tag; };
  const auto it = std::find_if(dir.entries.begin(), dir.entries.end(), same);
  // Counting from the first match on is enough to find a duplicate. PointAtStrips relies on this,
  // as it does not check the order of tags itself.
  if (it == dir.entries.end() || std::count_if(it, dir.entries.end(), same) != 1 ||
      (it->type != kShort && it->type != kLong) || it->count == 0)
    return nullptr;
  // Points into dir.entries, so it is good only while dir lives and its entries stay as they are.
  return &*it;
}

uint32_t GetValue(const unsigned char* file, const Endian& e, const Entry& entry, size_t i) {
  return entry.type == kShort ? e.Get16(file + entry.valueAt + 2 * i)
                              : e.Get32(file + entry.valueAt + 4 * i);
}

bool Fits(const Entry& entry, uint64_t value) {
  return value <= (entry.type == kShort ? uint64_t(UINT16_MAX) : uint64_t(UINT32_MAX));
}

// Narrows without a check, so a value that may be too large must pass Fits first.
void PutValue(unsigned char* file, const Endian& e, const Entry& entry, size_t i, uint32_t value) {
  if (entry.type == kShort)
    e.Put16(file + entry.valueAt + 2 * i, uint16_t(value));
  else
    e.Put32(file + entry.valueAt + 4 * i, value);
}

// Ranges that only touch do not overlap: 4 bytes at 8 and 4 bytes at 12 are apart.
bool Overlap(size_t a, size_t aSize, size_t b, size_t bSize) {
  return a < b + bSize && b < a + aSize;
}

}  // namespace

// The stub is written only after the last check has passed, but strips may already be partly
// filled when this returns false.
bool MakeTiffStub(const unsigned char* file, size_t size, std::vector<unsigned char>& stub,
                  TiffStrips& strips) {
  Directory dir;
  // A chain of directories is refused because the stub carries only the first; its own next link
  // stays the zero that assign leaves.
  if (!ReadFirstDirectory(file, size, dir) || dir.next != 0) return false;
  for (size_t i = 0; i < dir.entries.size(); ++i) {
    const uint16_t tag = dir.entries[i].tag;
    // Ascending, as the format has them: no tag twice.
    if (i > 0 && tag <= dir.entries[i - 1].tag) return false;
    // An unknown tag might hold a file offset, which would point at the wrong bytes once the
    // values have moved.
    if (tag != kStripOffsets && tag != kStripByteCounts &&
        std::find(std::begin(kPlaceFreeTags), std::end(kPlaceFreeTags), tag) ==
            std::end(kPlaceFreeTags))
      return false;
  }
  const Entry* offsets = StripEntry(dir, kStripOffsets);
  const Entry* counts = StripEntry(dir, kStripByteCounts);
  if (!offsets || !counts || offsets->count != counts->count) return false;
  const size_t stripCount = offsets->count;
  strips.offsets.resize(stripCount);
  strips.byteCounts.resize(stripCount);
  for (size_t i = 0; i < stripCount; ++i) {
    strips.offsets[i] = GetValue(file, dir.endian, *offsets, i);
    strips.byteCounts[i] = GetValue(file, dir.endian, *counts, i);
    if (strips.offsets[i] > size || strips.byteCounts[i] > size - strips.offsets[i]) return false;
  }

  // Header, directory, the values that do not fit their entries, then the
  // one-byte strips.
  const size_t directoryAt = kHeaderSize;
  size_t at = directoryAt + dir.size;
  std::vector<size_t> valueAt(dir.entries.size());
  for (size_t i = 0; i < dir.entries.size(); ++i) {
    const size_t bytes = dir.entries[i].bytes;
    valueAt[i] = bytes > 4 ? at : directoryAt + 2 + i * kEntrySize + 8;
    // Odd lengths are padded so that the next value starts on an even byte, as TIFF asks: 13 bytes
    // take 14.
    if (bytes > 4) at += bytes + (bytes & 1);
  }
  const size_t firstStrip = at;
  const size_t stubSize = firstStrip + stripCount;
  // The last strip has the largest offset, so testing it covers the whole array. With SHORT
  // offsets the stub may reach 65536 bytes.
  if (stubSize > UINT32_MAX || !Fits(*offsets, stubSize - 1)) return false;

  const Endian& e = dir.endian;
  stub.assign(stubSize, 0);
  std::copy(file, file + 4, stub.begin());
  e.Put32(&stub[4], uint32_t(directoryAt));
  std::copy(file + dir.at, file + dir.at + 2, stub.begin() + long(directoryAt));
  for (size_t i = 0; i < dir.entries.size(); ++i) {
    const Entry& from = dir.entries[i];
    unsigned char* entry = &stub[directoryAt + 2 + i * kEntrySize];
    // Tag, type and count are kept; the last four bytes get a new offset or the inline value.
    std::copy(file + dir.at + 2 + i * kEntrySize, file + dir.at + 2 + i * kEntrySize + 8, entry);
    if (from.bytes > 4) e.Put32(entry + 8, uint32_t(valueAt[i]));
    Entry to = from;
    to.valueAt = valueAt[i];
    if (from.tag == kStripOffsets || from.tag == kStripByteCounts) {
      // With firstStrip at 300, three strips get the offsets 300, 301 and 302, each with a byte
      // count of 1.
      for (size_t s = 0; s < stripCount; ++s)
        PutValue(stub.data(), e, to, s, from.tag == kStripOffsets ? uint32_t(firstStrip + s) : 1);
    } else {
      // Inline values take their entry's four bytes, padding and all.
      const size_t bytes = std::max<size_t>(from.bytes, 4);
      std::copy(file + from.valueAt, file + from.valueAt + bytes, stub.begin() + long(to.valueAt));
    }
  }
  return true;
}

bool PointAtStrips(std::vector<unsigned char>& rewritten, const TiffStrips& strips, uint64_t at) {
  Directory dir;
  // Unlike in MakeTiffStub, the next link is not looked at: directories after the first are left
  // alone.
  if (!ReadFirstDirectory(rewritten.data(), rewritten.size(), dir)) return false;
  const Entry* offsets = StripEntry(dir, kStripOffsets);
  const Entry* counts = StripEntry(dir, kStripByteCounts);
  const size_t stripCount = strips.offsets.size();
  if (!offsets || !counts || offsets->count != stripCount || counts->count != stripCount ||
      strips.byteCounts.size() != stripCount)
    return false;
  // Two arrays apart, and apart from the entries that point at them.
  const size_t offsetsSize = std::max<size_t>(offsets->bytes, 4);
  const size_t countsSize = std::max<size_t>(counts->bytes, 4);
  // Inline arrays lie within the directory by nature, so only those stored elsewhere are tested
  // against it.
  if (Overlap(offsets->valueAt, offsetsSize, counts->valueAt, countsSize) ||
      (offsets->bytes > 4 && Overlap(offsets->valueAt, offsetsSize, dir.at, dir.size)) ||
      (counts->bytes > 4 && Overlap(counts->valueAt, countsSize, dir.at, dir.size)))
    return false;
  // Every place is worked out and checked before the first write, so a refusal leaves the buffer
  // untouched.
  std::vector<uint32_t> places(stripCount);
  uint64_t end = at;
  for (size_t i = 0; i < stripCount; ++i) {
    if (!Fits(*offsets, end) || !Fits(*counts, strips.byteCounts[i])) return false;
    places[i] = uint32_t(end);
    // From 1000 on, strips of 300 and 200 bytes go to 1000 and 1300, and end becomes 1500.
    end += strips.byteCounts[i];
  }
  // No offset records the end of the last strip, so the loop has not checked it.
  if (end > UINT32_MAX) return false;
  for (size_t i = 0; i < stripCount; ++i) {
    PutValue(rewritten.data(), dir.endian, *offsets, i, places[i]);
    PutValue(rewritten.data(), dir.endian, *counts, i, strips.byteCounts[i]);
  }
  return true;
}
