/*
 * Checks display correction against LittleCMS run directly on the same colours, and the system
 * profile provider against a real X server. Pattern images go through CorrectForDisplay, either in
 * place or into a separate ARGB buffer, and the result is compared byte for byte with the
 * reference conversion. FixedDisplay supplies the display profile in most tests, so they need no
 * screen. The last test starts its own Xvfb, changes the root window's profile and expects the
 * provider to follow. Throughout, an empty profile stands for sRGB.
 */
#include "host/standalone/display_color.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <lcms2.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Turns a profile into bytes with two calls: the first, without a buffer, only reports the size,
// the second fills it. Takes over the handle and closes it, so callers can pass a freshly created
// profile.
QByteArray SavedProfile(cmsHPROFILE profile) {
  cmsUInt32Number size = 0;
  cmsSaveProfileToMem(profile, nullptr, &size);
  QByteArray bytes(int(size), '\0');
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

// Matrix-shaper profiles from primaries, like the wide-gamut working spaces
// photographers embed.
QByteArray RgbProfile(cmsCIExyY white, cmsCIExyYTRIPLE primaries, double gamma) {
  // All three channels share this one curve, so it is freed once, after the profile has been
  // written out.
  cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  QByteArray bytes = SavedProfile(cmsCreateRGBProfile(&white, &primaries, curves));
  cmsFreeToneCurve(curve);
  return bytes;
}

// Each triple is x, y and luminance. The green primary at 0.21, 0.71 lies well outside sRGB's, so
// converting to sRGB changes saturated colours.
QByteArray AdobeLikeProfile() {
  return RgbProfile({0.3127, 0.3290, 1.0},
                    {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}}, 2.2);
}

// Differs from the other test profile in white point, primaries and gamma, so a mix-up of the two
// shows in the pixels.
QByteArray ProPhotoLikeProfile() {
  return RgbProfile({0.3457, 0.3585, 1.0},
                    {{0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}}, 1.8);
}

// What LittleCMS itself makes of the triplets; an empty profile is sRGB.
std::vector<unsigned char> LcmsConvert(const QByteArray& from, const QByteArray& to,
                                       const std::vector<unsigned char>& rgb) {
  // Makes the same choice for both ends, so an empty array can be passed as source, destination or
  // both.
  auto open = [](const QByteArray& b) {
    return b.isEmpty() ? cmsCreate_sRGBProfile()
                       : cmsOpenProfileFromMem(b.constData(), cmsUInt32Number(b.size()));
  };
  cmsHPROFILE source = open(from);
  cmsHPROFILE destination = open(to);
  // The tests compare for equality, so intent and flags here have to agree with the correction
  // under test; another rendering intent could shift values.
  cmsHTRANSFORM transform =
      cmsCreateTransform(source, TYPE_RGB_8, destination, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
  std::vector<unsigned char> out(rgb.size());
  // LittleCMS counts pixels, not bytes: 105 bytes are 35 pixels.
  cmsDoTransform(transform, rgb.data(), out.data(), cmsUInt32Number(rgb.size() / 3));
  cmsDeleteTransform(transform);
  cmsCloseProfile(source);
  cmsCloseProfile(destination);
  return out;
}

// Hands out the profile it was given, in place of asking the window system. Made without an
// argument, it acts as a display that has no profile.
class FixedDisplay final : public DisplayProfileProvider {
 public:
  explicit FixedDisplay(QByteArray profile = QByteArray()) : profile_(std::move(profile)) {}
  QByteArray DisplayProfile() override { return profile_; }

 private:
  QByteArray profile_;
};

// Away from the origin and 7 wide, so that rows are padded and addressing
// by document coordinates matters.
const Rect kArea(10, 20, 17, 25);
// Tall enough to be corrected in several bands of rows.
const Rect kTallArea(10, 20, 17, 320);

// Fills an image with a repeatable pattern whose first pixel is black and second white, so both
// ends of the range are covered. The third, n = 2, is 74, 175, 20 (276 wraps to 20), with alpha
// 106.
Image<unsigned char> PatternImage(bool alpha, const Rect& area = kArea) {
  Image<unsigned char> image(alpha ? PixelFormat::RGBA() : PixelFormat::RGB(), area);
  // Gives the row padding a known value too, so AllBytes can be compared before and after a call.
  std::memset(image.buffer.pixels, 0x5a, size_t(image.buffer.rowBytes) * size_t(area.Height()));
  int n = 0;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x, ++n) {
      unsigned char* p = image.PixelAddress(x, y);
      for (int c = 0; c < 3; ++c) p[c] = (n == 0) ? 0 : (n == 1) ? 255 : (n * 37 + c * 101) % 256;
      if (alpha) p[3] = (n * 53) % 256;
    }
  return image;
}

// Collects the colour samples row by row, leaving out alpha and padding, in the packed form
// LcmsConvert takes. kArea gives 7 x 5 pixels, so 105 bytes.
std::vector<unsigned char> Triplets(const Image<unsigned char>& image) {
  std::vector<unsigned char> rgb;
  const Rect& r = image.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x)
      rgb.insert(rgb.end(), image.PixelAddress(x, y), image.PixelAddress(x, y) + 3);
  return rgb;
}

// Reads the fourth byte of each pixel, so the image must be RGBA.
std::vector<unsigned char> Alphas(const Image<unsigned char>& image) {
  std::vector<unsigned char> alpha;
  const Rect& r = image.GetRect();
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) alpha.push_back(image.PixelAddress(x, y)[3]);
  return alpha;
}

// Includes alpha and row padding, unlike Triplets, so a stray write between rows is noticed as
// well.
QByteArray AllBytes(const Image<unsigned char>& image) {
  return QByteArray(reinterpret_cast<const char*>(image.buffer.pixels),
                    image.buffer.rowBytes * image.Height());
}

TEST(DisplayColor, SrgbToSrgbKeepsEveryColourWithinOne) {
  // A 17-step grid of the whole cube.
  const Rect area(0, 0, 17 * 17, 17);
  // Red and green share the x axis and blue runs down: x = 20 gives red 1 * 16 = 16 and green 3 *
  // 16 = 48. Step 16 would be 256 and is held at 255, so full white is included.
  Image<unsigned char> image(PixelFormat::RGB(), area);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 17 * 17; ++x) {
      unsigned char* p = image.PixelAddress(x, y);
      p[0] = std::min(255, (x / 17) * 16);
      p[1] = std::min(255, (x % 17) * 16);
      p[2] = std::min(255, y * 16);
    }
  const std::vector<unsigned char> before = Triplets(image);
  // Forced sRGB ignores the display's own profile.
  FixedDisplay display(ProPhotoLikeProfile());
  // The display profile passed here is far from sRGB; if it were used, the tolerance of one
  // rounding step would be exceeded.
  CorrectForDisplay(image, QByteArray(), true, display, nullptr);
  const std::vector<unsigned char> after = Triplets(image);
  for (size_t i = 0; i < before.size(); ++i)
    ASSERT_NEAR(int(after[i]), int(before[i]), 1) << "sample " << i;
}

// One set of inputs to CorrectForDisplay, with the two profiles the reference conversion must use
// for the same result.
struct ConversionCase {
  const char* name;
  QByteArray embedded;
  QByteArray display;
  bool forceSrgb;
  QByteArray expectedFrom;
  QByteArray expectedTo;
};

// Covers the choice of profiles: forcing sRGB overrides the display's profile, and a missing
// profile on either side counts as sRGB.
TEST(DisplayColor, ConvertsAsLittleCmsSays) {
  const QByteArray adobe = AdobeLikeProfile();
  const QByteArray proPhoto = ProPhotoLikeProfile();
  // Run in this order on purpose: each case changes one of the two profiles,
  // so a kept transform that outlived its profiles would show.
  const ConversionCase cases[] = {
      {"embedded, forced sRGB", adobe, proPhoto, true, adobe, QByteArray()},
      {"embedded to display", adobe, proPhoto, false, adobe, proPhoto},
      {"none to display", QByteArray(), proPhoto, false, QByteArray(), proPhoto},
      {"embedded, display without profile", adobe, QByteArray(), false, adobe, QByteArray()},
      {"none, display without profile", QByteArray(), QByteArray(), false, QByteArray(),
       QByteArray()},
      {"embedded to display again", adobe, proPhoto, false, adobe, proPhoto},
  };
  for (const ConversionCase& c : cases) {
    for (const Rect& area : {kArea, kTallArea}) {
      SCOPED_TRACE(testing::Message() << c.name << ", " << area.Height() << " rows");
      Image<unsigned char> image = PatternImage(false, area);
      // Computed first, because the correction overwrites the image.
      const std::vector<unsigned char> expected =
          LcmsConvert(c.expectedFrom, c.expectedTo, Triplets(image));
      FixedDisplay display(c.display);
      CorrectForDisplay(image, c.embedded, c.forceSrgb, display, nullptr);
      EXPECT_EQ(Triplets(image), expected);
    }
  }
  // The wide-gamut cases really move the colours.
  Image<unsigned char> image = PatternImage(false);
  // Without this, the cases would also pass if both sides left the colours alone.
  EXPECT_NE(LcmsConvert(adobe, proPhoto, Triplets(image)), Triplets(image));
}

// With an output buffer given, the image is only read. Each output pixel is blue, green, red, 255
// in memory, and the rows follow each other without padding. The alpha of an RGBA source is not
// carried over.
TEST(DisplayColor, ArgbOutGetsBgrOpaqueAndLeavesTheImage) {
  const QByteArray adobe = AdobeLikeProfile();
  for (bool alpha : {false, true}) {
    for (const Rect& area : {kArea, kTallArea}) {
      SCOPED_TRACE(testing::Message() << (alpha ? "RGBA" : "RGB") << ", " << area.Height() << " rows");
      Image<unsigned char> image = PatternImage(alpha, area);
      const QByteArray before = AllBytes(image);
      const std::vector<unsigned char> expected = LcmsConvert(adobe, QByteArray(), Triplets(image));
      // Prefilled with a value other than 255, so a pixel that is skipped fails at its alpha byte.
      std::vector<unsigned char> argb(size_t(image.Width()) * image.Height() * 4, 0x11);
      FixedDisplay display;
      CorrectForDisplay(image, adobe, false, display, argb.data());
      EXPECT_EQ(AllBytes(image), before);
      // The reference is in RGB order, hence the swap: output byte 0 is compared with sample 2 and
      // byte 2 with sample 0.
      for (size_t i = 0; i < expected.size() / 3; ++i) {
        ASSERT_EQ(argb[i * 4], expected[i * 3 + 2]) << "pixel " << i;
        ASSERT_EQ(argb[i * 4 + 1], expected[i * 3 + 1]) << "pixel " << i;
        ASSERT_EQ(argb[i * 4 + 2], expected[i * 3]) << "pixel " << i;
        ASSERT_EQ(argb[i * 4 + 3], 255) << "pixel " << i;
      }
    }
  }
}

// The reference sees packed triplets while the image has four bytes per pixel, so a wrong pixel
// step would spoil the colours as well as the alpha.
TEST(DisplayColor, RgbaInPlaceKeepsAlpha) {
  const QByteArray adobe = AdobeLikeProfile();
  Image<unsigned char> image = PatternImage(true);
  const std::vector<unsigned char> alpha = Alphas(image);
  const std::vector<unsigned char> expected = LcmsConvert(adobe, QByteArray(), Triplets(image));
  FixedDisplay display;
  CorrectForDisplay(image, adobe, true, display, nullptr);
  EXPECT_EQ(Triplets(image), expected);
  EXPECT_EQ(Alphas(image), alpha);
}

struct NothingWrittenCase {
  const char* name;
  Rect area;
  QByteArray embedded;
  QByteArray display;
};

// Empty areas and profiles that cannot be opened must leave both the image and the output buffer
// untouched, rather than half converted or cleared.
TEST(DisplayColor, NothingIsWrittenWhenThereIsNothingToDoOrNoTransform) {
  const QByteArray garbage("not a colour profile at all", 27);
  const NothingWrittenCase cases[] = {
      {"width 0", Rect(10, 20, 10, 25), QByteArray(), QByteArray()},
      {"height 0", Rect(10, 20, 17, 20), QByteArray(), QByteArray()},
      {"unreadable embedded profile", kArea, garbage, QByteArray()},
      {"unreadable display profile", kArea, QByteArray(), garbage},
  };
  for (const NothingWrittenCase& c : cases)
    for (bool toArgb : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (toArgb ? ", argbOut" : ", in place"));
      Image<unsigned char> image = PatternImage(true, c.area);
      const QByteArray before = AllBytes(image);
      // Room for the 7 x 5 pixels of kArea; the empty areas need none of it.
      std::vector<unsigned char> argb(7 * 5 * 4, 0x11);
      FixedDisplay display(c.display);
      CorrectForDisplay(image, c.embedded, false, display, toArgb ? argb.data() : nullptr);
      EXPECT_EQ(AllBytes(image), before);
      EXPECT_EQ(argb, std::vector<unsigned char>(7 * 5 * 4, 0x11));
    }
}

// Sets or clears DISPLAY for one scope.
class DisplayVariable {
 public:
  // A null value removes the variable. The old value is copied, since the pointer from getenv may
  // not survive the setenv that follows.
  explicit DisplayVariable(const char* value) {
    const char* old = std::getenv("DISPLAY");
    hadOld_ = old != nullptr;
    if (hadOld_) old_ = old;
    if (value)
      setenv("DISPLAY", value, 1);
    else
      unsetenv("DISPLAY");
  }
  ~DisplayVariable() {
    if (hadOld_)
      setenv("DISPLAY", old_.c_str(), 1);
    else
      unsetenv("DISPLAY");
  }

 private:
  bool hadOld_ = false;
  std::string old_;
};

// Both an unset and an unreachable display must still yield a provider, one that reports an empty
// profile instead of failing.
TEST(SystemDisplayProfile, WithoutADisplayIsSrgb) {
  for (const char* value : {static_cast<const char*>(nullptr), "no-such-host-or-display"}) {
    SCOPED_TRACE(value ? value : "unset");
    DisplayVariable variable(value);
    std::unique_ptr<DisplayProfileProvider> provider = MakeSystemDisplayProfileProvider();
    ASSERT_TRUE(provider);
    EXPECT_TRUE(provider->DisplayProfile().isEmpty());
  }
}

// An Xvfb of our own on a display number it picks itself (-displayfd).
class XvfbServer {
 public:
  // Each failure leaves display_ empty, which the test takes as a reason to skip.
  XvfbServer() {
    if (access("/usr/bin/Xvfb", X_OK) != 0) return;
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      // The child needs only the write end. That descriptor stays open across execl, and its
      // number is passed on the command line for Xvfb to write to.
      close(fds[0]);
      const int devNull = open("/dev/null", O_WRONLY);
      if (devNull >= 0) dup2(devNull, 2);
      const std::string fd = std::to_string(fds[1]);
      execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
            "64x64x24", static_cast<char*>(nullptr));
      // Reached only if execl fails. _exit leaves out the exit handlers and buffered output copied
      // from the test process.
      _exit(127);
    }
    // The parent's copy of the write end has to go, or the read below would never see the end of
    // the pipe if the child died.
    close(fds[1]);
    if (pid_ < 0) {
      close(fds[0]);
      return;
    }
    // Xvfb writes the number once it accepts connections; EOF means it died.
    std::string number;
    char ch = 0;
    while (read(fds[0], &ch, 1) == 1 && ch != '\n') number += ch;
    close(fds[0]);
    // A line of 99 becomes ":99", the form DISPLAY and xcb_connect expect.
    if (!number.empty()) display_ = ":" + number;
  }
  ~XvfbServer() {
    // Runs whenever a child was forked, even if it never reported a number; waitpid then collects
    // it so that no zombie stays behind.
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// Sets (or, with empty bytes, deletes) the root window's _ICC_PROFILE.
void SetRootProfile(const std::string& display, const QByteArray& bytes) {
  int screen = 0;
  xcb_connection_t* c = xcb_connect(display.c_str(), &screen);
  ASSERT_FALSE(xcb_connection_has_error(c));
  const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  // The 0 asks the server to create the atom if it does not exist yet, and 12 is the length of the
  // name.
  xcb_intern_atom_reply_t* atom =
      xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, 12, "_ICC_PROFILE"), nullptr);
  ASSERT_NE(atom, nullptr);
  if (bytes.isEmpty())
    xcb_delete_property(c, root, atom->atom);
  else
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_CARDINAL, 8,
                        uint32_t(bytes.size()), bytes.constData());
  std::free(atom);
  // The server handles a connection's requests in order, so once this reply arrives the property
  // has changed and the provider may read it.
  std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // round trip
  xcb_disconnect(c);
}

// One provider serves the whole test while the property goes from absent to large, to a real
// profile and back to absent, so a value kept from the first read would fail.
TEST(SystemDisplayProfile, ReadsTheRootWindowProfile) {
  XvfbServer server;
  if (server.Display().empty()) GTEST_SKIP() << "Xvfb could not be started";
  // Set before the provider is made. Being declared after the server, it is undone before the
  // server is stopped.
  DisplayVariable variable(server.Display().c_str());
  std::unique_ptr<DisplayProfileProvider> provider = MakeSystemDisplayProfileProvider();
  EXPECT_TRUE(provider->DisplayProfile().isEmpty());

  // Larger than one read, and not a multiple of four bytes.
  QByteArray large(1500003, '\0');
  // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0 but byte 256 is
  // 1. Pieces joined in the wrong order or read twice would therefore show.
  for (int i = 0; i < large.size(); ++i) large[i] = char(i * 7 + i / 251);
  SetRootProfile(server.Display(), large);
  EXPECT_EQ(provider->DisplayProfile(), large);

  const QByteArray proPhoto = ProPhotoLikeProfile();
  SetRootProfile(server.Display(), proPhoto);
  Image<unsigned char> image = PatternImage(false);
  const std::vector<unsigned char> expected = LcmsConvert(QByteArray(), proPhoto, Triplets(image));
  // Takes the profile all the way from the root window to the pixels: sRGB is not forced, so the
  // provider's answer decides the result.
  CorrectForDisplay(image, QByteArray(), false, *provider, nullptr);
  EXPECT_EQ(Triplets(image), expected);

  // Empty bytes delete the property, which must bring back the answer for a display without a
  // profile.
  SetRootProfile(server.Display(), QByteArray());
  EXPECT_TRUE(provider->DisplayProfile().isEmpty());
}

}  // namespace
