/*
 * Builds and checks the names of a link's shared segments, and finds or removes them by their
 * common stem. SegmentName puts a slash and LinkStem before a wire name, while ListSegments reads
 * the folder where the same names appear without the slash. UnlinkLinkSegments joins the two
 * halves: it lists by stem, then puts the slash back for shm_unlink.
 */
#include "ipc/ipc_names.h"

#include <dirent.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace {

bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

bool AllAlnum(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), IsAsciiAlnum);
}

// Where the system keeps POSIX shared-memory segments.
constexpr const char* kShmFolder = "/dev/shm";
// Leaves room in NAME_MAX for the stem.
constexpr size_t kMaxWireName = 160;

}  // namespace

bool IsValidServerName(const std::string& server) { return server.size() <= 16 && AllAlnum(server); }

bool IsValidWireName(const std::string& wire) {
  return !wire.empty() && wire.size() <= kMaxWireName && wire.find('/') == std::string::npos &&
         wire != "." && wire != "..";
}

// Read from the environment on each call, so both processes need the same value to arrive at the
// same names.
std::string LinkPrefix() {
  const char* fromEnvironment = std::getenv("DAUBERY_IPC_PREFIX");
  if (fromEnvironment && AllAlnum(fromEnvironment)) return fromEnvironment;
  return "daubery";
}

// For user 1000 and server "s1" this gives "daubery-1000-s1-". The closing hyphen keeps "s1" from
// also matching the segments of "s12".
std::string LinkStem(const std::string& server) {
  return LinkPrefix() + "-" + std::to_string(geteuid()) + "-" + server + "-";
}

std::string SegmentName(const std::string& server, const std::string& wire) {
  return "/" + LinkStem(server) + wire;
}

// A folder that cannot be opened gives an empty list, the same as no match. An empty `start`
// matches every entry except "." and "..".
std::vector<std::string> ListSegments(const std::string& start) {
  std::vector<std::string> names;
  DIR* folder = opendir(kShmFolder);
  if (!folder) return names;
  while (dirent* entry = readdir(folder)) {
    std::string name = entry->d_name;
    if (name.compare(0, start.size(), start) == 0 && name != "." && name != "..") names.push_back(name);
  }
  closedir(folder);
  std::sort(names.begin(), names.end());
  return names;
}

// The list is complete before the first removal, so unlinking does not disturb the folder scan. A
// name that shm_unlink fails on is skipped and not counted.
int UnlinkLinkSegments(const std::string& server) {
  if (!IsValidServerName(server)) return 0;
  int removed = 0;
  for (const std::string& name : ListSegments(LinkStem(server))) {
    if (shm_unlink(("/" + name).c_str()) == 0) ++removed;
  }
  return removed;
}
