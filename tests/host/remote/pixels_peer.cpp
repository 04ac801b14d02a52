/*
 * Plays the plug-in's end of the link in a forked child and lets the test see what arrived there.
 * The parent's handle and the child's server talk in single letters: the child reports 'r' when
 * its channel exists, waits for 'g', connects to the engine, reports 'c' and serves until it hears
 * 'q'. Requests are answered as the script says, with pixels passing through buffers named in the
 * messages. Each message is written to a log file, which the parent reads back, since the two
 * processes share no ordinary memory after the fork.
 */
#include "pixels_peer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <vector>

#include "ipc/memory_buffer.h"
#include "ipc/wire/messages.h"
#include "support/ipc/forked_peer.h"
#include "support/ipc/plugin_side_endpoint.h"

// The running hash goes in and comes out, so calls can be chained over several pieces. A count of
// zero returns it unchanged and does not touch the pointer.
uint64_t PeerHash(const void* bytes, size_t count, uint64_t hash) {
  const auto* b = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < count; ++i) hash = (hash ^ b[i]) * 1099511628211ull;
  return hash;
}

namespace {

// Eight bytes a step, so hashing a block costs the peer little next to the
// engine's render; the tail goes byte by byte.
uint64_t PeerRowHash(const unsigned char* bytes, size_t count, uint64_t hash) {
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    hash = (hash ^ word) * 1099511628211ull;
    // Multiplying carries changes only towards the high bits; this folds them back down so that
    // they also affect the low ones.
    hash ^= hash >> 29;
  }
  // Up to seven bytes are left: a row of 20 bytes takes two words and then four single bytes.
  return PeerHash(bytes + i, count - i, hash);
}

}  // namespace

// Covers the pixels of each row but not the padding behind them, so equal pixels give equal hashes
// whatever the stride.
uint64_t PeerBlockHash(const KWImageBuffer& block) {
  uint64_t hash = PeerHash(nullptr, 0);
  const size_t row = size_t(block.rect.Width()) * size_t(block.pixelBytes);
  for (int y = block.rect.top; y < block.rect.bottom; ++y)
    hash = PeerRowHash(block.ByteAddress(block.rect.left, y), row, hash);
  return hash;
}

namespace {

// The child's whole life: make the plug-in's channel, wait for the engine,
// serve until told to stop.
class PeerServer {
 public:
  PeerServer(ForkedPeer& self, const std::string& server, const PeerScript& script, const std::string& logPath)
      : self_(self), server_(server), script_(script), endpoint_(server, ShortLinkTimings()), tiles_(server) {
    // Opening for writing empties the file, so a new peer on the same path starts with no entries.
    log_ = std::fopen(logPath.c_str(), "wb");
  }
  ~PeerServer() {
    if (log_) std::fclose(log_);
  }

  // The result becomes the child's exit code: 0 after being told to stop, 2 if the go-ahead did
  // not come in time, 3 after an exception and 4 without a log file.
  int Run() {
    if (!log_) return 4;
    self_.Tell('r');
    if (!self_.Hear('g', 20000)) return 2;
    // The engine is the process that forked this one, hence the parent's id.
    endpoint_.ConnectEngine(int(getppid()));
    // Handlers are in place before 'c' is told, so the test cannot send a request that has no one
    // to take it.
    Register();
    self_.Tell('c');
    for (;;) {
      try {
        // The word to stop is looked for only when the engine is quiet.
        if (!endpoint_.ProcessIncoming(5) && self_.Hear('q', 1)) return 0;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "pixels peer: %s\n", e.what());
        return 3;
      }
    }
  }

 private:
  // One entry is selector, size, message bytes and hash, in that order; PixelsPeer::Log reads the
  // same layout, so the two must change together.
  void Record(const msgBase* m, uint64_t hash = 0) {
    const int32_t selector = m->Selector();
    const uint32_t size = uint32_t(MessageSize(selector));
    std::fwrite(&selector, sizeof selector, 1, log_);
    std::fwrite(&size, sizeof size, 1, log_);
    std::fwrite(m->head, 1, size, log_);
    std::fwrite(&hash, sizeof hash, 1, log_);
    // The parent reads the file while this process is still running, so an entry must not stay in
    // the buffer.
    std::fflush(log_);
  }

  // The engine's buffer by the name in a message; empty when it cannot be opened.
  std::unique_ptr<IPCMemoryBuffer> OpenBuffer(const std::string& name) {
    auto buffer = std::make_unique<IPCMemoryBuffer>(server_, true);
    try {
      buffer->Open(name);
    } catch (const std::exception&) {
      return nullptr;
    }
    return buffer;
  }

  void Register() {
    endpoint_.RegisterHandler(kMsgReadScaledInputPixels, [this](msgBase* m) { ServeSource(m); });
    endpoint_.RegisterHandler(kMsgReadScaledMaskPixels, [this](msgBase* m) { ServeMask(m); });
    endpoint_.RegisterHandler(kMsgWriteOutputPixels, [this](msgBase* m) { TakeOutput(m); });
    endpoint_.RegisterHandler(kMsgConvertColor, [this](msgBase* m) { ConvertColor(m); });
    endpoint_.RegisterHandler(kMsgConvertByteImageColorSpace, [this](msgBase* m) { ConvertImage(m); });
    endpoint_.RegisterHandler(kMsgColorCorrect, [this](msgBase* m) { Correct(m); });
    // These are only noted down; the peer sends nothing back for them.
    for (int selector : {kMsgOK, kMsgCancel, kMsgFinishedRendering, kMsgProgress, kMsgPickColor})
      endpoint_.RegisterHandler(selector, [this](msgBase* m) { Record(m); });
  }

  void ServeSource(msgBase* m) {
    Record(m);
    // Counts from zero over the peer's whole life, not per image. With sourceFailFrom = 2 two
    // requests are served and all later ones fail; a negative value turns failing off.
    const int index = sourceRequests_++;
    msgReadScaledInputPixelsResponse reply;
    if (script_.sourceFailFrom >= 0 && index >= script_.sourceFailFrom)
      reply.SetStatus(script_.sourceStatus);
    else
      reply.SetStatus(tiles_.ServeSource(m->As<msgReadScaledInputPixels>(), script_.fastFill));
    endpoint_.SendResponse(reply);
  }

  void ServeMask(msgBase* m) {
    Record(m);
    const int index = maskRequests_++;
    msgReadScaledMaskPixelsResponse reply;
    // Unlike the source, the mask fails at one chosen request. A failure carries a bad status,
    // whereas a refusal leaves the reply as it was constructed.
    if (index == script_.maskFailAt) {
      reply.SetStatus(-1);
      reply.SetServed(true);
    } else if (script_.hasMask && index != script_.maskRefuseAt) {
      reply.SetServed(tiles_.ServeMask(m->As<msgReadScaledMaskPixels>()));
    }
    endpoint_.SendResponse(reply);
  }

  void TakeOutput(msgBase* m) {
    const auto q = m->As<msgWriteOutputPixels>();
    // Stays 0 when the pixels were not looked at: no buffer, an empty rectangle, fast fill or a
    // buffer too small for the block.
    uint64_t hash = 0;
    const Rect r = q.BlockRect().To<Rect>();
    auto buffer = OpenBuffer(q.BufferName());
    if (buffer && !r.IsEmpty() && !script_.fastFill) {
      const int pixelBytes = q.BytesPerSample() * q.Channels();
      // The last row needs no padding. Three rows of 18 pixel bytes at a stride of 20 need 2 x 20
      // + 18 = 58 bytes.
      const size_t need = size_t(r.Height() - 1) * size_t(q.RowBytes()) + size_t(r.Width() * pixelBytes);
      if (size_t(buffer->Size()) >= need) {
        const KWImageBuffer view =
            KWImageBuffer::Wrap(buffer->Data(), r, q.BytesPerSample(), q.Channels(), q.RowBytes());
        hash = PeerBlockHash(view);
      }
    }
    // Logged before the acknowledgement goes out, so a test that has seen the answer also finds
    // the entry.
    Record(m, hash);
    if (!script_.acknowledgeOutput) return;
    msgOutputWritten answer;
    answer.SetStatus(script_.outputStatus);
    // Sent as a message of its own, not through SendResponse as the replies to requests are.
    endpoint_.sendMessage(answer);
  }

  // Every component one up, so an answer is told from its question.
  void ConvertColor(msgBase* m) {
    Record(m);
    auto q = m->As<msgConvertColor>();
    WireComponents c = q.Components();
    for (int16_t& v : c) v = int16_t(v + 1);
    msgConvertColor reply;
    reply.SetComponents(c);
    reply.SetTargetSpace(q.TargetSpace());
    endpoint_.SendResponse(reply);
  }

  void ConvertImage(msgBase* m) {
    Record(m);
    const auto q = m->As<msgConvertByteImageColorSpace>();
    auto buffer = OpenBuffer(q.BufferName());
    msgConverByteImageColorSpaceResponse reply;
    reply.SetStatus(buffer ? script_.convertStatus : -1);
    if (buffer && script_.convertStatus == 0) {
      // The target's layout, each of its samples the inverted source sample.
      const Rect r = q.ImageRect().To<Rect>();
      const int from = q.Channels();
      const int to = q.TargetColorChannels();
      // Target rows are padded to four bytes: 5 pixels of 3 channels take 15 bytes and get 16.
      const size_t toRow = (size_t(r.Width()) * size_t(to) + 3) / 4 * 4;
      auto* payload = static_cast<unsigned char*>(buffer->Data());
      // Source and target share one buffer with different layouts, so the source is copied first;
      // otherwise early writes would spoil samples still to be read.
      const std::vector<unsigned char> source(payload, payload + buffer->Size());
      // When the target has more channels than the source, the last source channel is repeated, so
      // gray fills all three of RGB.
      for (int y = 0; y < r.Height(); ++y)
        for (int x = 0; x < r.Width(); ++x)
          for (int c = 0; c < to; ++c)
            payload[size_t(y) * toRow + size_t(x * to + c)] = static_cast<unsigned char>(
                255 - source[size_t(y) * size_t(q.RowBytes()) + size_t(x * from + std::min(c, from - 1))]);
    }
    endpoint_.SendResponse(reply);
  }

  // In place: every byte inverted. Otherwise 4 bytes per pixel, the first
  // three samples inverted and 255.
  void Correct(msgBase* m) {
    const auto q = m->As<msgColorCorrect>();
    const Rect r = q.CorrectRect().To<Rect>();
    const Rect local(0, 0, r.Width(), r.Height());
    auto out = OpenBuffer(q.OutBufferName());
    uint64_t hash = 0;
    if (out) {
      const KWImageBuffer view = KWImageBuffer::Wrap(out->Data(), local, q.BytesPerSample(), q.Channels(), q.RowBytes());
      // Taken before any byte is changed, so the log describes what the engine sent and not the
      // corrected result.
      hash = PeerBlockHash(view);
      if (q.InPlace()) {
        auto* payload = static_cast<unsigned char*>(out->Data());
        // Runs over the whole buffer, padding included, not just the rectangle.
        for (int i = 0; i < out->Size(); ++i) payload[i] = static_cast<unsigned char>(255 - payload[i]);
      } else if (auto in = OpenBuffer(q.InBufferName())) {
        // Here the buffer named as "in" receives the result, while the samples are read from the
        // "out" buffer through the view.
        auto* argb = static_cast<unsigned char*>(in->Data());
        for (int y = 0; y < local.bottom; ++y)
          for (int x = 0; x < local.right; ++x) {
            const unsigned char* p = view.ByteAddress(x, y);
            // The result has no row padding: each row is width x 4 bytes.
            unsigned char* o = argb + (size_t(y) * size_t(local.right) + size_t(x)) * 4;
            for (int c = 0; c < 3; ++c) o[c] = static_cast<unsigned char>(255 - p[std::min(c, q.Channels() - 1)]);
            o[3] = 255;
          }
      }
    }
    Record(m, hash);
    msgColorCorrectResponse reply;
    endpoint_.SendResponse(reply);
  }

  ForkedPeer& self_;
  std::string server_;
  PeerScript script_;
  PluginSideEndpoint endpoint_;
  std::FILE* log_ = nullptr;
  PictureTileServer tiles_;
  int sourceRequests_ = 0;
  int maskRequests_ = 0;
};

}  // namespace

PixelsPeer::PixelsPeer(const std::string& server, const PeerScript& script, const std::string& logPath)
    : logPath_(logPath) {
  // The lambda captures copies, so it does not depend on the constructor's arguments staying
  // alive.
  child_ = std::make_unique<ForkedPeer>([server, script, logPath](ForkedPeer& self) {
    PeerServer peer(self, server, script, logPath);
    return peer.Run();
  });
  // A child that cannot open its log ends without sending 'r', and then Ready reports false.
  ready_ = child_->WaitFor('r', 10000);
}

PixelsPeer::~PixelsPeer() { Stop(); }

int PixelsPeer::Pid() const { return int(child_->Pid()); }

bool PixelsPeer::Connect() {
  // Call this once the engine's side exists, because the child connects to it on hearing the
  // letter.
  child_->Say('g');
  return child_->WaitFor('c', 10000);
}

int PixelsPeer::Stop() {
  // TearDown and the destructor both get here; the second call returns the stored code instead of
  // reaping the child again.
  if (stopped_) return exitCode_;
  stopped_ = true;
  child_->Say('q');
  exitCode_ = child_->Reap(10000);
  return exitCode_;
}

// Returns the entries in the order of arrival. Reading ends at the first incomplete entry, so a
// call made while the peer is writing gives the whole entries up to then, and a missing file gives
// none.
std::vector<PeerLogEntry> PixelsPeer::Log() const {
  std::vector<PeerLogEntry> entries;
  std::FILE* file = std::fopen(logPath_.c_str(), "rb");
  if (!file) return entries;
  for (;;) {
    PeerLogEntry entry;
    uint32_t size = 0;
    if (std::fread(&entry.selector, sizeof entry.selector, 1, file) != 1) break;
    // A size beyond one slot cannot be a real message. Stopping here also lets tests copy an entry
    // into a WireSlot without overrunning it.
    if (std::fread(&size, sizeof size, 1, file) != 1 || size > kWireSlotBytes) break;
    entry.message.resize(size);
    if (size > 0 && std::fread(entry.message.data(), 1, size, file) != size) break;
    if (std::fread(&entry.pixelHash, sizeof entry.pixelHash, 1, file) != 1) break;
    entries.push_back(std::move(entry));
  }
  std::fclose(file);
  return entries;
}

std::vector<PeerLogEntry> PixelsPeer::Log(int32_t selector) const {
  std::vector<PeerLogEntry> all = Log();
  // Filtering keeps the order, so a test can compare the n-th request of a kind with the n-th
  // expected tile.
  all.erase(std::remove_if(all.begin(), all.end(), [selector](const PeerLogEntry& e) { return e.selector != selector; }),
            all.end());
  return all;
}
