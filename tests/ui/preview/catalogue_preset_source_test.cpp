// The thumbnail factory's preset source over the catalogue: a key resolves
// to the catalogue's file path, never to a path the catalogue refuses.
#include "ui/preview/catalogue_preset_source.h"

#include <gtest/gtest.h>

#include "filter/general_filter.h"
#include "host/in_memory_host_adapter.h"
#include "params/data_folders.h"
#include "params/four_char_code.h"
#include "params/qt_printers.h"
#include "presets/store/settings_manager.h"
#include "services/settings_sandbox.h"

namespace {

// Registers factory and user presets in a catalogue of its own and asks a source built over it for
// their file paths. Factory keys resolve below the factory data folder, user keys below the user
// folder, and keys without an acceptable file give an empty path. The inner block destroys source
// and catalogue before the general filter they were made under.
TEST(CataloguePresetSourceTest, ResolvesKeysThroughTheCatalogue) {
  SettingsSandbox sandbox;
  InMemoryHostAdapter host;
  IGeneralFilter* general = CreateGeneralFilter(&host, 0);
  ASSERT_NE(general, nullptr);
  {
    SettingsManager catalogue;
    const CataloguePresetSource source(catalogue);
    const QString factory = catalogue.RegisterEntry("Ink", "Fine Pen", "/Ink/Ink__Fine Pen.f1s", "",
                                                    false, false, Code::FiIN);
    const QString user =
        catalogue.RegisterEntry("Mine", "One", "/Mine__One.f1s", "", true, false, Code::FiOP);
    // Registering still returns a key, but the path climbs out of the user folder with "..", so
    // resolving it gives nothing.
    const QString outside =
        catalogue.RegisterEntry("Bad", "Path", "/../../x.f1s", "", true, false, Code::FiOP);
    struct Case {
      QString key, expected;
    } const cases[] = {
        {factory, FactoryDataFolder() + "/Daubery/Ink/Ink__Fine Pen.f1s"},
        {user, sandbox.UserFolder() + "/Velquor/Daubery 4/Daubery/Mine__One.f1s"},
        {outside, QString()},
        {">/Ink/Not filed.f1s", QString()},
        {QString(), QString()},
    };
    for (const Case& c : cases)
      EXPECT_EQ(source.PresetFilePath(c.key), c.expected) << c.key.toStdString();
    // The catalogue's answer, later changes included.
    catalogue.RegisterEntry("Ink", "Fine Pen", "/Ink/Ink__Fine Pen.f1s", "", true, false,
                            Code::FiIN);
    // The entry was added after the source was built, so the source has to ask the catalogue at
    // each call instead of keeping a copy. The key's "<" marks the user's entry; the factory entry
    // with the same path starts with ">".
    EXPECT_EQ(source.PresetFilePath("</Ink/Ink__Fine Pen.f1s"),
              catalogue.SettingFilePath("</Ink/Ink__Fine Pen.f1s"));
  }
  DestroyGeneralFilter(general);
}

}  // namespace
