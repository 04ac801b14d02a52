// The description and terminology tables, byte for byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plugin/host_api.h"

namespace {

// Two expected tables are spelled out as string literals, and the tests compare them with what
// DauberyPluginInfo returns. Table fetches one by number and turns it into a std::string, so a
// mismatch in size or in any byte shows up in one comparison. A separate walk steps through the
// description by its own length fields, which checks its structure without relying on the literal.
// The last test covers numbers that name no table. Z4 is a literal of its own, so its last octal
// escape cannot absorb a digit that follows, as in "30qz".
#define Z4 "\0\0\0\0"

// '8BIM' and every other code stored as a little-endian int32: reversed.
const char kDescription[] = "\x01\x00" Z4
                            "\x0c\x00\x00\x00"
                            "MIB8"
                            "dnik" Z4
                            "\x04\x00\x00\x00"
                            "MFB8"
                            "MIB8"
                            "eman" Z4
                            "\x10\x00\x00\x00"
                            "\x0c"
                            "Daubery 4..."
                            "\0\0\0"
                            "MIB8"
                            "gtac" Z4
                            "\x08\x00\x00\x00"
                            "\x07"
                            "Velquor"
                            "MIB8"
                            "srev" Z4
                            "\x04\x00\x00\x00"
                            "\x00\x00\x04\x00"
                            "MIB8"
                            "4668" Z4
                            "\x14\x00\x00\x00"
                            "DauberyEntryPoint"
                            "\0\0\0"
                            "MIB8"
                            "oban" Z4
                            "\x04\x00\x00\x00"
                            "\x01\x00\x00\x00"
                            "MIB8"
                            "mtsh" Z4 "\x24\x00\x00\x00" Z4
                            "30qz"
                            "xq3z"
                            "\xad\x3f"
                            "Daubery 4 Velquor "
                            "\0\0\0\0"
                            "MIB8"
                            "edom" Z4
                            "\x04\x00\x00\x00"
                            "\x10\x00\x00\x00"
                            "MIB8"
                            "lbne" Z4
                            "\x2c\x00\x00\x00"
                            "in( PSHOP_ImageMode, RGBMode, RGB48Mode )"
                            "\0\0\0"
                            "MIB8"
                            "icif" Z4
                            "\x1c\x00\x00\x00"
                            "\x01\x01\x0a\x00"
                            "\x01\x01\x0a\x00"
                            "\x01\x01\x0a\x00"
                            "\x01\x01\x0a\x00"
                            "\x01\x01\x0a\x00"
                            "\x01\x01\x0a\x00"
                            "\x01\x01\x0a\x00"
                            "MIB8"
                            "23sm" Z4
                            "\x08\x00\x00\x00"
                            "\xc0\xc6\x2d\x00"
                            "\xc0\xc6\x2d\x00"
                            "MIB8"
                            "yllf" Z4
                            "\x04\x00\x00\x00"
                            "\x80\x00\x00\x00";

// Each name follows a byte holding its length, for example 0x11 before the 17 characters of
// "Velquor Daubery 4". Unlike the description, names here are not padded to four bytes, so later
// fields can start at odd offsets. The length byte stays in its own literal because a hex escape
// takes every hex digit after it: "\x10Daubery" would read on into "Da".
const char kTerminology[] =
    "\x01\x00"
    "\x01\x00"
    "\x00\x00"
    "\x00\x00"
    "\x01\x00"
    "\x07"
    "Velquor"
    "\x11"
    "Velquor Daubery 4"
    "30qz"
    "\x01\x00"
    "\x01\x00"
    "\x01\x00"
    "\x10"
    "Daubery 4 Filter"
    "\x00"
    "30qz"
    "xq3z"
    "llun"
    "\x00"
    "\x00\x00"
    "RmI#"
    "\x00"
    "\x00\xb0"
    "\x04\x00"
    "\x07"
    "Setting"
    "anES"
    "TXET"
    "\x00"
    "\x00\x00"
    "\x08"
    "Category"
    "acES"
    "TXET"
    "\x00"
    "\x00\x00"
    "\x08"
    "Modified"
    "omES"
    "loob"
    "\x00"
    "\x00\x00"
    "\x0c"
    "User Setting"
    "suES"
    "loob"
    "\x00"
    "\x00\x00"
    "\x00\x00"
    "\x00\x00"
    "\x00\x00";

// A null result becomes an empty string, which fails every comparison made here instead of
// crashing.
std::string Table(int32_t which) {
  size_t length = 0;
  const uint8_t *bytes = DauberyPluginInfo(which, &length);
  // The length must be passed explicitly, since the tables contain zero bytes and a plain C-string
  // conversion would stop at the first.
  return bytes != nullptr ? std::string(reinterpret_cast<const char *>(bytes), length) : std::string();
}

TEST(PluginInfoTest, DescriptionTableIsByteExact) {
  // sizeof counts the terminator the compiler appends to the literal, hence the minus one; the
  // zeros written inside it all count.
  EXPECT_EQ(Table(kDauberyInfoDescription), std::string(kDescription, sizeof kDescription - 1));
}

TEST(PluginInfoTest, TerminologyTableIsByteExact) {
  EXPECT_EQ(Table(kDauberyInfoTerminology), std::string(kTerminology, sizeof kTerminology - 1));
}

TEST(PluginInfoTest, EveryPropertyLengthIsPaddedAndTheWalkEndsExactly) {
  const std::string t = Table(kDauberyInfoDescription);
  // Six bytes and a four-byte field precede the first property.
  size_t at = 10;
  int count = 0;
  // A property has a 16-byte header with its key at offset 4 and its data length at 12. The first
  // moves the walk from 10 to 10 + 16 + 4 = 30, the second to 30 + 16 + 16 = 62.
  while (at + 16 <= t.size()) {
    int32_t length = 0;
    // Properties start at 10, so the length field is not four-byte aligned within the table;
    // memcpy reads it without a misaligned access.
    std::memcpy(&length, t.data() + at + 12, 4);
    EXPECT_EQ(length % 4, 0) << t.substr(at + 4, 4);
    at += 16 + size_t(length);
    ++count;
  }
  // Twelve headers and 180 data bytes after the first 10 give 382. A wrong length or stray
  // trailing bytes leave the two sides unequal.
  EXPECT_EQ(at, t.size());
  EXPECT_EQ(count, 12);
}

TEST(PluginInfoTest, AnUnknownTableGivesNothing) {
  // Starting from 99 proves that the call itself writes the zero.
  size_t length = 99;
  EXPECT_EQ(DauberyPluginInfo(2, &length), nullptr);
  EXPECT_EQ(length, 0u);
  // The length pointer may be null for an unknown table.
  EXPECT_EQ(DauberyPluginInfo(-1, nullptr), nullptr);
}

}  // namespace
