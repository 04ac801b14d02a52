// A scripted plug-in for the remote adapter's pixel and colour tests: a
// forked child on the link library alone (no Qt) that serves source and
// mask tiles of a generated picture, takes output blocks, converts colours
// and images and corrects pixels for display, answering as its script says.
// Every message the engine sends it is written to a log file, with a hash
// of the pixels that came with it, for the test to read afterwards.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "image/image_buffer.h"
#include "image/rect.h"
#include "ipc/link_timings.h"

class ForkedPeer;

// The generated picture and mask: one value per sample position, in the
// 16-bit range 0..32768 at 2 bytes per sample.
uint16_t PeerPictureSample(int x, int y, int channel, int bytesPerSample);
uint16_t PeerMaskSample(int x, int y, int bytesPerSample);
// The picture over rect, as the engine should hold it.
std::unique_ptr<KWImageBuffer> PeerPicture(const Rect& rect, int bytesPerSample, int channels);

// FNV-1a over bytes, the log's pixel hash.
uint64_t PeerHash(const void* bytes, size_t count, uint64_t hash = 1469598103934665603ull);
// The hash the peer logs for a block: its rows without padding, top to bottom.
uint64_t PeerBlockHash(const KWImageBuffer& block);

struct PeerScript {
  // Source tiles: from this request on (0-based) the answer is sourceStatus.
  int sourceFailFrom = -1;
  int32_t sourceStatus = 0;
  // Mask tiles: served unless the peer holds no mask or the tile is refused.
  bool hasMask = true;
  int maskRefuseAt = -1;
  int maskFailAt = -1;  // answered with status -1 at offset 4
  // Output blocks: acknowledged with outputStatus, or never.
  bool acknowledgeOutput = true;
  int32_t outputStatus = 0;
  // Image conversion: the bytes inverted in place, answered with this status.
  int32_t convertStatus = 0;
  // Source tiles filled row by row with one byte value instead of the
  // picture, and output blocks taken without their hash, so that a
  // benchmark times the link and not the peer.
  bool fastFill = false;
};

struct PeerLogEntry {
  int32_t selector = 0;
  std::vector<uint8_t> message;  // the message's own bytes
  uint64_t pixelHash = 0;        // 20: the block; 34: what was corrected; else 0
};

// Owns the forked child. Construct before the adapter (the engine opens
// the plug-in's channel on start), then Connect once the adapter exists.
class PixelsPeer {
 public:
  PixelsPeer(const std::string& server, const PeerScript& script, const std::string& logPath);
  ~PixelsPeer();
  PixelsPeer(const PixelsPeer&) = delete;
  PixelsPeer& operator=(const PixelsPeer&) = delete;

  // False when the child did not make its channel in time.
  bool Ready() const { return ready_; }
  int Pid() const;
  // The engine exists now: the child opens its channel and serves. False
  // when it did not say so in time.
  bool Connect();
  // Stops the child (bounded); its exit code, 0 when it served cleanly.
  int Stop();
  // What the child logged so far.
  std::vector<PeerLogEntry> Log() const;
  std::vector<PeerLogEntry> Log(int32_t selector) const;

 private:
  std::string logPath_;
  std::unique_ptr<ForkedPeer> child_;
  bool ready_ = false;
  bool stopped_ = false;
  int exitCode_ = -1;
};
