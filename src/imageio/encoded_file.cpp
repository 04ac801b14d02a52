/*
 * Grows one memory mapping in whole 2 MiB steps while Write places bytes at any offset. size_ is
 * the furthest end written and capacity_ the length mapped; the object owns the mapping, and a
 * move leaves the other object empty.
 */
#include "imageio/encoded_file.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

constexpr size_t kHugePage = size_t(2) << 20;

size_t RoundedUp(size_t bytes) { return (bytes + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

EncodedFile::~EncodedFile() {
  if (data_) ::munmap(data_, capacity_);
}

EncodedFile::EncodedFile(EncodedFile&& other) noexcept { *this = std::move(other); }

EncodedFile& EncodedFile::operator=(EncodedFile&& other) noexcept {
  if (this == &other) return *this;
  if (data_) ::munmap(data_, capacity_);
  data_ = std::exchange(other.data_, nullptr);
  size_ = std::exchange(other.size_, 0);
  capacity_ = std::exchange(other.capacity_, 0);
  return *this;
}

bool EncodedFile::Reserve(size_t bytes) {
  if (bytes <= capacity_) return true;
  // Rounding up adds almost a whole huge page, which would wrap around for sizes this close to
  // SIZE_MAX.
  if (bytes > SIZE_MAX - kHugePage) return false;
  const size_t capacity = RoundedUp(bytes);
  // Anonymous pages come zeroed, which a gap left by a seek relies on.
  void* p = data_ ? ::mremap(data_, capacity_, capacity, MREMAP_MAYMOVE)
                  : ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                           -1, 0);
  // A failed mremap leaves the old mapping in place, so the bytes written so far stay valid.
  if (p == MAP_FAILED) return false;
  // Only advice: without huge pages the file is the same, only slower.
  ::madvise(p, capacity, MADV_HUGEPAGE);
  data_ = static_cast<unsigned char*>(p);
  capacity_ = capacity;
  return true;
}

bool EncodedFile::Write(size_t offset, const void* data, size_t size) {
  if (offset > SIZE_MAX - size) return false;
  const size_t end = offset + size;
  // Growing by at least half keeps remaps rare over many small appends: one byte past 4 MiB
  // reserves 6 MiB.
  if (end > capacity_ && !Reserve(std::max(end, capacity_ + capacity_ / 2))) return false;
  if (size > 0) std::memcpy(data_ + offset, data, size);
  size_ = std::max(size_, end);
  return true;
}
