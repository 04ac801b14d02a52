/*
 * Creates or opens a shared segment that starts with a four-byte size, and hands out the payload
 * behind it. createMode_ picks Create or OpenExisting, permits Grow and makes Close remove the
 * name. A null view_ means nothing is mapped, which is what Data, Size and Close test. The size
 * word is written at creation and read at opening; after that Size answers from this side's own
 * copy.
 */
#include "ipc/memory_buffer.h"

#include <cstring>
#include <limits>
#include <utility>

#include "ipc/ipc_error.h"
#include "ipc/shared_segment.h"

namespace {

// A unique buffer skips names still held by an earlier run; this bounds the search.
constexpr int kMaxCounterSkips = 1000;
constexpr int kSizeWordBytes = 4;

}  // namespace

IPCMemoryBuffer::IPCMemoryBuffer(const std::string& server, std::string baseName, std::string suffix, int size,
                                 bool unique)
    : server_(server),
      unique_(unique),
      baseName_(std::move(baseName)),
      size_(size),
      createMode_(true),
      suffix_(std::move(suffix)) {
  CreateOrOpen();
}

IPCMemoryBuffer::IPCMemoryBuffer(const std::string& server, bool unique) : server_(server), unique_(unique) {}

IPCMemoryBuffer::~IPCMemoryBuffer() { Close(); }

void IPCMemoryBuffer::CreateOrOpen() {
  if (createMode_) {
    Create();
  } else {
    OpenExisting();
  }
}

// Tries names until one is free. Only a unique buffer goes on after a taken name; other failures
// end the search, with a separate text when the mapping failed.
void IPCMemoryBuffer::Create() {
  if (size_ < 0 || size_t(size_) > std::numeric_limits<size_t>::max() - kSizeWordBytes ||
      !IsValidServerName(server_)) {
    throw InterProcessException(ipc_text::kCannotCreateMapping);
  }
  for (int attempt = 0; attempt <= kMaxCounterSkips; ++attempt) {
    std::string name = baseName_ + suffix_;
    // The counter is kept between calls, so a later Grow gets a new name. Base "OutData" with
    // suffix "1742" gives "OutData17420" first and "OutData17421" next.
    if (unique_) name += std::to_string(counter_++);
    if (!IsValidWireName(name)) break;
    SegmentView view;
    SegmentResult result = CreateSegment(SegmentName(server_, name), size_t(size_) + kSizeWordBytes, view);
    if (result == SegmentResult::kNameTaken && unique_) continue;
    if (result == SegmentResult::kMapFailed) throw InterProcessException(ipc_text::kCannotMapView);
    if (result != SegmentResult::kDone) break;
    // Set only once the segment exists, because Close derives the name it removes from fullName_.
    fullName_ = name;
    view_ = view.address;
    mappedBytes_ = view.bytes;
    int32_t sizeWord = size_;
    std::memcpy(view_, &sizeWord, sizeof sizeWord);
    return;
  }
  throw InterProcessException(ipc_text::kCannotCreateMapping);
}

void IPCMemoryBuffer::OpenExisting() {
  if (!IsValidServerName(server_) || !IsValidWireName(fullName_)) {
    throw InterProcessException(ipc_text::kCannotCreateMapping);
  }
  SegmentView view;
  SegmentResult result = OpenSegment(SegmentName(server_, fullName_), view);
  if (result == SegmentResult::kRefused) throw InterProcessException(ipc_text::kCannotCreateMapping);
  if (result != SegmentResult::kDone) throw InterProcessException(ipc_text::kCannotMapView);
  int32_t sizeWord = -1;
  // A segment too short for the size word leaves -1 here. The next test then stops at its first
  // half, before the unsigned subtraction could wrap around.
  if (view.bytes >= size_t(kSizeWordBytes)) std::memcpy(&sizeWord, view.address, sizeof sizeWord);
  // The peer's size word must describe memory that is really there.
  if (sizeWord < 0 || size_t(sizeWord) > view.bytes - kSizeWordBytes) {
    // view_ is not set yet, so Close would not release this mapping; it has to be undone here
    // before the throw.
    UnmapSegment(view);
    throw InterProcessException(ipc_text::kCannotMapView);
  }
  view_ = view.address;
  mappedBytes_ = view.bytes;
  size_ = sizeWord;
}

// Does nothing in create mode. The previous mapping is given up before the new name is tried, so
// after a failed open nothing is mapped.
void IPCMemoryBuffer::Open(const std::string& fullName) {
  if (createMode_) return;
  Close();
  fullName_ = fullName;
  size_ = 0;
  CreateOrOpen();
}

void* IPCMemoryBuffer::Data() const { return view_ ? static_cast<char*>(view_) + kSizeWordBytes : nullptr; }

int IPCMemoryBuffer::Size() const { return view_ ? size_ : 0; }

// Replaces the segment instead of extending it: the payload is not carried over, earlier Data
// pointers become invalid, and the peer must be told the new FullName of a unique buffer. With
// size 100, Grow(100) returns false and keeps the segment; Grow(101) replaces it.
bool IPCMemoryBuffer::Grow(int newSize) {
  if (!createMode_ || newSize <= size_) return false;
  Close();
  size_ = newSize;
  CreateOrOpen();
  return true;
}

// May be called repeatedly, since the null view_ ends later calls early. The name is removed only
// by the side that has createMode_ set at this moment.
void IPCMemoryBuffer::Close() {
  if (!view_) return;
  SegmentView view{view_, mappedBytes_};
  UnmapSegment(view);
  view_ = nullptr;
  mappedBytes_ = 0;
  if (createMode_) RemoveSegmentName(SegmentName(server_, fullName_));
}

void IPCMemoryBuffer::SetOwner(bool owner) { createMode_ = owner; }
