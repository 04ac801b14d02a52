/*
 * Examines a file in widening steps, its status, its first eight bytes and then its declared frame
 * size, and throws a translated reason at the first refusal. CheckImageFile runs the steps; the
 * JPEG and TIFF walks at the end follow the file's own structure by offset through Descriptor.
 * Those walks refuse only a zero size they have actually found and let pass whatever they cannot
 * follow. The state returned can be compared with a later ImageFileStateNow to see whether the
 * file has changed.
 */
#include "imageio/image_file_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <cerrno>
#include <algorithm>
#include <cstring>
#include <utility>

namespace {

QString Tr(const char* text) { return QCoreApplication::translate("QObject", text); }

std::function<void()>& FailureHook() {
  static std::function<void()> hook;
  return hook;
}

ImageFileState StateOf(const struct stat& s) {
  return ImageFileState{s.st_size, (long long)s.st_mtim.tv_sec * 1000000000LL + s.st_mtim.tv_nsec};
}

// Refuses what is not a regular file, from its status alone.
void CheckKind(const struct stat& s) {
  if (S_ISREG(s.st_mode)) return;
  if (S_ISDIR(s.st_mode)) throw ImageIOException(Tr("It is a folder, not an image file."));
  if (S_ISFIFO(s.st_mode)) throw ImageIOException(Tr("It is a named pipe, not an image file."));
  if (S_ISSOCK(s.st_mode)) throw ImageIOException(Tr("It is a socket, not an image file."));
  throw ImageIOException(Tr("It is a device, not an image file."));
}

[[noreturn]] void ThrowForErrno(int error) {
  // ENOTDIR means that a part of the path before the last name is not a folder, so the file cannot
  // exist either.
  if (error == ENOENT || error == ENOTDIR) throw ImageIOException(Tr("There is no such file."));
  if (error == EACCES || error == EPERM)
    throw ImageIOException(Tr("Permission denied: this user may not read the file."));
  throw ImageIOException(
      Tr("The file cannot be opened: %1.").arg(QString::fromLocal8Bit(std::strerror(error))));
}

// Owns the descriptor and closes it on every way out, exceptions included; a copy would close it
// twice. A failed open's -1 is accepted, so the caller can test fd() afterwards.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd() const { return fd_; }

  // Exactly `length` bytes at `offset`, or false.
  bool Read(off_t offset, void* to, size_t length) const {
    auto* out = static_cast<char*>(to);
    while (length > 0) {
      // pread may deliver less than asked, hence the loop, and it leaves the file position alone,
      // so reads can jump about freely.
      const ssize_t got = ::pread(fd_, out, length, offset);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return false;
      out += got;
      offset += got;
      length -= size_t(got);
    }
    return true;
  }

 private:
  int fd_;
};

const unsigned char kJpegMagic[] = {0xFF, 0xD8, 0xFF};
const unsigned char kTiffLittle[] = {'I', 'I', 42, 0};
const unsigned char kTiffBig[] = {'M', 'M', 0, 42};
const unsigned char kBigTiffLittle[] = {'I', 'I', 43, 0};
const unsigned char kBigTiffBig[] = {'M', 'M', 0, 43};
const unsigned char kPngMagic[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

struct Magic {
  const unsigned char* bytes;
  size_t length;
};

const Magic kJpegMagics[] = {{kJpegMagic, sizeof kJpegMagic}};
const Magic kTiffMagics[] = {{kTiffLittle, sizeof kTiffLittle},
                             {kTiffBig, sizeof kTiffBig},
                             {kBigTiffLittle, sizeof kBigTiffLittle},
                             {kBigTiffBig, sizeof kBigTiffBig}};

// The order matters: MatchAny keeps the largest value, so a full match beats a prefix and a prefix
// beats none.
enum class MagicMatch { kNo, kPrefix, kYes };

MagicMatch Match(const unsigned char* head, size_t have, const Magic& magic) {
  // A file shorter than the signature is compared as far as it goes: the two bytes FF D8 alone are
  // a prefix of the JPEG signature and are reported as truncation, not as a foreign format.
  const size_t compared = std::min(have, magic.length);
  if (std::memcmp(head, magic.bytes, compared) != 0) return MagicMatch::kNo;
  return compared == magic.length ? MagicMatch::kYes : MagicMatch::kPrefix;
}

template <size_t N>
MagicMatch MatchAny(const unsigned char* head, size_t have, const Magic (&magics)[N]) {
  MagicMatch best = MagicMatch::kNo;
  for (const Magic& m : magics) best = std::max(best, Match(head, have, m));
  return best;
}

uint32_t Big16(const unsigned char* p) { return uint32_t(p[0]) << 8 | p[1]; }

// Whether the first frame header declares no rows or no columns; false
// when it cannot be found (the decoder then judges the file).
bool JpegFrameIsEmpty(const Descriptor& file) {
  off_t at = 2;
  // Starts behind the two-byte start-of-image marker. The bound ends the walk through a file that
  // is nothing but fill bytes or tiny segments.
  for (int segments = 0; segments < 4096; ++segments) {
    unsigned char marker[2];
    if (!file.Read(at, marker, 2) || marker[0] != 0xFF) return false;
    if (marker[1] == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    const unsigned char m = marker[1];
    if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {  // no length field
      at += 2;
      continue;
    }
    // Scan data or the end of the image comes next, and a frame header has to stand before either.
    if (m == 0xDA || m == 0xD9) return false;
    unsigned char segment[7];
    if (!file.Read(at + 2, segment, 2)) return false;
    // C0 to CF are frame headers except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
    // coding conditioning).
    const bool frame = m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
    if (frame) {
      if (!file.Read(at + 2, segment, sizeof segment)) return false;
      // The segment holds length (2 bytes), precision (1), rows (2) and columns (2), hence offsets
      // 3 and 5.
      return Big16(segment + 3) == 0 || Big16(segment + 5) == 0;
    }
    // The length counts its own two bytes but not the marker's: a segment at 2 with length 16 is
    // followed by one at 20.
    at += 2 + off_t(Big16(segment));
  }
  return false;
}

bool TiffFrameIsEmpty(const Descriptor& file, const unsigned char* head) {
  const bool little = head[0] == 'I';
  // Version 43 is BigTIFF, with 8-byte offsets and counts and 20-byte entries instead of 12.
  const bool big = (little ? head[2] : head[3]) == 43;
  auto number = [little](const unsigned char* p, int bytes) {
    uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) {
      const int shift = 8 * (little ? i : bytes - 1 - i);
      v |= uint64_t(p[i]) << shift;
    }
    return v;
  };
  unsigned char buffer[20];
  const int offsetBytes = big ? 8 : 4;
  if (!file.Read(big ? 8 : 4, buffer, offsetBytes)) return false;
  const uint64_t directory = number(buffer, offsetBytes);
  const int countBytes = big ? 8 : 2;
  // Half the range leaves room for adding the entry offsets below without overflowing off_t.
  if (directory == 0 || directory > uint64_t(INT64_MAX / 2) ||
      !file.Read(off_t(directory), buffer, countBytes))
    return false;
  const uint64_t count = std::min<uint64_t>(number(buffer, countBytes), 4096);
  const int entryBytes = big ? 20 : 12;
  for (uint64_t i = 0; i < count; ++i) {
    const off_t entry = off_t(directory + countBytes + i * entryBytes);
    if (!file.Read(entry, buffer, entryBytes)) return false;
    const uint64_t tag = number(buffer, 2);
    if (tag != 256 && tag != 257) continue;
    const uint64_t type = number(buffer + 2, 2);
    const unsigned char* value = buffer + (big ? 12 : 8);
    // Types 3, 4 and 16 are 16-, 32- and 64-bit integers; another type counts as 1, not empty. A
    // short sits in the first bytes of its field, so reading four in a big-endian file would turn
    // 100 into 6553600.
    const uint64_t v = type == 3 ? number(value, 2) : type == 4 ? number(value, 4)
                       : type == 16 ? number(value, 8) : 1;
    if (v == 0) return true;
  }
  return false;
}

}  // namespace

bool ImageFileStateNow(const QByteArray& path, ImageFileState* state) {
  struct stat s {};
  if (::stat(path.constData(), &s) != 0) return false;
  *state = StateOf(s);
  return true;
}

ImageFileState CheckImageFile(const QByteArray& path, ImageFileFormat format) {
  struct stat s {};
  if (::stat(path.constData(), &s) != 0) ThrowForErrno(errno);
  CheckKind(s);
  // Non-blocking all the same: the path may have been replaced by a pipe
  // since the look above.
  Descriptor file(::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (file.fd() < 0) ThrowForErrno(errno);
  // Looks at the opened file itself, not at the path again, so the kind and size checked belong to
  // the bytes read below.
  if (::fstat(file.fd(), &s) != 0) ThrowForErrno(errno);
  CheckKind(s);
  if (s.st_size == 0) throw ImageIOException(Tr("The file is empty."));

  unsigned char head[8] = {};
  const size_t have = size_t(std::min<off_t>(s.st_size, off_t(sizeof head)));
  if (!file.Read(0, head, have)) ThrowForErrno(errno ? errno : EIO);
  const bool jpeg = format == ImageFileFormat::Jpeg;
  const MagicMatch match =
      jpeg ? MatchAny(head, have, kJpegMagics) : MatchAny(head, have, kTiffMagics);
  if (match == MagicMatch::kPrefix)
    throw ImageIOException(
        Tr("The file is truncated or damaged: its image header cannot be read."));
  if (match == MagicMatch::kNo) {
    if (Match(head, have, {kPngMagic, sizeof kPngMagic}) == MagicMatch::kYes)
      throw ImageIOException(Tr("It is a PNG file, not a JPEG or TIFF file."));
    if (!jpeg && MatchAny(head, have, kJpegMagics) == MagicMatch::kYes)
      throw ImageIOException(Tr("It is a JPEG file, not a TIFF file."));
    if (jpeg && MatchAny(head, have, kTiffMagics) == MagicMatch::kYes)
      throw ImageIOException(Tr("It is a TIFF file, not a JPEG file."));
    throw ImageIOException(Tr("It is not a JPEG or TIFF file."));
  }
  if (jpeg ? JpegFrameIsEmpty(file) : TiffFrameIsEmpty(file, head))
    throw ImageIOException(Tr("The image has no pixels: its width or height is 0."));
  // This status was taken before the header was read, so a write during the checks shows up as a
  // difference later.
  return StateOf(s);
}

void SetOpenFailureHookForTesting(std::function<void()> hook) { FailureHook() = std::move(hook); }

void ReachOpenFailure() {
  if (FailureHook()) FailureHook()();
}
