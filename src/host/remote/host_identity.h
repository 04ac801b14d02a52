// The name and version of the application whose plug-in started the engine,
// as the usage reports record it.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

// "VersionError": the answer whenever the host, its file or its version
// cannot be read.
QString HostVersionError();

// The naming rule on its own: the file's base name (up to its first "."),
// "PS" when it holds "photoshop" and "PSE" when it also holds "elements"
// (either case), then the high and low 16 bits of the version's most
// significant word: "PS 15.2".
QString HostNameAndVersionText(const QString& filePath, uint32_t versionMostSignificant);

// The executable of process pid, from /proc/<pid>/exe; empty when it cannot
// be read (pid -1 included).
QString HostExecutablePath(int pid);

// The most significant word of a file's version; nothing when the file has
// no version record, which is the case of every ELF program.
using FileVersionReader = std::function<std::optional<uint32_t>(const QString& filePath)>;
std::optional<uint32_t> NoFileVersion(const QString& filePath);

// The whole rule for the process pid; never fails.
QString ReadHostNameAndVersion(int pid, const FileVersionReader& readVersion = NoFileVersion);
