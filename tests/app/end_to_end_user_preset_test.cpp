// A preset the catalogue saves is one the program paints with by name: the
// file SaveCurrent writes in the user's folder is found and read by the
// command line as a user preset.
#include <gtest/gtest.h>

#include <QSettings>
#include <QTemporaryDir>
#include <functional>

#include "app/end_to_end_support.h"
#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "image/sample_picture.h"
#include "masks/mask_layer_set.h"
#include "params/four_char_code.h"
#include "params/settings_keys.h"
#include "presets/scripted_setting_details.h"
#include "presets/store/settings_manager.h"
#include "services/scripted_prompts.h"
#include "services/settings_sandbox.h"

namespace end_to_end {
namespace {

// A session of this process, saving into the folder the program reads: the
// factory preset medium|preset loaded, changed by edit, saved as the user
// preset "Mine|<name>". Call under ASSERT_NO_FATAL_FAILURE.
void SaveUserPreset(ProgramSandbox& program, const QString& medium, const QString& preset, const QString& name,
                    const std::function<void(ParameterMap&)>& edit = {}) {
  SettingsSandbox settings;
  QSettings store;
  WriteSetting(store, SharedSettings::kUserFolder, program.Home() + QStringLiteral("/data"));
  ScriptedPrompts prompts;
  ScriptedSettingDetails details;
  InMemoryHostAdapter host;
  host.AddImage(*MakeSamplePicture8(8, 8));
  IGeneralFilter* general = CreateGeneralFilter(&host, 0);
  ASSERT_NE(general, nullptr);
  ASSERT_EQ(GeneralFilter::Instance()->LoadSettingByName(true, medium, preset), KWResult::kDone);
  if (edit) edit(GeneralFilter::Instance()->CurrentParameters());
  {
    SettingsManager catalogue(SettingsManager::Start::kEmpty);
    details.AcceptNew(name, QStringLiteral("Mine"), QString());
    catalogue.SaveCurrent();
    const QString key = catalogue.FindSetting(QStringLiteral("Mine"), name, true);
    ASSERT_FALSE(key.isEmpty()) << "nothing was saved";
    EXPECT_TRUE(catalogue.SettingFilePath(key).startsWith(program.UserPresetFolder()))
        << catalogue.SettingFilePath(key).toStdString();
  }
  DestroyGeneralFilter(general);
}

TEST(SavedUserPresetTest, PaintsFromTheCommandLineLikeThePresetItWasSavedFrom) {
  ProgramSandbox program;
  QTemporaryDir photos;
  ASSERT_TRUE(program.IsValid() && photos.isValid());
  ASSERT_NO_FATAL_FAILURE(
      SaveUserPreset(program, QStringLiteral("Ink"), QStringLiteral("Fine Pen"), QStringLiteral("Soft Look")));

  ASSERT_TRUE(CopySampleJpeg(photos.filePath("factory.jpg")));
  ASSERT_TRUE(CopySampleJpeg(photos.filePath("user.jpg")));
  const ProgramRun byFactory =
      program.Run({"-no-ui", "-s:factory|Ink|Fine Pen", photos.filePath("factory.jpg")});
  ASSERT_EQ(byFactory.exitCode, 0) << byFactory.Describe();
  const ProgramRun byUser = program.Run({"-no-ui", "-s:user|Mine|Soft Look", photos.filePath("user.jpg")});
  ASSERT_EQ(byUser.exitCode, 0) << byUser.Describe();
  const auto fromFactory = LoadPixels(photos.filePath("factory.jpg"));
  const auto fromUser = LoadPixels(photos.filePath("user.jpg"));
  ASSERT_TRUE(fromFactory && fromUser);
  EXPECT_TRUE(SamePixels(*fromFactory, *fromUser));
}

// Mean absolute difference of the colour samples of two decoded pictures
// over the rows top..bottom, as fractions of the height.
double RowsDifference(const KWImageBuffer& a, const KWImageBuffer& b, double top, double bottom) {
  const int height = a.rect.Height();
  const int from = int(top * height);
  const int to = int(bottom * height);
  double sum = 0;
  int64_t samples = 0;
  for (int y = from; y < to; ++y) {
    const unsigned char* ra = a.pixels + ptrdiff_t(y) * a.rowBytes;
    const unsigned char* rb = b.pixels + ptrdiff_t(y) * b.rowBytes;
    for (int x = 0; x < a.rect.Width(); ++x)
      for (int c = 0; c < 3; ++c, ++samples)
        sum += std::abs(int(ra[x * a.pixelBytes + c]) - int(rb[x * b.pixelBytes + c]));
  }
  return samples > 0 ? sum / double(samples) : 0.0;
}

// A setting with a painted area, saved as a user preset, paints that area
// with its own values from the command line and leaves the rest as the
// preset it came from.
TEST(SavedUserPresetTest, APaintedAreaTravelsInTheSavedPreset) {
  ProgramSandbox program;
  QTemporaryDir photos;
  ASSERT_TRUE(program.IsValid() && photos.isValid());
  // As the mask painter leaves them: one area, Photorealism +100, one band
  // across the middle of the picture.
  const auto paintBand = [](ParameterMap& current) {
    MaskLayerSet areas;
    areas.AddLayer({{Code::BEpr, QStringLiteral("100")}});
    current.insert(Code::PBco, areas.ToText());
    current.insert(Code::PBm1, QStringLiteral("1 0.3 0 1 2 0.02 0.5 0.98 0.5"));
    current.insert(Code::PBm2, QStringLiteral("-1"));
    current.insert(Code::PBm3, QStringLiteral("-1"));
  };
  ASSERT_NO_FATAL_FAILURE(SaveUserPreset(program, QStringLiteral("Oil Paint"), QStringLiteral("Fine Detail"),
                                         QStringLiteral("Masked"), paintBand));

  ASSERT_TRUE(CopySampleJpeg(photos.filePath("plain.jpg")));
  ASSERT_TRUE(CopySampleJpeg(photos.filePath("masked.jpg")));
  const auto photo = LoadPixels(photos.filePath("plain.jpg"));
  const ProgramRun plain =
      program.Run({"-no-ui", "-s:factory|Oil Paint|Fine Detail", photos.filePath("plain.jpg")});
  ASSERT_EQ(plain.exitCode, 0) << plain.Describe();
  const ProgramRun masked = program.Run({"-no-ui", "-s:user|Mine|Masked", photos.filePath("masked.jpg")});
  ASSERT_EQ(masked.exitCode, 0) << masked.Describe();
  const auto painted = LoadPixels(photos.filePath("plain.jpg"));
  const auto banded = LoadPixels(photos.filePath("masked.jpg"));
  ASSERT_TRUE(photo && painted && banded);
  // Inside the band the picture is nearer the photo; far above and below
  // it, beyond the strokes' reach, nothing changed.
  EXPECT_GT(RowsDifference(*painted, *banded, 0.48, 0.52), 1.0);
  EXPECT_LT(RowsDifference(*banded, *photo, 0.48, 0.52), RowsDifference(*painted, *photo, 0.48, 0.52));
  EXPECT_EQ(RowsDifference(*painted, *banded, 0.0, 0.15), 0.0);
  EXPECT_EQ(RowsDifference(*painted, *banded, 0.85, 1.0), 0.0);
}

}  // namespace
}  // namespace end_to_end
