/*
 * Pins down how a colour of four signed 16-bit components and a space tag is built, written as
 * text, read back and turned into Qt colours and pixels. Text tests cover the prefix, number
 * parsing and which components stay untouched. Pixel tests cover scaling by depth, the place of
 * alpha and the conversion function pointer, which is global state and must be null again for
 * tests that expect the local conversion. The local conversion is also called directly with pairs
 * of spaces.
 */
#include "color/kw_color.h"

#include <gtest/gtest.h>

#include <QColor>

#include "color/local_color_conversion.h"

// Found by gtest through argument-dependent lookup, so it sits beside KWColor.
static void PrintTo(const KWColor& c, std::ostream* os) {
  *os << "space " << c.space << " (" << c.components[0] << ", " << c.components[1] << ", "
      << c.components[2] << ", " << c.components[3] << ")";
}

namespace {

// Takes plain ints so that tables can use literals without narrowing errors; the casts reduce them
// to the stored width.
KWColor Make(int32_t space, int c0, int c1, int c2, int c3) {
  KWColor c;
  c.space = space;
  c.components[0] = int16_t(c0);
  c.components[1] = int16_t(c1);
  c.components[2] = int16_t(c2);
  c.components[3] = int16_t(c3);
  return c;
}

TEST(KWColorTest, DefaultAndConstruction) {
  EXPECT_EQ(KWColor(), Make(kColorSpaceRGB, 192, 192, 192, 0));
  EXPECT_EQ(KWColor::FromRGB(255, 255, 255).ToText(), "RGB: 255 255 255 ");
  // Each value modulo 256.
  EXPECT_EQ(KWColor::FromRGB(256, 257, -1), Make(kColorSpaceRGB, 0, 1, 255, 0));
  // Hue 0 at full saturation and value is pure red, so the HSV colour has to be converted to RGB
  // rather than have its raw components copied.
  EXPECT_EQ(KWColor::FromQColor(QColor::fromHsv(0, 255, 255)), Make(kColorSpaceRGB, 255, 0, 0, 0));
}

TEST(KWColorTest, ComponentCount) {
  const struct { int32_t space; int count; } cases[] = {
      {kColorSpaceRGB, 3}, {kColorSpaceHSB, 3}, {kColorSpaceCMYK, 4},
      {kColorSpaceLab, 3}, {kColorSpaceGray, 1}, {17, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(Make(c.space, 0, 0, 0, 0).ComponentCount(), c.count) << c.space;
}

TEST(KWColorTest, ToText) {
  // Only the components that count for the space are printed, so the 9 in the Lab row and the 5s
  // in the Gray row must not appear. Each number is followed by a space, the last one included. A
  // space without a known name gets no prefix and three numbers.
  const struct { KWColor color; const char* text; } cases[] = {
      {KWColor(), "RGB: 192 192 192 "},
      {Make(kColorSpaceLab, 50, -20, 30, 9), "Lab: 50 -20 30 "},
      {Make(kColorSpaceCMYK, 1, 2, 3, 4), "CMYK: 1 2 3 4 "},
      {Make(kColorSpaceGray, 77, 5, 5, 5), "Gray: 77 "},
      {Make(kColorSpaceHSB, -32768, 32767, 0, 0), "HSB: -32768 32767 0 "},
      {Make(42, 1, 2, 3, 4), "1 2 3 "},
  };
  for (const auto& c : cases) EXPECT_EQ(c.color.ToText(), c.text);
}

TEST(KWColorTest, FromText) {
  // Starting from (Lab 1, 2, 3, 4) so that untouched components show.
  const KWColor start = Make(kColorSpaceLab, 1, 2, 3, 4);
  // Reading stops at the first character that doesn't fit: "1.5" yields 1, then the dot makes the
  // remaining components 0. Components beyond the space's count keep the start value, hence the
  // trailing 4 in RGB rows. For the wrap, 70000 - 65536 = 4464, and 65535 and -65537 both share
  // their low 16 bits with -1. "010" is octal 8, while "08" reads as 8 because 8 is no octal
  // digit.
  const struct { const char* text; KWColor expected; } cases[] = {
      {"RGB: 10 20 30", Make(kColorSpaceRGB, 10, 20, 30, 4)},
      {"  RGB:   10  20\t30  ", Make(kColorSpaceRGB, 10, 20, 30, 4)},
      {"Gray: 77", Make(kColorSpaceGray, 77, 2, 3, 4)},
      {"CMYK: 9 8 7 6 5", Make(kColorSpaceCMYK, 9, 8, 7, 6)},
      {"Lab: 50 -20 30", Make(kColorSpaceLab, 50, -20, 30, 4)},
      {"HSB: +5 -0 7", Make(kColorSpaceHSB, 5, 0, 7, 4)},
      // Unreadable components and everything after them are 0.
      {"RGB: 42", Make(kColorSpaceRGB, 42, 0, 0, 4)},
      {"RGB: 10 x 30", Make(kColorSpaceRGB, 10, 0, 0, 4)},
      {"RGB: 1.5 7 7", Make(kColorSpaceRGB, 1, 0, 0, 4)},
      {"RGB:", Make(kColorSpaceRGB, 0, 0, 0, 4)},
      {"RGB: - 5 5", Make(kColorSpaceRGB, 0, 0, 0, 4)},
      {"RGB: 0x 5 5", Make(kColorSpaceRGB, 0, 0, 0, 4)},
      {"RGB: 0b2 5 5", Make(kColorSpaceRGB, 0, 0, 0, 4)},
      // Bases from the number's own prefix; a sign means decimal.
      {"RGB: 0x10 010 9", Make(kColorSpaceRGB, 16, 8, 9, 4)},
      {"RGB: 0XfF 0b101 08", Make(kColorSpaceRGB, 255, 5, 8, 4)},
      {"RGB: -010 0 00", Make(kColorSpaceRGB, -10, 0, 0, 4)},
      {"RGB: -0x10 5 5", Make(kColorSpaceRGB, 0, 0, 0, 4)},
      // Kept modulo 2^16 as a signed value, however long the number.
      {"RGB: 70000 65535 -65537", Make(kColorSpaceRGB, 4464, -1, -1, 4)},
      {"RGB: 123456789012345678901234567890 0x1ffffffffffffffffffff 1",
       Make(kColorSpaceRGB, 2770, -1, 1, 4)},
  };
  for (const auto& c : cases) {
    KWColor color = start;
    color.FromText(QString::fromUtf8(c.text));
    EXPECT_EQ(color, c.expected) << c.text;
  }
}

TEST(KWColorTest, FromTextWithoutKnownPrefixKeepsEverything) {
  const KWColor start = Make(kColorSpaceCMYK, 1, 2, 3, 4);
  // The prefix must match in case, include the colon and be set off by whitespace; "RGB:10"
  // therefore doesn't count as "RGB:". On a mismatch the space tag stays as well as the
  // components.
  for (const char* text : {"", "   ", "rgb: 1 2 3", "RGB:10 20 30", "Colour: 1 2 3", "RGB 1 2 3"}) {
    KWColor color = start;
    color.FromText(QString::fromUtf8(text));
    EXPECT_EQ(color, start) << '"' << text << '"';
  }
}

TEST(KWColorTest, TextRoundTrip) {
  // Components that the text doesn't carry are 0 here and in the receiving colour, otherwise the
  // comparison would fail on values that text can't transport.
  for (const KWColor& c : {KWColor(), Make(kColorSpaceLab, 50, -20, 30, 0),
                           Make(kColorSpaceCMYK, 0, 255, 128, 17), Make(kColorSpaceGray, 3, 0, 0, 0)}) {
    KWColor back = Make(kColorSpaceRGB, 0, 0, 0, 0);
    back.FromText(c.ToText());
    EXPECT_EQ(back, c);
  }
}

TEST(KWColorTest, ToQColorKeepsLowEightBits) {
  KWColor c;
  // Two reductions follow each other: 70000 is stored as 4464, which is 0x1170, and its low byte
  // 0x70 is 112. In the same way 256 becomes 0 and -1 becomes 255.
  c.FromText("RGB: 70000 256 -1");
  EXPECT_EQ(c.components[0], 4464);
  const QColor q = c.ToQColor();
  EXPECT_EQ(q.red(), 112);
  EXPECT_EQ(q.green(), 0);
  EXPECT_EQ(q.blue(), 255);
  EXPECT_EQ(q.alpha(), 255);
  unsigned char r, g, b;
  c.ToRGB(r, g, b);
  EXPECT_EQ(r, 112);
  EXPECT_EQ(b, 255);
}

TEST(KWColorTest, ToPixelScales) {
  // Full intensity in 16 bits is 32768, not 65535, so code that reads these pixels must scale by
  // that maximum. In 8 bits the value passes through unchanged.
  const struct { int v; unsigned short p16; } cases[] = {
      {255, 32768}, {128, 16448}, {1, 129}, {0, 0}, {254, 32640},
  };
  for (const auto& c : cases) {
    Pixel<unsigned short> p16(PixelFormat::RGB());
    KWColor::FromRGB(c.v, c.v, c.v).ToPixel16(p16);
    EXPECT_EQ(p16[0], c.p16) << c.v;
    Pixel<unsigned char> p8(PixelFormat::RGB());
    KWColor::FromRGB(c.v, 0, 0).ToPixel8(p8);
    EXPECT_EQ(p8[0], c.v);
  }
  // Three different values reveal swapped channels, which the equal values in the loop above
  // can't.
  Pixel<unsigned short> p16(PixelFormat::RGB());
  KWColor::FromRGB(255, 128, 1).ToPixel16(p16);
  EXPECT_EQ(p16[0], 32768);
  EXPECT_EQ(p16[1], 16448);
  EXPECT_EQ(p16[2], 129);

  Pixel<float> pf(PixelFormat::RGB());
  KWColor::FromRGB(255, 0, 51).ToPixelFloat(pf);
  EXPECT_EQ(pf[0], 1.0f);
  EXPECT_EQ(pf[1], 0.0f);
  // 51 / 255 is 0.2, which has no exact binary form, so this comparison allows rounding error
  // while 0 and 1 are compared exactly.
  EXPECT_FLOAT_EQ(pf[2], 0.2f);
}

TEST(KWColorTest, ToPixelLeavesAlphaAlone) {
  // With alpha in front, the colour channels move up by one: red lands at index 1 and blue at 3.
  // The fill value 7 differs from all colour values, so a write to alpha would show.
  Pixel<unsigned char> first(PixelFormat(kColorModelRGB, 3, true, 1, 0));
  first.Fill(7);
  KWColor::FromRGB(10, 20, 30).ToPixel8(first);
  EXPECT_EQ(first[0], 7);
  EXPECT_EQ(first[1], 10);
  EXPECT_EQ(first[3], 30);

  Pixel<unsigned char> last(PixelFormat::RGBA());
  last.Fill(7);
  KWColor::FromRGB(10, 20, 30).ToPixel8(last);
  EXPECT_EQ(last[0], 10);
  EXPECT_EQ(last[2], 30);
  EXPECT_EQ(last[3], 7);
}

TEST(KWColorTest, ConversionFunctionIsUsedOnceInstalled) {
  static int calls = 0;
  // The lambda has no captures, which lets it convert to a plain function pointer; it can still
  // count because calls is static.
  ColorConversionFunction = [](int32_t, const int16_t[4], int32_t target, int16_t out[4]) {
    ++calls;
    for (int i = 0; i < 4; ++i) out[i] = int16_t(target * 100 + i + 256);
  };
  Pixel<unsigned char> grey(PixelFormat(kColorModelGray, 1, false, 1, 1));
  KWColor().ToPixel8(grey);
  // Cleared before the checks so that later conversions in this process don't reach the test's
  // function.
  ColorConversionFunction = nullptr;
  EXPECT_EQ(calls, 1);
  // Component 0 is 4 * 100 + 0 + 256 = 656 for the grey target, and the 8-bit pixel keeps its low
  // byte, 656 - 512 = 144.
  EXPECT_EQ(grey[0], 656 & 0xFF);
}

TEST(LocalColorConversionTest, Pairs) {
  // Grey is rounded to the nearest value, so 255, 255, 254 gives 255 and 1, 0, 0 gives 0, and it
  // fills all four outputs. CMYK values run inverted: 255 means no ink, so four 255s are white and
  // a fourth component of 0 is black. With that component at 255, the first three pass straight
  // through as red, green and blue.
  const struct { int32_t from; int16_t in[4]; int32_t to; int16_t expected[4]; } cases[] = {
      {kColorSpaceRGB, {1, 2, 3, 4}, kColorSpaceRGB, {1, 2, 3, 4}},
      {kColorSpaceRGB, {255, 255, 254, 0}, kColorSpaceGray, {255, 255, 255, 255}},
      {kColorSpaceRGB, {1, 0, 0, 0}, kColorSpaceGray, {0, 0, 0, 0}},
      {kColorSpaceCMYK, {255, 255, 255, 255}, kColorSpaceRGB, {255, 255, 255, 255}},
      {kColorSpaceCMYK, {255, 255, 255, 0}, kColorSpaceRGB, {0, 0, 0, 255}},
      {kColorSpaceCMYK, {0, 255, 128, 255}, kColorSpaceRGB, {0, 255, 128, 255}},
      // Not converted: the output stays as it was.
      {kColorSpaceRGB, {9, 9, 9, 9}, kColorSpaceHSB, {-7, -7, -7, -7}},
  };
  for (const auto& c : cases) {
    // No converting row expects -7, so an output the function didn't write can be told from a
    // result.
    int16_t out[4] = {-7, -7, -7, -7};
    ConvertColorLocally(c.from, c.in, c.to, out);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.expected[i]) << c.from << "->" << c.to << " [" << i << "]";
  }
}

TEST(KWColorTest, CmykColourToRgbWithoutHost) {
  KWColor c;
  c.FromText("CMYK: 255 0 255 255");
  // QColor's equality also compares the colour spec and alpha, so the result must be an opaque RGB
  // colour, not just have matching channels.
  EXPECT_EQ(c.ToQColor(), QColor(255, 0, 255));
}

}  // namespace
