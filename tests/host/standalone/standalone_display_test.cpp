// The adapter's display correction: its setting and the current file's
// embedded profile reach the colour conversion.
#include <gtest/gtest.h>
#include <lcms2.h>

#include <QSettings>
#include <QTemporaryDir>
#include <cstdlib>
#include <vector>

#include "host/standalone/adapter_test_support.h"
#include "host/standalone/display_color.h"
#include "host/standalone/standalone_host_adapter.h"
#include "imageio/image_fixtures.h"
#include "params/settings_keys.h"

namespace {

// An RGB profile with primaries far wider than sRGB's.
std::vector<unsigned char> WideGamutProfile() {
  // The primaries lie well outside sRGB: green is at y = 0.8264 where sRGB has 0.60. Pixels tagged
  // with this profile therefore change visibly on conversion.
  const cmsCIExyY white = {0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries = {{0.7347, 0.2653, 1.0}, {0.1152, 0.8264, 1.0}, {0.1566, 0.0177, 1.0}};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  // All three channels share one curve handle, so it is freed once. The profile keeps its own
  // copy, which is why the free can come before saving.
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(gamma);
  cmsUInt32Number size = 0;
  // With a null buffer the call only reports the size needed. The second call fills the vector
  // allocated from it.
  cmsSaveProfileToMem(profile, nullptr, &size);
  std::vector<unsigned char> bytes(size);
  cmsSaveProfileToMem(profile, bytes.data(), &size);
  cmsCloseProfile(profile);
  return bytes;
}

class NoDisplayProfile final : public DisplayProfileProvider {
 public:
  // The empty array stands for a display that has no profile to offer.
  QByteArray DisplayProfile() override { return QByteArray(); }
};

class DisplayCorrectionTest : public ::testing::Test {
 protected:
  // The members are built before this body runs, so the adapter already exists when the setting is
  // written. QSettings outlives the fixture, hence the removal in the destructor.
  DisplayCorrectionTest() { QSettings().setValue(SettingsKeys::kForceSrgbDefaultColorSpace, true); }
  ~DisplayCorrectionTest() override { QSettings().remove(SettingsKeys::kForceSrgbDefaultColorSpace); }

  // Selects a 16 x 8 pattern TIFF and returns an 8-bit copy of its pixels.
  Image<unsigned char> SelectPattern(const QString& name, const std::vector<unsigned char>& profile) {
    TiffFixture f;
    f.width = 16;
    f.height = 8;
    f.profile = profile;
    const QString path = dir.filePath(name);
    EXPECT_TRUE(WriteTiffFixture(path, f, PatternSamples(f)));
    // The new file has the highest ID, so last() picks it even if other files were added earlier.
    adapter.AddFiles({path});
    EXPECT_TRUE(adapter.SelectImage(adapter.GetImageIDs().last(), true));
    Image<unsigned char> image(PixelFormat::RGB(), Rect(0, 0, 16, 8));
    EXPECT_EQ(int(adapter.ReadInputPixels(image.buffer)), 0);
    return image;
  }

  QTemporaryDir dir;
  RecordingNotifier notifier;
  StandaloneHostAdapter adapter{ParentProcessSource()};
};

TEST_F(DisplayCorrectionTest, WithoutAProfileForcedSrgbKeepsThePixels) {
  const Image<unsigned char> original = SelectPattern("plain.tif", {});
  // A null third argument makes the correction overwrite the image itself, so it works on a copy
  // and the original stays as the reference.
  Image<unsigned char> inPlace(PixelFormat::RGB(), original.GetRect());
  inPlace.CopyFrom(original);
  adapter.ColorCorrectForDisplay(inPlace, Point{}, nullptr);

  Image<unsigned char> untouched(PixelFormat::RGB(), original.GetRect());
  untouched.CopyFrom(original);
  // Four bytes per pixel, 512 in all. They start at zero, so the alpha of 255 checked below must
  // have been written by the call.
  std::vector<unsigned char> argb(16 * 8 * 4, 0);
  adapter.ColorCorrectForDisplay(untouched, Point{}, argb.data());
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      const unsigned char* o = original.PixelAddress(x, y);
      const unsigned char* a = &argb[size_t(y * 16 + x) * 4];
      for (int c = 0; c < 3; ++c) {
        EXPECT_LE(std::abs(inPlace.PixelAddress(x, y)[c] - o[c]), 1);
        EXPECT_EQ(untouched.PixelAddress(x, y)[c], o[c]);
        // The output order is blue, green, red, alpha: red (c = 0) is at byte 2 and blue (c = 2)
        // at byte 0. One step of difference is allowed for rounding.
        EXPECT_LE(std::abs(a[2 - c] - o[c]), 1) << "blue, green, red";
      }
      EXPECT_EQ(a[3], 255);
    }
}

TEST_F(DisplayCorrectionTest, TheEmbeddedProfileIsTheSource) {
  const std::vector<unsigned char> wide = WideGamutProfile();
  const Image<unsigned char> original = SelectPattern("wide.tif", wide);
  Image<unsigned char> corrected(PixelFormat::RGB(), original.GetRect());
  corrected.CopyFrom(original);
  adapter.ColorCorrectForDisplay(corrected, Point{}, nullptr);

  Image<unsigned char> expected(PixelFormat::RGB(), original.GetRect());
  expected.CopyFrom(original);
  NoDisplayProfile display;
  // The reference result comes from calling the conversion directly with the same profile bytes,
  // so the adapter must have passed on the file's own profile to match it exactly.
  CorrectForDisplay(expected, QByteArray(reinterpret_cast<const char*>(wide.data()), int(wide.size())), true,
                    display, nullptr);
  int changed = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(corrected.PixelAddress(x, y)[c], expected.PixelAddress(x, y)[c]);
        // Counts the samples that moved, out of 384. Without this check the test would also pass
        // if both sides left the pixels alone.
        changed += corrected.PixelAddress(x, y)[c] != original.PixelAddress(x, y)[c];
      }
  EXPECT_GT(changed, 0) << "a wide-gamut source must convert";
}

}  // namespace
