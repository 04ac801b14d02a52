// Who started the program: the user (host kind 1) or another application
// that uses it as its external editor (host kind 2), whose OK then writes
// the results over the original files.
//
// The facts about the parent process come from an injectable source, so the
// rules can be checked on any path; the system's source reads the parent's
// executable from /proc. There are no program-installation folders or
// version resources here: they read empty, and an empty folder matches no
// path, so a start from a shell is never taken for an external-editor start.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>

struct ParentProcess {
  // Empty when it cannot be read.
  QString executablePath;
  // Installation folders of external editors; empty when there are none.
  QString programFilesFolder;
  QString programFilesX86Folder;
  // The executable's file version (upper 32 bits: major << 16 | minor),
  // when it carries one.
  bool hasFileVersion = false;
  uint32_t fileVersionMS = 0;
};

using ParentProcessSource = std::function<ParentProcess()>;

// The parent of this process, from the /proc/<ppid>/exe link.
ParentProcess ReadParentProcess();

struct ParentHost {
  int hostKind = 1;
  // "<name> <major>.<minor>", empty without a file version.
  QString hostNameAndVersion;
};

// The host kind and the name and version the parent stands for.
ParentHost DetectParentHost(const ParentProcess& parent);
