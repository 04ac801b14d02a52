// Names of the link's shared objects.
//
// Every object is one POSIX shared-memory segment named
//   "/" + prefix + "-" + euid + "-" + server name + "-" + wire name
// so that one link's objects share one stem and can be swept together. The
// wire names ("kwipcreq17429876", "OutData17420") are the ones that travel in
// messages; the stem stays local to each side. The prefix is "daubery", or
// DAUBERY_IPC_PREFIX (letters and digits only) so tests keep apart.
#pragma once

#include <string>
#include <vector>

enum class IpcMode { kCreate, kOpen };

// 1 to 16 ASCII letters or digits: a server name that can go into a segment name.
bool IsValidServerName(const std::string& server);

// A wire name usable as the last part of a segment name: non-empty, no '/',
// short enough for the file system.
bool IsValidWireName(const std::string& wire);

// "daubery", or DAUBERY_IPC_PREFIX when it is set and made of letters and digits.
std::string LinkPrefix();

// prefix + "-" + euid + "-" + server + "-", without the leading slash.
std::string LinkStem(const std::string& server);

// "/" + LinkStem(server) + wire: the name given to shm_open.
std::string SegmentName(const std::string& server, const std::string& wire);

// Names (without the leading slash) of the existing segments whose name starts
// with `start`, sorted.
std::vector<std::string> ListSegments(const std::string& start);

// Removes every segment of the link's stem, the peer's included; returns how
// many went. Mappings that are still open stay usable until unmapped.
int UnlinkLinkSegments(const std::string& server);
