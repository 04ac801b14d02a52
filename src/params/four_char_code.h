// Four-character codes: parameter keys, media, groups and choice values.
//
// A code is a signed 32-bit int whose bytes, most significant first, are the
// four characters (letters, digits, the space). The first character is 7-bit,
// so every code is positive and integer order is the order of the texts.
// No Qt: the host plug-in uses these too.
#pragma once

#include <array>
#include <cstdint>

constexpr int32_t FourCC(char a, char b, char c, char d) {
  return int32_t(uint32_t(uint8_t(a)) << 24 | uint32_t(uint8_t(b)) << 16 |
                 uint32_t(uint8_t(c)) << 8 | uint32_t(uint8_t(d)));
}

// From a literal of exactly four characters: FourCC("FiMO").
constexpr int32_t FourCC(const char (&text)[5]) {
  return FourCC(text[0], text[1], text[2], text[3]);
}

// The four characters of a code and a terminating zero.
struct FourCCText {
  std::array<char, 5> chars{};
  constexpr const char* c_str() const { return chars.data(); }
};

constexpr FourCCText FourCCToText(int32_t code) {
  const uint32_t u = uint32_t(code);
  FourCCText t;
  t.chars[0] = char((u >> 24) & 0xFF);
  t.chars[1] = char((u >> 16) & 0xFF);
  t.chars[2] = char((u >> 8) & 0xFF);
  t.chars[3] = char(u & 0xFF);
  t.chars[4] = '\0';
  return t;
}

namespace Code {

// Media, the values of FiMO, in ascending order.
constexpr int32_t FiCO = FourCC("FiCO");  // comics
constexpr int32_t FiCP = FourCC("FiCP");  // colour pencil
constexpr int32_t FiIM = FourCC("FiIM");  // impasto
constexpr int32_t FiIN = FourCC("FiIN");  // pen and ink
constexpr int32_t FiOP = FourCC("FiOP");  // oil paint
constexpr int32_t FiPA = FourCC("FiPA");  // pastel
constexpr int32_t FiPO = FourCC("FiPO");  // pointillism
constexpr int32_t FiPS = FourCC("FiPS");  // pencil sketch
constexpr int32_t FiST = FourCC("FiST");  // stylize
constexpr int32_t FiWA = FourCC("FiWA");  // watercolour

constexpr std::array<int32_t, 10> kMedia = {FiCO, FiCP, FiIM, FiIN, FiOP,
                                            FiPA, FiPO, FiPS, FiST, FiWA};

// Registration groups besides the media.
constexpr int32_t FMAF = FourCC("FMAF");  // all media
constexpr int32_t kNoGroup = 0;           // base keys every filter has

// Choice values.
constexpr int32_t COcm = FourCC("COcm");  // comics: colour
constexpr int32_t CObm = FourCC("CObm");  // comics: black and white
constexpr int32_t STcm = FourCC("STcm");  // stylize: coloured illustration
constexpr int32_t STla = FourCC("STla");  // stylize: line art
constexpr int32_t CVp0 = FourCC("CVp0");  // no canvas texture
constexpr int32_t CVp1 = FourCC("CVp1");  // default canvas texture

// Effect keys.
constexpr int32_t FiMO = FourCC("FiMO");
constexpr int32_t FOst = FourCC("FOst");
constexpr int32_t FUsC = FourCC("FUsC");
constexpr int32_t PBco = FourCC("PBco");
constexpr int32_t PBm1 = FourCC("PBm1");
constexpr int32_t PBm2 = FourCC("PBm2");
constexpr int32_t PBm3 = FourCC("PBm3");
constexpr int32_t BEse = FourCC("BEse");
constexpr int32_t BEbs = FourCC("BEbs");
constexpr int32_t BEps = FourCC("BEps");
constexpr int32_t BEpr = FourCC("BEpr");
constexpr int32_t BEsi = FourCC("BEsi");
constexpr int32_t BEbt = FourCC("BEbt");
constexpr int32_t BEbl = FourCC("BEbl");
constexpr int32_t BEsd = FourCC("BEsd");
constexpr int32_t BEcu = FourCC("BEcu");
constexpr int32_t BEco = FourCC("BEco");
constexpr int32_t BEcv = FourCC("BEcv");
constexpr int32_t BEla = FourCC("BEla");
constexpr int32_t PTbp = FourCC("PTbp");
constexpr int32_t PTbs = FourCC("PTbs");
constexpr int32_t PTet = FourCC("PTet");
constexpr int32_t PTth = FourCC("PTth");
constexpr int32_t PTco = FourCC("PTco");
constexpr int32_t PTma = FourCC("PTma");
constexpr int32_t PIsd = FourCC("PIsd");
constexpr int32_t PTsc = FourCC("PTsc");
constexpr int32_t COcv = FourCC("COcv");
constexpr int32_t RndS = FourCC("RndS");
constexpr int32_t COsm = FourCC("COsm");
constexpr int32_t STtr = FourCC("STtr");
constexpr int32_t COss = FourCC("COss");
constexpr int32_t STcl = FourCC("STcl");
constexpr int32_t BEpe = FourCC("BEpe");
constexpr int32_t STsm = FourCC("STsm");
constexpr int32_t STnl = FourCC("STnl");
constexpr int32_t STpw = FourCC("STpw");
constexpr int32_t STec = FourCC("STec");
constexpr int32_t STss = FourCC("STss");
constexpr int32_t STpa = FourCC("STpa");
constexpr int32_t PTst = FourCC("PTst");
constexpr int32_t PRco = FourCC("PRco");
constexpr int32_t CObb = FourCC("CObb");
constexpr int32_t COsb = FourCC("COsb");
constexpr int32_t COcb = FourCC("COcb");
constexpr int32_t COwa = FourCC("COwa");
constexpr int32_t PRto = FourCC("PRto");
constexpr int32_t PSau = FourCC("PSau");
constexpr int32_t PSrc = FourCC("PSrc");
constexpr int32_t PSgc = FourCC("PSgc");
constexpr int32_t PSbc = FourCC("PSbc");
constexpr int32_t PRca = FourCC("PRca");
constexpr int32_t CVpa = FourCC("CVpa");
constexpr int32_t CVcs = FourCC("CVcs");
constexpr int32_t CVpt = FourCC("CVpt");
constexpr int32_t CVct = FourCC("CVct");
constexpr int32_t CVpr = FourCC("CVpr");
constexpr int32_t PRvi = FourCC("PRvi");
constexpr int32_t BKva = FourCC("BKva");
constexpr int32_t BKvs = FourCC("BKvs");
constexpr int32_t BKvf = FourCC("BKvf");
constexpr int32_t BKda = FourCC("BKda");
constexpr int32_t BKvc = FourCC("BKvc");
constexpr int32_t PRli = FourCC("PRli");
constexpr int32_t Brgh = FourCC("Brgh");
constexpr int32_t Shrp = FourCC("Shrp");
constexpr int32_t Drct = FourCC("Drct");
constexpr int32_t INcl = FourCC("INcl");
constexpr int32_t Clr_ = FourCC("Clr ");  // the fourth character is a space
constexpr int32_t DEc1 = FourCC("DEc1");
constexpr int32_t DEc2 = FourCC("DEc2");
constexpr int32_t DEc3 = FourCC("DEc3");
constexpr int32_t DEc4 = FourCC("DEc4");
constexpr int32_t DEs1 = FourCC("DEs1");
constexpr int32_t DEs2 = FourCC("DEs2");
constexpr int32_t DEs3 = FourCC("DEs3");

// Base keys.
constexpr int32_t NLnl = FourCC("NLnl");
constexpr int32_t Intn = FourCC("Intn");
constexpr int32_t KWsf = FourCC("KWsf");
constexpr int32_t SEna = FourCC("SEna");
constexpr int32_t SEca = FourCC("SEca");
constexpr int32_t SEde = FourCC("SEde");
constexpr int32_t SEus = FourCC("SEus");
constexpr int32_t SEmo = FourCC("SEmo");
constexpr int32_t SEls = FourCC("SEls");
constexpr int32_t SElc = FourCC("SElc");
constexpr int32_t SEld = FourCC("SEld");

}  // namespace Code

constexpr bool IsMediumCode(int32_t code) {
  for (int32_t m : Code::kMedia)
    if (m == code) return true;
  return false;
}
