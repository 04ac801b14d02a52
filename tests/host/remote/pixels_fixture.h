// The remote adapter in this process against the scripted plug-in in a
// forked child: short link times, the test clock (the poll runs only when
// a test advances it), log lines collected, no quitting.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>

#include "host/remote/remote_host_adapter.h"
#include "pixels_peer.h"
#include "services/test_clock.h"
#include "support/ipc/forked_peer.h"

// Counts the scaled reads' resamplings.
class CountingRemoteAdapter : public RemoteHostAdapter {
 public:
  using RemoteHostAdapter::RemoteHostAdapter;
  int scaleCalls = 0;

 protected:
  void ScaleBuffer(KWResult& result, KWImageBuffer& destination, const KWImageBuffer& source, int bytesPerSample,
                   const PixelFormat& format, const Rect& sourceRect, const Rect& scaledRect) override {
    // Counts first and then does the real scaling, so tests can check both the number of
    // resamplings and the pixels.
    ++scaleCalls;
    RemoteHostAdapter::ScaleBuffer(result, destination, source, bytesPerSample, format, sourceRect, scaledRect);
  }
};

// The picture's description as a test states it. colorChannels leaves alpha out, and an image with
// a mask is also announced as having a selection.
struct AnnouncedImage {
  AnnouncedImage(Rect filterRect, int bytes, int model, int channels, bool withAlpha = false,
                 bool withMask = false, Rect maskRect = Rect())
      : filter(filterRect), bytesPerChannel(bytes), colorModel(model), colorChannels(channels),
        alpha(withAlpha), mask(withMask), maskBounds(maskRect) {}
  Rect filter;
  int bytesPerChannel;
  int colorModel;
  int colorChannels;
  bool alpha;
  bool mask;
  Rect maskBounds;  // empty: the filter rectangle
};

class RemotePixelsTest : public ::testing::Test {
 protected:
  static constexpr const char* kServer = "4711";

  // The order matters. The child is forked and has made its channel before the adapter is built,
  // and Connect comes last because the child then connects back to the engine side. Everything a
  // test wants from the peer has to be in the script by now, as the child works from its own copy.
  void Start(const PeerScript& script = PeerScript()) {
    ASSERT_TRUE(folder.isValid());
    peer = std::make_unique<PixelsPeer>(kServer, script, folder.filePath("peer.log").toStdString());
    ASSERT_TRUE(peer->Ready());
    RemoteLinkServices services;
    services.timings = ShortLinkTimings();
    services.clock = &clock;
    services.log = [this](const QString& line) { logLines << line; };
    services.linkLost = [this] { linkLost = true; };
    services.exitProcess = [](int) {};
    services.outputOnNewLayer = [] { return 0; };
    adapter = std::make_unique<CountingRemoteAdapter>(QString(kServer), peer->Pid(), services);
    ASSERT_TRUE(peer->Connect());
  }

  // Hands the message straight to the adapter's handler instead of sending it over the link, so
  // the image is known when this returns.
  void Announce(const AnnouncedImage& image, int32_t id = 1) {
    msgImageInfo info;
    info.SetImageId(id);
    info.SetBytesPerChannel(uint8_t(image.bytesPerChannel));
    info.SetHasMask(image.mask);
    info.SetHasSelection(image.mask);
    info.SetTitle(u"picture");
    info.SetFilterRect(WireRect::From(image.filter));
    info.SetImageBounds(WireRect::From(image.filter));
    info.SetMaskBounds(WireRect::From(image.maskBounds.IsEmpty() ? image.filter : image.maskBounds));
    info.SetColorModel(uint8_t(image.colorModel));
    info.SetColorChannels(uint8_t(image.colorChannels));
    info.SetHasAlpha(image.alpha);
    WireSlot slot(info);
    adapter->OnImageInfo(slot.Base());
  }

  // The adapter goes first, while its peer still runs. An exit code of 0 means that the peer was
  // told to stop and met no exception while serving.
  void TearDown() override {
    adapter.reset();
    if (peer) {
      EXPECT_EQ(peer->Stop(), 0);
    }
  }

  // Test prefix first: the child inherits it.
  TestLinkPrefix prefix;
  QTemporaryDir folder;
  // Declared before the adapter, which is given its address, so it is destroyed after it.
  TestClock clock;
  std::unique_ptr<PixelsPeer> peer;
  std::unique_ptr<CountingRemoteAdapter> adapter;
  QStringList logLines;
  bool linkLost = false;
};
