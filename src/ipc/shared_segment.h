// Exclusive creation and checked opening of one shared-memory segment; the
// library's only road to shm_open. Internal to src/ipc.
#pragma once

#include <cstddef>
#include <string>

struct SegmentView {
  void* address = nullptr;
  size_t bytes = 0;
};

enum class SegmentResult { kDone, kNameTaken, kRefused, kMapFailed };

// Creates `segment` (a full shm name) with O_CREAT|O_EXCL, makes it 0600
// whatever the umask, sizes it to `bytes` (zero-filled) and maps it whole.
SegmentResult CreateSegment(const std::string& segment, size_t bytes, SegmentView& view);

// Opens an existing segment made by this user with no group or other access
// (else kRefused) and maps it whole; the size comes from the segment itself.
SegmentResult OpenSegment(const std::string& segment, SegmentView& view);

void UnmapSegment(SegmentView& view);
void RemoveSegmentName(const std::string& segment);
