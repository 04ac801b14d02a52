// The remote adapter's image table, parameter transfers with the real filter
// object and presets, and the host's name.
#include <gtest/gtest.h>

#include <QDir>
#include <cstring>

#include "filter/general_filter.h"
#include "host/remote/host_identity.h"
#include "host/remote/parameter_block_map.h"
#include "ipc/memory_buffer.h"
#include "params/data_folders.h"
#include "params/four_char_code.h"
#include "params/parameter_schema.h"
#include "presets/preset_file.h"
#include "remote_adapter_fixture.h"

namespace {

using namespace Code;

// The caller names the message type, so a test that is unsure what came back has to look at the
// selector first, as SetParameters does. The result is returned by value and can be kept after the
// slot is filled with the next reply.
template <class M>
M ReadAs(const WireSlot& slot) {
  return slot.Base()->As<M>();
}

TEST_F(RemoteAdapterTest, ImageInfoMakesTheImageCurrentWithItsSeedTitleAndRectangles) {
  QList<int> added;
  // The handler appends instead of assigning, so a second announcement of the same id shows up as
  // {1, 1} further down.
  QObject::connect(adapter.get(), &IHostAdapter::FilesAdded, [&](QList<int> ids) { added += ids; });
  msgImageInfo info = MakeImageInfo(1, 0, 0, u"Harbour at dusk");
  // The wire order differs from Rect, which takes left, top, right, bottom: {10, 410, 20, 320}
  // here must come out as Rect(10, 20, 410, 320). Unequal numbers on every side make a swapped
  // pair visible.
  info.SetFilterRect({10, 410, 20, 320});  // left, right, top, bottom
  info.SetImageBounds({0, 500, 0, 400});
  info.SetMaskBounds({5, 105, 6, 206});
  info.SetBytesPerChannel(2);
  info.SetHasMask(true);
  info.SetHasAlpha(true);
  // The byte is written directly, and 7 instead of 1 shows that a nonzero value other than 1
  // counts as a selection too.
  info.Bytes()[10] = 7;  // has selection, kept as sent
  Send(info);

  EXPECT_EQ(added, QList<int>{1});
  EXPECT_EQ(adapter->GetCurrentImageID(), 1);
  EXPECT_EQ(adapter->GetImageSeed(1), RemoteHostAdapter::kImageSeed);
  // The number is checked beside the constant, so changing the constant alone fails the test.
  EXPECT_EQ(adapter->GetImageSeed(1), 10075);
  EXPECT_EQ(adapter->GetImageTitle(), "Harbour at dusk");
  // The link carries a title and no path, so the title stands in for the file path.
  EXPECT_EQ(adapter->GetImageFilePath(1), "Harbour at dusk");
  EXPECT_EQ(adapter->GetFilterRect(), Rect(10, 20, 410, 320));
  EXPECT_EQ(adapter->GetImageBounds(), Rect(0, 0, 500, 400));
  EXPECT_EQ(adapter->GetMaskBounds(), Rect(5, 6, 105, 206));
  EXPECT_EQ(adapter->GetBytesPerChannel(), 2);
  EXPECT_TRUE(adapter->HasMask());
  EXPECT_TRUE(adapter->HasSelection());
  EXPECT_TRUE(adapter->HasAlphaChannel());
  const PixelFormat format = adapter->GetPixelFormat(nullptr);
  EXPECT_EQ(format.colorModel, kColorModelRGB);
  // Three colour channels plus the alpha switched on above.
  EXPECT_EQ(format.totalChannels, 4);
  EXPECT_EQ(adapter->GetImageParameters(1), NewParameterMap());

  // The same id again replaces the record and drops its settings.
  adapter->SetImageParameters(1, {{PTbs, 5}});
  adapter->SetImageParameters(9, {{PTbs, 6}});  // never announced: ignored
  // An unknown id answers with a fresh default map, so a caller can't tell it from an image whose
  // settings were never stored.
  EXPECT_EQ(adapter->GetImageParameters(9), NewParameterMap());
  Send(MakeImageInfo(1, 64, 48, u"Second"));
  // The signal fires again for a repeated id although the table still holds one record. Listeners
  // must therefore accept an id they already know.
  EXPECT_EQ(added, (QList<int>{1, 1}));
  EXPECT_EQ(adapter->GetImageParameters(1), NewParameterMap());
  EXPECT_EQ(adapter->GetImageTitle(), "Second");
  EXPECT_EQ(adapter->GetImageCount(), 1);

  // A kept engine's image information changes nothing for this filter.
  msgImageInfo reused = MakeImageInfo(1, 8, 8, u"Third");
  // The marker overwrites the first four bytes of an otherwise valid message. Without it, "Third"
  // would replace "Second" and the signal would fire a third time.
  wire_bytes::Store<int32_t>(reused.Bytes(), kMsgImageInfoKeptEngine);
  Send(reused);
  EXPECT_EQ(adapter->GetImageTitle(), "Second");
  EXPECT_EQ(added.size(), 2);
}

TEST_F(RemoteAdapterTest, ImageInfoTheEngineCannotServeIsIgnored) {
  // Starts from a valid 100 x 80 image and changes what the case names, so a refusal can only come
  // from that change.
  const auto with = [](std::function<void(msgImageInfo&)> change) {
    msgImageInfo info = MakeImageInfo(1, 100, 80);
    change(info);
    return info;
  };
  // The five-channel case needs two changes, since 4 colour channels pass the limit only together
  // with alpha. The last case spans 4294967295, which doesn't fit in 32 bits: a plain int32
  // subtraction would wrap to -1, so the side has to be measured in a wider type.
  const struct {
    const char* what;
    msgImageInfo info;
  } cases[] = {
      {"0 bytes per channel", with([](msgImageInfo& m) { m.SetBytesPerChannel(0); })},
      {"4 bytes per channel", with([](msgImageInfo& m) { m.SetBytesPerChannel(4); })},
      {"no colour channel", with([](msgImageInfo& m) { m.SetColorChannels(0); })},
      {"five channels", with([](msgImageInfo& m) { m.SetColorChannels(4);
                                         m.SetHasAlpha(true); })},
      {"empty filter rectangle", with([](msgImageInfo& m) { m.SetFilterRect({0, 0, 0, 80}); })},
      {"inverted image bounds", with([](msgImageInfo& m) { m.SetImageBounds({50, 10, 0, 80}); })},
      {"empty mask bounds", with([](msgImageInfo& m) { m.SetMaskBounds({0, 100, 5, 5}); })},
      {"a side over 3,000,000", with([](msgImageInfo& m) { m.SetFilterRect({0, 3000001, 0, 2}); })},
      {"a side spanning int32", with([](msgImageInfo& m) { m.SetImageBounds({INT32_MIN, INT32_MAX, 0, 2}); })},
  };
  int added = 0;
  QObject::connect(adapter.get(), &IHostAdapter::FilesAdded, [&](QList<int>) { ++added; });
  for (const auto& c : cases) {
    // Cleared for each case, so the count below proves one log line per refused message and not a
    // running total.
    logLines.clear();
    Send(c.info);
    EXPECT_EQ(adapter->GetImageCount(), 0) << c.what;
    EXPECT_EQ(logLines.size(), 1) << c.what;
  }
  EXPECT_EQ(added, 0);
  // The limit is inclusive: 3,000,000 passes here, while 3,000,001 was refused above.
  Send(with([](msgImageInfo& m) { m.SetFilterRect({0, 3000000, 0, 1}); }));
  EXPECT_EQ(adapter->GetImageCount(), 1) << "3,000,000 a side is still taken";
}

TEST_F(RemoteAdapterTest, SelectingAndRemovingImagesFollowTheTableAndTheHostFlag) {
  Send(MakeImageInfo(1, 10, 10));
  Send(MakeImageInfo(2, 20, 20));
  EXPECT_TRUE(adapter->HasMultipleImages());
  // The image announced last becomes the current one, without a call to SelectImage.
  EXPECT_EQ(adapter->GetCurrentImageID(), 2);
  EXPECT_TRUE(adapter->SelectImage(1, false));
  EXPECT_EQ(adapter->GetFilterRect(), Rect(0, 0, 10, 10));
  // A failed selection returns false and leaves the earlier choice in place, so image 1 is still
  // current afterwards.
  EXPECT_FALSE(adapter->SelectImage(5, false));
  EXPECT_EQ(adapter->GetCurrentImageID(), 1);

  QList<int> removed;
  QObject::connect(adapter.get(), &IHostAdapter::FilesRemoved, [&](QList<int> ids) { removed += ids; });
  adapter->RemoveImages({1, 2});
  EXPECT_EQ(adapter->GetImageCount(), 2) << "no host information: nothing goes";
  Send(msgHostInfo());  // the plug-in sends "may be removed" as 0
  adapter->RemoveImages({1, 2});
  EXPECT_EQ(adapter->GetImageCount(), 2);
  msgHostInfo removable;
  removable.SetImagesRemovable(true);
  Send(removable);
  // The unknown id 7 is skipped without stopping the removal of 1, and the signal reports just the
  // ids that really went.
  adapter->RemoveImages({7, 1});
  EXPECT_EQ(removed, QList<int>{1});
  EXPECT_EQ(adapter->GetImageIDs(), QList<int>{2});
  // A removed id gives seed 0, while a listed image gives kImageSeed.
  EXPECT_EQ(adapter->GetImageSeed(1), 0);
  // After this the current id names an image that is no longer in the table. Code that reads the
  // current image has to cope with that until another one is selected.
  EXPECT_EQ(adapter->GetCurrentImageID(), 1) << "the current id stays";
  // Adding files from this side has no effect on the table, which still holds image 2 alone.
  adapter->AddFiles({QStringLiteral("/tmp/x.jpg")});
  EXPECT_EQ(adapter->GetImageCount(), 1);
}

// With the process-wide filter object and a factory preset folder.
class RemoteParametersTest : public RemoteAdapterTest {
 protected:
  // The base set-up comes first because the sandbox folder and the adapter are used right after
  // it. Image 1 is announced last, and the tests below store and read their settings under that
  // id.
  void SetUp() override {
    RemoteAdapterTest::SetUp();
    factory = sandbox->Folder() + "/factory";
    ASSERT_TRUE(QDir().mkpath(factory + "/Daubery"));
    SetFactoryDataFolder(factory);
    general = CreateGeneralFilter(adapter.get(), 0);
    ASSERT_NE(general, nullptr);
    Send(MakeImageInfo(1, 64, 48));
  }
  // Runs in the reverse order of SetUp. The filter was created with the adapter, so it goes before
  // the base class tears down, and the factory folder is reset because it is a process-wide
  // setting that would otherwise reach later tests.
  void TearDown() override {
    DestroyGeneralFilter(general);
    SetFactoryDataFolder(QString());
    RemoteAdapterTest::TearDown();
  }

  // The block through a "SetParams" buffer; the reply's status.
  int32_t SetParameters(const ParameterMap& map) {
    const std::vector<uint8_t> block = EncodeParameterBlock(map);
    // A map with nothing to send encodes to zero bytes, so the size is raised to at least 1. The
    // buffer is a local that lives until the return, which keeps the name sent below valid while
    // the request is handled.
    IPCMemoryBuffer buffer(server, "SetParams", std::to_string(pluginPid), std::max<int>(int(block.size()), 1), true);
    std::memcpy(buffer.Data(), block.data(), block.size());
    msgSetParameters request;
    request.SetBufferName(buffer.FullName());
    Send(request);
    WireSlot reply;
    // EXPECT is used here because the fatal ASSERT macros need a function returning void.
    EXPECT_TRUE(TakeReply(reply));
    EXPECT_EQ(reply.Base()->Selector(), kMsgSetParametersResponse);
    return ReadAs<msgSetParametersResponse>(reply).Status();
  }
  // Size, then block, as the plug-in records the parameters.
  ParameterMap GetParameters(int32_t* announced = nullptr) {
    // The size must be asked for first, because the requesting side creates the buffer and the
    // adapter only fills it. The second request then names a buffer of exactly that size.
    Send(msgGetParametersSize());
    WireSlot reply;
    EXPECT_TRUE(TakeReply(reply));
    const int32_t size = ReadAs<msgGetParametersSizeResponse>(reply).BlockSize();
    if (announced) *announced = size;
    IPCMemoryBuffer buffer(server, "GetParams", std::to_string(pluginPid), size, true);
    msgGetParameters request;
    request.SetBufferName(buffer.FullName());
    Send(request);
    EXPECT_TRUE(TakeReply(reply));
    EXPECT_EQ(ReadAs<msgGetParametersResponse>(reply).Status(), 0);
    ParameterMap map;
    EXPECT_TRUE(DecodeParameterBlock(static_cast<const uint8_t*>(buffer.Data()), size_t(size), map));
    return map;
  }

  QString factory;
  // Created in SetUp and handed back through DestroyGeneralFilter.
  IGeneralFilter* general = nullptr;
};

TEST_F(RemoteParametersTest, ParametersGoInAndComeBackStrippedWithTheNewLayerSetting) {
  ParameterMap sent = DefaultParameters();
  sent.insert(FiMO, FiIM);
  sent.insert(PTbs, 37);
  sent.insert(FourCC("Zzzz"), 5);  // no medium stores it
  ASSERT_EQ(SetParameters(sent), 0);
  EXPECT_EQ(adapter->GetImageParameters(1).value(PTbs), 37);
  EXPECT_EQ(GeneralFilter::Instance()->CurrentParameters().value(PTbs), 37) << "applied to the filter";

  for (int setting : {0, 1}) {
    // Changed between two reads without sending parameters again, so NLnl is taken from the
    // setting at the time of the request while PTbs keeps the stored 37.
    outputOnNewLayerSetting = setting;
    int32_t announced = 0;
    const ParameterMap back = GetParameters(&announced);
    EXPECT_EQ(back.value(PTbs), 37);
    EXPECT_EQ(back.value(NLnl), setting);
    EXPECT_FALSE(back.contains(FourCC("Zzzz")));
    // Encoding the decoded map again gives the same length only if the size reply already counted
    // the NLnl entry and left out the dropped ones.
    EXPECT_EQ(size_t(announced), EncodeParameterBlock(back).size()) << "the announced size is the delivered one";
  }
}

TEST_F(RemoteParametersTest, APresetReferenceIsStoredAsItsFullMapAndAMissingOneRefused) {
  ParameterMap preset = DefaultParameters();
  preset.insert(FiMO, FiIM);
  preset.insert(PTbs, 61);
  preset.insert(SEls, QVariantMap{{"en-us", "Soft Oil"}});
  preset.insert(SElc, QVariantMap{{"en-us", "Landscapes"}});
  // The reference below finds this file by category and name, which form the file name as
  // "Landscapes__Soft Oil".
  ASSERT_TRUE(WritePresetFile(factory + "/Daubery/Landscapes__Soft Oil.f1s", preset, "Daubery"));
  const ParameterMap reference{{SEca, "Landscapes"}, {SEna, "Soft Oil"}, {SEus, false}, {SEmo, false}};

  ASSERT_EQ(SetParameters(reference), 0) << logLines.join("; ").toStdString();
  const ParameterMap stored = adapter->GetImageParameters(1);
  EXPECT_EQ(stored.value(PTbs), 61) << "renders see the preset, not the bare reference";
  EXPECT_EQ(stored.value(FiMO), FiIM);
  EXPECT_EQ(stored.value(SEna), "Soft Oil");

  ParameterMap missing = reference;
  // Insert replaces the value under an existing key, so this reference differs from the good one
  // in its name alone.
  missing.insert(SEna, "Nowhere");
  EXPECT_EQ(SetParameters(missing), -1);
  EXPECT_EQ(adapter->GetImageParameters(1), stored) << "the earlier settings stay";
}

TEST_F(RemoteParametersTest, NewLayerParametersComeFromTheFilter) {
  Send(msgGetNewLayerParameters());
  WireSlot reply;
  ASSERT_TRUE(TakeReply(reply));
  const auto answer = ReadAs<msgGetNewLayerParametersResponse>(reply);
  const int mode = general->GetNewLayerMode();
  // The mode travels as three flags, the first of them inverted: mode 3 gives true, true, false,
  // and mode 2 gives false three times.
  EXPECT_EQ(answer.ModeIsNot2(), mode != 2);
  EXPECT_EQ(answer.ModeIs3(), mode == 3);
  EXPECT_EQ(answer.ModeIs4(), mode == 4);
  // The title is compared up to 32 characters, the most the reply delivers.
  EXPECT_EQ(QString::fromStdString(answer.FilterTitle()), general->GetFilterTitle().left(32));
}

// The upper 16 bits of the version are the major number and the lower 16 the minor, so (15 << 16)
// | 2 reads as 15.2. Matching ignores case and word order. Other names lose just their last
// extension, which is why "gimp-2.10" becomes "gimp-2".
TEST(HostIdentityTest, TheNamingRuleShortensTheEditorAndKeepsOtherNames) {
  const struct {
    const char* path;
    uint32_t version;
    const char* expected;
  } cases[] = {
      {"C:/Program Files/Adobe/Photoshop.exe", (15u << 16) | 2u, "PS 15.2"},
      {"/opt/x/Photoshop Elements.exe", 13u << 16, "PSE 13.0"},
      {"/opt/x/PHOTOSHOP.bin", (1u << 16) | 65535u, "PS 1.65535"},
      {"/usr/bin/elements-photoshop", 2u << 16, "PSE 2.0"},
      {"/usr/bin/gimp-2.10", (2u << 16) | 10u, "gimp-2 2.10"},
      {"/usr/bin/krita", 5u << 16, "krita 5.0"},
  };
  for (const auto& c : cases) EXPECT_EQ(HostNameAndVersionText(c.path, c.version), c.expected) << c.path;
}

TEST(HostIdentityTest, ProgramsWithoutAVersionRecordGiveVersionError) {
  EXPECT_EQ(ReadHostNameAndVersion(-1), "VersionError");
  EXPECT_EQ(ReadHostNameAndVersion(int(getpid())), "VersionError") << "ELF carries no version";
  EXPECT_FALSE(HostExecutablePath(int(getpid())).isEmpty());
  // With a version the rule applies to the process's file.
  const QString own = ReadHostNameAndVersion(int(getpid()), [](const QString&) { return (3u << 16) | 1u; });
  // Only the ending is compared, as the text before it depends on the name of the test binary.
  EXPECT_TRUE(own.endsWith(" 3.1")) << own.toStdString();
  // The id lies above the highest one Linux hands out, so no file is found. The error then stands
  // even though the version reader would have succeeded.
  EXPECT_EQ(ReadHostNameAndVersion(999999999, [](const QString&) { return 1u; }), "VersionError");
}

}  // namespace
