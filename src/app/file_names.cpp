#include "app/file_names.h"

#include <QTextCodec>

namespace {

constexpr int kUtf8Mib = 106;
constexpr ushort kKeptByteBase = 0xDC00;

bool IsKeptByte(ushort unit) {
  return unit >= kKeptByteBase + 0x80 && unit <= kKeptByteBase + 0xFF;
}

bool IsContinuation(uchar byte) { return (byte & 0xC0) == 0x80; }

// The length of the well-formed UTF-8 sequence at in[0..left), or 0:
// overlong forms, encoded surrogates and values above U+10FFFF are not.
int SequenceLength(const uchar* in, int left) {
  const uchar b = in[0];
  if (b < 0x80) return 1;
  int length = 0;
  uchar low = 0x80, high = 0xBF;  // the second byte's range
  if (b >= 0xC2 && b <= 0xDF) {
    length = 2;
  } else if (b >= 0xE0 && b <= 0xEF) {
    length = 3;
    if (b == 0xE0) low = 0xA0;
    if (b == 0xED) high = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    length = 4;
    if (b == 0xF0) low = 0x90;
    if (b == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (left < length || in[1] < low || in[1] > high) return 0;
  for (int i = 2; i < length; ++i)
    if (!IsContinuation(in[i])) return 0;
  return length;
}

uint DecodeSequence(const uchar* in, int length) {
  if (length == 1) return in[0];
  uint value = in[0] & (0x7F >> length);
  for (int i = 1; i < length; ++i) value = (value << 6) | (in[i] & 0x3F);
  return value;
}

void AppendUtf8(QByteArray& out, uint value) {
  if (value < 0x80) {
    out.append(char(value));
  } else if (value < 0x800) {
    out.append(char(0xC0 | (value >> 6)));
    out.append(char(0x80 | (value & 0x3F)));
  } else if (value < 0x10000) {
    out.append(char(0xE0 | (value >> 12)));
    out.append(char(0x80 | ((value >> 6) & 0x3F)));
    out.append(char(0x80 | (value & 0x3F)));
  } else {
    out.append(char(0xF0 | (value >> 18)));
    out.append(char(0x80 | ((value >> 12) & 0x3F)));
    out.append(char(0x80 | ((value >> 6) & 0x3F)));
    out.append(char(0x80 | (value & 0x3F)));
  }
}

// Whether the bytes end in the first part of a sequence that the next
// piece of a stream may complete.
bool EndsInPartialSequence(const uchar* in, int length) {
  for (int back = 1; back <= 3 && back <= length; ++back) {
    const uchar b = in[length - back];
    if (IsContinuation(b)) continue;
    const int needed = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return needed > back;
  }
  return false;
}

// Whole strings (file names, arguments) keep their bytes; so does a piece
// of a stream unless a sequence runs across pieces, which is the standard
// codec's work. Qt's folder listing asks with a state and skips names the
// answer counts invalid.
class ByteKeepingUtf8Codec final : public QTextCodec {
 public:
  explicit ByteKeepingUtf8Codec(QTextCodec* standard) : standard_(standard) {}

  QByteArray name() const override { return QByteArrayLiteral("UTF-8 (file names)"); }
  // Not 106: a look-up of the standard codec must not find this one.
  int mibEnum() const override { return -kUtf8Mib; }

 protected:
  QString convertToUnicode(const char* chars, int length, ConverterState* state) const override {
    const auto* bytes = reinterpret_cast<const uchar*>(chars);
    if (state && (state->remainingChars != 0 || EndsInPartialSequence(bytes, length)))
      return standard_->toUnicode(chars, length, state);
    QString out;
    out.reserve(length);
    const uchar* in = bytes;
    for (int i = 0; i < length;) {
      const int sequence = SequenceLength(in + i, length - i);
      if (sequence == 0) {
        out.append(QChar(ushort(kKeptByteBase + in[i])));
        ++i;
        continue;
      }
      const uint value = DecodeSequence(in + i, sequence);
      if (QChar::requiresSurrogates(value)) {
        out.append(QChar(QChar::highSurrogate(value)));
        out.append(QChar(QChar::lowSurrogate(value)));
      } else {
        out.append(QChar(ushort(value)));
      }
      i += sequence;
    }
    return out;
  }

  QByteArray convertFromUnicode(const QChar* text, int length,
                                ConverterState* state) const override {
    if (state) return standard_->fromUnicode(text, length, state);
    QByteArray out;
    out.reserve(length);
    for (int i = 0; i < length; ++i) {
      const ushort unit = text[i].unicode();
      if (QChar::isHighSurrogate(unit) && i + 1 < length && text[i + 1].isLowSurrogate()) {
        AppendUtf8(out, QChar::surrogateToUcs4(unit, text[i + 1].unicode()));
        ++i;
      } else if (IsKeptByte(unit)) {
        out.append(char(unit - kKeptByteBase));
      } else if (QChar::isSurrogate(unit)) {
        out.append('?');
      } else {
        AppendUtf8(out, unit);
      }
    }
    return out;
  }

 private:
  QTextCodec* standard_;
};

}  // namespace

void KeepFileNameBytes() {
  static QTextCodec* const standard = QTextCodec::codecForMib(kUtf8Mib);
  // Qt owns every codec made and frees them at exit.
  static QTextCodec* const keeping = standard ? new ByteKeepingUtf8Codec(standard) : nullptr;
  QTextCodec* const locale = QTextCodec::codecForLocale();
  if (!keeping || locale == keeping || !locale || locale->mibEnum() != kUtf8Mib) return;
  QTextCodec::setCodecForLocale(keeping);
}

QString EscapedFileName(const QString& name) {
  QString out;
  out.reserve(name.size());
  for (const QChar c : name) {
    if (IsKeptByte(c.unicode()))
      out += QStringLiteral("\\x") +
             QString::number(c.unicode() - kKeptByteBase, 16).toUpper();
    else
      out += c;
  }
  return out;
}
