// The parameter map through the plug-in link's serialised block and back.
#include "host/remote/parameter_block_map.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QVariantList>
#include <cstring>

#include "params/four_char_code.h"

namespace {

using namespace Code;

TEST(ParameterBlockMapTest, TheFourKindsTravelAndComeBackOverANewMap) {
  const ParameterMap sent{
      {FourCC("Astr"), QStringLiteral("Öl auf Leinwand")},
      {FourCC("Bdbl"), -0.125},
      {FourCC("Cint"), -70000},
      {FourCC("Dbol"), true},
      {FourCC("Ebol"), false},
      {FourCC("Fstr"), QString()},
  };
  const std::vector<uint8_t> block = EncodeParameterBlock(sent);
  ParameterMap back;
  ASSERT_TRUE(DecodeParameterBlock(block.data(), block.size(), back));
  // Decoding lays the records over a fresh default map, so the expected result is the defaults
  // plus what was sent, not the sent map alone.
  ParameterMap expected = NewParameterMap();
  for (auto it = sent.cbegin(); it != sent.cend(); ++it) expected.insert(it.key(), it.value());
  EXPECT_EQ(back, expected);
  // The types are compared separately because QVariant equality can convert between numeric kinds,
  // which would let true pass for 1.
  for (auto it = sent.cbegin(); it != sent.cend(); ++it)
    EXPECT_EQ(back.value(it.key()).userType(), it.value().userType()) << it.value().typeName();
}

TEST(ParameterBlockMapTest, OnlyTravellingKindsAreWrittenInAscendingKeyOrder) {
  ParameterMap map = NewParameterMap();
  map.insert(SEls, QVariantMap{{"en-us", "Name"}});
  map.insert(FourCC("Colr"), QColor(1, 2, 3));
  map.insert(FourCC("List"), QVariantList{1, 2});
  map.insert(FourCC("Long"), qlonglong(1) << 40);
  // The default entries of a new map don't travel either, so the block stays empty.
  EXPECT_TRUE(EncodeParameterBlock(map).empty());
  EXPECT_TRUE(EncodeParameterBlock(ParameterMap()).empty());

  map.insert(FourCC("Zstr"), QStringLiteral("abc"));
  map.insert(FourCC("Aint"), 7);
  const std::vector<uint8_t> block = EncodeParameterBlock(map);
  // Each record has 9 bytes ahead of its value. The value takes 4 bytes for the integer, and 4 for
  // "abc" with its closing zero.
  ASSERT_EQ(block.size(), size_t(9 + 4 + 9 + 4));
  int32_t first = 0, second = 0;
  std::memcpy(&first, block.data(), 4);
  // The second key starts at 13, after the 9 + 4 bytes of the first record. "Zstr" was inserted
  // first but comes second.
  std::memcpy(&second, block.data() + 13, 4);
  EXPECT_EQ(first, FourCC("Aint"));
  EXPECT_EQ(second, FourCC("Zstr"));
  // After the key comes the value length 4, low byte first, then one more byte, then the text.
  EXPECT_EQ(std::vector<uint8_t>(block.begin() + 17, block.end()), (std::vector<uint8_t>{4, 0, 0, 0, 0, 'a', 'b', 'c', 0}));
}

TEST(ParameterBlockMapTest, AMalformedBlockKeepsTheRecordsBeforeIt) {
  const ParameterMap sent{{FourCC("Aint"), 1}, {FourCC("Bint"), 2}};
  std::vector<uint8_t> block = EncodeParameterBlock(sent);
  // Cuts the 26 bytes to 25, so the second record still announces 4 value bytes but has 3.
  block.resize(block.size() - 1);  // the second record passes the end
  ParameterMap back{{FourCC("Old "), 9}};
  EXPECT_FALSE(DecodeParameterBlock(block.data(), block.size(), back));
  EXPECT_EQ(back.value(FourCC("Aint")), 1);
  EXPECT_FALSE(back.contains(FourCC("Bint")));
  EXPECT_FALSE(back.contains(FourCC("Old "))) << "decoding starts from a new map";
  EXPECT_TRUE(back.contains(SEls));

  ParameterMap empty;
  // A null pointer with size 0 is a valid empty block and gives the defaults.
  EXPECT_TRUE(DecodeParameterBlock(nullptr, 0, empty));
  EXPECT_EQ(empty, NewParameterMap());
}

}  // namespace
