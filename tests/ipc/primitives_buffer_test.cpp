// Named shared buffers: names and counters, growth, the size word, and who
// may open what.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ipc/ipc_error.h"
#include "ipc/ipc_names.h"
#include "ipc/memory_buffer.h"
#include "ipc/message_queue.h"
#include "ipc/mutex.h"
#include "ipc/named_condition.h"
#include "support/ipc/forked_peer.h"

namespace {

constexpr const char* kServer = "42";
constexpr int kPeerBoundMs = 10000;

// Runs the body and returns the text of what it threw. A body that throws nothing yields "no
// failure", which matches none of the expected texts, so the comparison fails with a readable
// message.
std::string ErrorText(const std::function<void()>& body) {
  try {
    body();
  } catch (const std::exception& failure) {
    return failure.what();
  }
  return "no failure";
}

// A segment made behind the library's back, as another program would.
void MakeRawSegment(const std::string& wire, mode_t mode, int32_t sizeWord, size_t bytes) {
  const int fd = shm_open(SegmentName(kServer, wire).c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  // shm_open's mode is cut down by the umask, so the exact mode is set afterwards; the 0640 case
  // depends on its group bit really being there.
  ASSERT_EQ(fchmod(fd, mode), 0);
  ASSERT_EQ(ftruncate(fd, off_t(bytes)), 0);
  // A segment under four bytes has no room for the size word and keeps its zero bytes, as "Tiny"
  // does with two.
  if (bytes >= sizeof sizeWord) {
    ASSERT_EQ(pwrite(fd, &sizeWord, sizeof sizeWord, 0), ssize_t(sizeof sizeWord));
  }
  close(fd);
}

// The full name is the name, the id and a counter: "CCOutBuffer", "42" and 0 give
// "CCOutBuffer420". Growing makes a new segment under the next counter, so a peer has to open the
// new name to see the larger buffer.
TEST(IPCMemoryBufferTest, AUniqueBufferCountsUpAsItGrows) {
  TestLinkPrefix prefix;
  IPCMemoryBuffer buffer(kServer, "CCOutBuffer", "42", 1000, true);
  EXPECT_EQ(buffer.FullName(), "CCOutBuffer420");
  EXPECT_EQ(buffer.Size(), 1000);

  // 999 and 1000 fit the present 1000 bytes, so Grow returns false and keeps the name; 5000 does
  // not fit and moves the counter to 1.
  const struct {
    int newSize;
    bool grows;
    const char* name;
  } steps[] = {{999, false, "CCOutBuffer420"}, {1000, false, "CCOutBuffer420"}, {5000, true, "CCOutBuffer421"}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.newSize);
    EXPECT_EQ(buffer.Grow(step.newSize), step.grows);
    EXPECT_EQ(buffer.FullName(), step.name);
  }
  EXPECT_EQ(buffer.Size(), 5000);
  ASSERT_NE(buffer.Data(), nullptr);
  // Writing the last byte shows that the mapping really covers 5000 bytes and not just the size
  // word's claim.
  static_cast<char*>(buffer.Data())[4999] = 1;
  // Growing removed the old name: only the new one is left.
  EXPECT_EQ(prefix.Segments(), std::vector<std::string>{LinkStem(kServer).substr(0) + "CCOutBuffer421"});

  // This constructor attaches to nothing until Open. A buffer that was opened rather than created
  // refuses to grow and keeps its name and size.
  IPCMemoryBuffer opened(kServer, true);
  EXPECT_EQ(opened.Data(), nullptr);
  EXPECT_EQ(opened.Size(), 0);
  opened.Open("CCOutBuffer421");
  EXPECT_EQ(opened.Size(), 5000);
  EXPECT_FALSE(opened.Grow(10000));
  EXPECT_EQ(opened.FullName(), "CCOutBuffer421");
}

TEST(IPCMemoryBufferTest, MappingsOutliveTheCreatorsCloseAndATakenNameMovesToTheNextCounter) {
  TestLinkPrefix prefix;
  auto created = std::make_unique<IPCMemoryBuffer>(kServer, "In", "42", 16, true);
  std::strcpy(static_cast<char*>(created->Data()), "pixels");
  // The reader says 'o' once it has mapped the buffer and reads the contents only after 'c', which
  // is sent when the creator and the name are both gone. Exit code 2 means 'c' never came, 3 that
  // the contents were lost.
  ForkedPeer reader([&](ForkedPeer& self) {
    IPCMemoryBuffer opened(kServer, true);
    opened.Open("In420");
    self.Tell('o');
    if (!self.Hear('c', kPeerBoundMs)) return 2;
    return std::strcmp(static_cast<char*>(opened.Data()), "pixels") == 0 ? 0 : 3;
  });
  ASSERT_TRUE(reader.WaitFor('o', kPeerBoundMs));
  created.reset();
  EXPECT_TRUE(prefix.Segments().empty());
  reader.Say('c');
  EXPECT_EQ(reader.Reap(kPeerBoundMs), 0);

  // A name some earlier run left behind is skipped, never attached to.
  MakeRawSegment("In420", 0600, 16, 20);
  IPCMemoryBuffer next(kServer, "In", "42", 16, true);
  EXPECT_EQ(next.FullName(), "In421");
}

TEST(IPCMemoryBufferTest, FailuresCarryTheLibrarysTexts) {
  TestLinkPrefix prefix;
  // With the last argument false there is no counter to advance, so creating this name a second
  // time is an error. The object must stay alive until the table has run.
  IPCMemoryBuffer taken(kServer, "imagecnvcolor", "", 8, false);
  // Each raw segment is wrong in one respect. Here the word claims 4096 bytes in a segment of 64;
  // "GroupReadable" has a size that fits, so its mode alone gets it refused.
  MakeRawSegment("Oversized", 0600, 4096, 64);
  MakeRawSegment("NegativeSize", 0600, -1, 64);
  MakeRawSegment("GroupReadable", 0640, 8, 64);
  MakeRawSegment("Tiny", 0600, 0, 2);
  // A condition's segment is 12 bytes long, so these 8 cannot be one.
  MakeRawSegment("NotACondition_sentCond", 0600, 4, 8);

  // Returns a body to run later, so that the exception is thrown inside ErrorText and not while
  // the table is being built.
  const auto openBuffer = [](const char* name) {
    return [name] {
      IPCMemoryBuffer buffer(kServer, false);
      buffer.Open(name);
    };
  };
  // Two texts separate the buffer failures: a bad name, a missing or taken segment or a wrong mode
  // fails at "create file mapping", while a size word that does not fit fails at "map view of
  // file".
  const struct {
    const char* name;
    std::function<void()> body;
    const char* text;
  } cases[] = {
      {"open a missing buffer", openBuffer("OutData420"), "IPC cannot create file mapping"},
      {"size word beyond the segment", openBuffer("Oversized"), "IPC cannot map view of file"},
      {"negative size word", openBuffer("NegativeSize"), "IPC cannot map view of file"},
      {"segment shorter than its size word", openBuffer("Tiny"), "IPC cannot map view of file"},
      {"group may read it", openBuffer("GroupReadable"), "IPC cannot create file mapping"},
      {"a name with a slash", openBuffer("a/b"), "IPC cannot create file mapping"},
      {"create a taken name", [] { IPCMemoryBuffer again(kServer, "imagecnvcolor", "", 8, false); },
       "IPC cannot create file mapping"},
      {"a server name that is not one", [] { IPCMemoryBuffer bad("../x", "OutData", "", 8, true); },
       "IPC cannot create file mapping"},
      {"a condition of the wrong size",
       [] { NamedCondition condition(kServer, "NotACondition_sentCond", IpcMode::kOpen); },
       "Error opening event in NamedCondition"},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorText(c.body), c.text) << c.name;

  const InterProcessException thrown("IPC cannot map view of file");
  const std::exception& asStd = thrown;
  EXPECT_STREQ(asStd.what(), "IPC cannot map view of file");
}

TEST(IPCMemoryBufferTest, EverySegmentIsForItsOwnerOnlyWhateverTheUmask) {
  TestLinkPrefix prefix;
  // This umask strips every permission bit from a newly created file, so the 0600 checked below
  // cannot come from the creation mode alone. It applies to the whole process and is put back
  // after the block.
  const mode_t previous = umask(0777);
  {
    MessageQueue queue(kServer, "kwipcreq429876", kLinkSlotCount, kLinkSlotSize);
    IPCMemoryBuffer buffer(kServer, "OutData", kServer, 64, true);
    const std::vector<std::string> segments = prefix.Segments();
    // The queue accounts for four: the ring, its "_mutex", "_sentCond" and "_receivedCond". The
    // buffer is the fifth.
    EXPECT_EQ(segments.size(), 5u);
    for (const std::string& name : segments) {
      struct stat status {};
      ASSERT_EQ(stat(("/dev/shm/" + name).c_str(), &status), 0) << name;
      EXPECT_EQ(status.st_mode & 0777, 0600u) << name;
      EXPECT_EQ(status.st_uid, geteuid()) << name;
    }
    const struct {
      const char* wire;
      off_t bytes;
    } sizes[] = {{"kwipcreq429876", 7736}, {"kwipcreq429876_sentCond", 12}, {"OutData420", 68}};
    // The ring takes a 4-byte size word, 12 bytes of header, 10 flags of 4 bytes and 10 slots of
    // 768: 4 + 12 + 40 + 7680 = 7736. The buffer is 4 + 64 = 68.
    for (const auto& size : sizes) {
      struct stat status {};
      ASSERT_EQ(stat(("/dev/shm/" + LinkStem(kServer) + size.wire).c_str(), &status), 0) << size.wire;
      EXPECT_EQ(status.st_size, size.bytes) << size.wire;
    }
  }
  umask(previous);
  EXPECT_TRUE(prefix.Segments().empty());
}

// Another user's object under our link's name is never opened, locked or
// written: creation moves on or fails, opening fails.
TEST(IPCMemoryBufferTest, ASegmentPreparedByAnotherUserIsNeverOpened) {
  if (!RunningAsRoot()) GTEST_SKIP() << "making another user's segment needs root";
  TestLinkPrefix prefix;
  const std::string wires[] = {"OutData420", "kwipcreq429876", "kwipcreq429876_mutex"};
  std::vector<std::string> segments;  // named with our euid, before the child drops it
  for (const std::string& wire : wires) segments.push_back(SegmentName(kServer, wire));
  ForkedPeer stranger([&](ForkedPeer&) {
    // The group goes first, since a process that has given up root may no longer change it.
    if (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0) return 2;
    for (const std::string& segment : segments) {
      const int fd = shm_open(segment.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
      if (fd < 0 || ftruncate(fd, 8192) != 0) return 3;
      // The word fits the 8192 bytes, so the contents give no ground for refusal. Mode 0600 does
      // not keep root out either, which leaves the owner as the reason.
      const int32_t sizeWord = 16;
      if (pwrite(fd, &sizeWord, sizeof sizeWord, 0) != ssize_t(sizeof sizeWord)) return 4;
      close(fd);
    }
    return 0;
  });
  ASSERT_EQ(stranger.Reap(kPeerBoundMs), 0);

  EXPECT_EQ(ErrorText([] {
              IPCMemoryBuffer buffer(kServer, true);
              buffer.Open("OutData420");
            }),
            "IPC cannot create file mapping");
  // Opening and creating a queue both begin with its mutex, so the error names the mutex although
  // the ring's own name is taken as well.
  EXPECT_EQ(ErrorText([] { MessageQueue queue(kServer, "kwipcreq429876"); }), "Cannot open NamedMutex");
  EXPECT_EQ(ErrorText([] { MessageQueue queue(kServer, "kwipcreq429876", kLinkSlotCount, kLinkSlotSize); }),
            "Cannot create NamedMutex");
  IPCMemoryBuffer own(kServer, "OutData", kServer, 16, true);
  EXPECT_EQ(own.FullName(), "OutData421");
  // The stranger's segments must still be there under their old owner, neither removed nor
  // replaced.
  for (const std::string& wire : wires) {
    struct stat status {};
    ASSERT_EQ(stat(("/dev/shm/" + LinkStem(kServer) + wire).c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u) << wire;
  }
}

// Whichever object is the owner when it is destroyed removes the queue's four segments. The flag
// is cleared on one side and set on the other, so the first reset leaves all four and the second
// removes them.
TEST(MessageQueueOwnerTest, HandingOverOwnershipMovesWhoRemovesTheSegments) {
  TestLinkPrefix prefix;
  auto created = std::make_unique<MessageQueue>(kServer, "kwipcreq429876", kLinkSlotCount, kLinkSlotSize);
  auto opened = std::make_unique<MessageQueue>(kServer, "kwipcreq429876");
  created->SetOwner(false);
  opened->SetOwner(true);
  created.reset();
  EXPECT_EQ(prefix.Segments().size(), 4u);
  opened.reset();
  EXPECT_TRUE(prefix.Segments().empty());
}

// The sweep goes by server name, not by creator: "OutData" and "SetParams" both belong to server
// 42 and give the count of 2, while server 43 keeps its segment. Only names go; existing mappings
// stay usable.
TEST(LinkNames, UnlinkLinkSegmentsSweepsOneServersStemOnly) {
  TestLinkPrefix prefix;
  IPCMemoryBuffer ours(kServer, "OutData", kServer, 16, true);
  IPCMemoryBuffer peers(kServer, "SetParams", "9876", 16, true);
  IPCMemoryBuffer otherLink("43", "OutData", "43", 16, true);
  EXPECT_EQ(UnlinkLinkSegments(kServer), 2);
  EXPECT_EQ(prefix.Segments(), std::vector<std::string>{LinkStem("43") + "OutData430"});
  EXPECT_NE(ours.Data(), nullptr);  // still mapped
}

}  // namespace
