#include "ipc/shared_segment.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

// The creator's view is populated at once: one call costs far less than a
// fault for each page of a pixel buffer. An opener may use only part of a
// buffer, so its pages come in as it touches them.
SegmentResult MapWhole(int fd, size_t bytes, bool populate, SegmentView& view) {
  const int flags = MAP_SHARED | (populate ? MAP_POPULATE : 0);
  void* address = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, flags, fd, 0);
  if (address == MAP_FAILED) return SegmentResult::kMapFailed;
  view.address = address;
  view.bytes = bytes;
  return SegmentResult::kDone;
}

}  // namespace

SegmentResult CreateSegment(const std::string& segment, size_t bytes, SegmentView& view) {
  view = SegmentView();
  int fd = shm_open(segment.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) return errno == EEXIST ? SegmentResult::kNameTaken : SegmentResult::kRefused;
  // The umask may have taken the owner's bits; other users never get any.
  if (fchmod(fd, S_IRUSR | S_IWUSR) != 0 || ftruncate(fd, off_t(bytes)) != 0) {
    close(fd);
    shm_unlink(segment.c_str());
    return SegmentResult::kRefused;
  }
  SegmentResult result = MapWhole(fd, bytes, true, view);
  close(fd);
  if (result != SegmentResult::kDone) shm_unlink(segment.c_str());
  return result;
}

SegmentResult OpenSegment(const std::string& segment, SegmentView& view) {
  view = SegmentView();
  int fd = shm_open(segment.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0);
  if (fd < 0) return SegmentResult::kRefused;
  struct stat status {};
  if (fstat(fd, &status) != 0 || status.st_uid != geteuid() || (status.st_mode & (S_IRWXG | S_IRWXO)) != 0 ||
      !S_ISREG(status.st_mode)) {
    close(fd);
    return SegmentResult::kRefused;
  }
  if (status.st_size <= 0) {
    close(fd);
    return SegmentResult::kMapFailed;
  }
  SegmentResult result = MapWhole(fd, size_t(status.st_size), false, view);
  close(fd);
  return result;
}

void UnmapSegment(SegmentView& view) {
  if (view.address) munmap(view.address, view.bytes);
  view = SegmentView();
}

void RemoveSegmentName(const std::string& segment) { shm_unlink(segment.c_str()); }
