#include "color/kw_color.h"

#include <QColor>

#include "color/local_color_conversion.h"

std::atomic<ColorConversion> ColorConversionFunction{nullptr};

namespace {

struct SpacePrefix {
  int32_t space;
  const char* word;  // as read, without the trailing blank
};

// Compared in this order when reading.
constexpr SpacePrefix kPrefixes[] = {
    {kColorSpaceRGB, "RGB:"},   {kColorSpaceHSB, "HSB:"},  {kColorSpaceCMYK, "CMYK:"},
    {kColorSpaceLab, "Lab:"},   {kColorSpaceGray, "Gray:"},
};

int ComponentCountOf(int32_t space) {
  if (space == kColorSpaceCMYK) return 4;
  if (space == kColorSpaceGray) return 1;
  return 3;
}

// Reads one integer the way a default QTextStream reads a 16-bit integer:
// blanks skipped, an optional sign (which forces base 10), otherwise the base
// from the prefix (0x, 0b, a leading 0 for octal). Digits accumulate modulo
// 2^64 in unsigned arithmetic, so arbitrarily long numbers are defined and
// wrap exactly as the stream's 64-bit accumulator does before it keeps the
// low 16 bits. Returns false, without a value, when no number starts here.
class NumberScanner {
 public:
  explicit NumberScanner(const QString& text, int position) : text_(text), pos_(position) {}

  bool ReadInt16(int16_t& value) {
    while (pos_ < text_.size() && text_[pos_].isSpace()) ++pos_;
    if (pos_ >= text_.size()) return false;
    const QChar first = text_[pos_];
    uint64_t v = 0;
    if (first == QLatin1Char('0') && pos_ + 1 < text_.size()) {
      const QChar second = text_[pos_ + 1].toLower();
      if (second == QLatin1Char('x')) {
        if (!Digits(pos_ + 2, 16, v)) return false;
      } else if (second == QLatin1Char('b')) {
        if (!Digits(pos_ + 2, 2, v)) return false;
      } else if (second.unicode() >= '0' && second.unicode() <= '7') {
        Digits(pos_ + 1, 8, v);
      } else {
        Digits(pos_, 10, v);
      }
    } else if (first == QLatin1Char('-') || first == QLatin1Char('+')) {
      if (!Digits(pos_ + 1, 10, v)) return false;
      // The stream negates only values that are positive as signed 64-bit.
      if (first == QLatin1Char('-') && v != 0 && v < (uint64_t(1) << 63)) v = uint64_t(0) - v;
    } else if (first.isDigit()) {
      Digits(pos_, 10, v);
    } else {
      return false;
    }
    value = int16_t(uint16_t(v & 0xFFFFu));
    return true;
  }

  int Position() const { return pos_; }

 private:
  // Reads digits of `base` from `start`; false (position kept) when none.
  bool Digits(int start, int base, uint64_t& v) {
    int p = start;
    for (; p < text_.size(); ++p) {
      const QChar ch = text_[p];
      int d = -1;
      if (base == 10) {
        d = ch.isDigit() ? ch.digitValue() : -1;
      } else {
        const ushort u = ch.toLower().unicode();
        if (u >= '0' && u <= '9') d = u - '0';
        else if (u >= 'a' && u <= 'f') d = 10 + (u - 'a');
        if (d >= base) d = -1;
      }
      if (d < 0) break;
      v = v * uint64_t(base) + uint64_t(d);
    }
    if (p == start) return false;
    pos_ = p;
    return true;
  }

  const QString& text_;
  int pos_;
};

}  // namespace

KWColor KWColor::FromRGB(int r, int g, int b) {
  KWColor c;
  c.space = kColorSpaceRGB;
  c.components[0] = int16_t(r & 0xFF);
  c.components[1] = int16_t(g & 0xFF);
  c.components[2] = int16_t(b & 0xFF);
  c.components[3] = 0;
  return c;
}

KWColor KWColor::FromQColor(const QColor& color) {
  const QColor rgb = color.toRgb();
  return FromRGB(rgb.red(), rgb.green(), rgb.blue());
}

int KWColor::ComponentCount() const { return ComponentCountOf(space); }

void KWColor::ConvertTo(int32_t targetSpace, int16_t out[4]) const {
  for (int i = 0; i < 4; ++i) out[i] = components[i];
  ColorConversion convert = ColorConversionFunction.load(std::memory_order_acquire);
  if (!convert) convert = ConvertColorLocally;
  convert(space, components, targetSpace, out);
}

QColor KWColor::ToQColor() const {
  unsigned char rgb[3];
  ToRGB(rgb);
  return QColor(rgb[0], rgb[1], rgb[2], 255);
}

void KWColor::ToRGB(unsigned char& r, unsigned char& g, unsigned char& b) const {
  unsigned char rgb[3];
  ToRGB(rgb);
  r = rgb[0];
  g = rgb[1];
  b = rgb[2];
}

void KWColor::ToRGB(unsigned char rgb[3]) const {
  int16_t out[4];
  ConvertTo(kColorSpaceRGB, out);
  for (int i = 0; i < 3; ++i) rgb[i] = static_cast<unsigned char>(out[i] & 0xFF);
}

namespace {

// The converted components for each colour sample of the pixel.
template <typename T, typename Scale>
void WritePixel(Pixel<T>& pixel, const int16_t out[4], Scale scale) {
  const int first = pixel.format.FirstColorIndex();
  const int count = std::min(pixel.format.colorChannels, 4);
  for (int k = 0; k < count; ++k) pixel.data[first + k] = scale(unsigned(out[k] & 0xFF));
}

}  // namespace

void KWColor::ToPixel8(Pixel<unsigned char>& pixel) const {
  int16_t out[4];
  ConvertTo(pixel.format.colorModel, out);
  WritePixel(pixel, out, [](unsigned v) { return static_cast<unsigned char>(v); });
}

void KWColor::ToPixel16(Pixel<unsigned short>& pixel) const {
  int16_t out[4];
  ConvertTo(pixel.format.colorModel, out);
  // Rounds halves up, so 1 gives 129 (To16Bit would give 128).
  WritePixel(pixel, out,
             [](unsigned v) { return static_cast<unsigned short>((v * 32768u + 128u) / 255u); });
}

void KWColor::ToPixelFloat(Pixel<float>& pixel) const {
  int16_t out[4];
  ConvertTo(pixel.format.colorModel, out);
  WritePixel(pixel, out, [](unsigned v) { return float(v) / 255.0f; });
}

QString KWColor::ToText() const {
  QString text;
  for (const SpacePrefix& p : kPrefixes) {
    if (p.space == space) {
      text = QLatin1String(p.word) + QLatin1Char(' ');
      break;
    }
  }
  const int count = ComponentCount();
  for (int i = 0; i < count; ++i) text += QString::number(components[i]) + QLatin1Char(' ');
  return text;
}

void KWColor::FromText(const QString& text) {
  if (text.isEmpty()) return;
  int pos = 0;
  while (pos < text.size() && text[pos].isSpace()) ++pos;
  int end = pos;
  while (end < text.size() && !text[end].isSpace()) ++end;
  const QStringRef word = text.midRef(pos, end - pos);

  int32_t newSpace = -1;
  for (const SpacePrefix& p : kPrefixes) {
    if (word == QLatin1String(p.word)) {
      newSpace = p.space;
      break;
    }
  }
  if (newSpace < 0) return;

  space = newSpace;
  NumberScanner scanner(text, end);
  bool readable = true;
  const int count = ComponentCountOf(newSpace);
  for (int i = 0; i < count; ++i) {
    int16_t v = 0;
    // After the first failure the stream stays at the offending character.
    readable = readable && scanner.ReadInt16(v);
    components[i] = readable ? v : int16_t(0);
  }
}

bool KWColor::operator==(const KWColor& o) const {
  return space == o.space && components[0] == o.components[0] &&
         components[1] == o.components[1] && components[2] == o.components[2] &&
         components[3] == o.components[3];
}
