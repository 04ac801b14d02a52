// Finding the engine program and starting it for a filter call.
//
// The engine is found beside the plug-in ("Velquor Daubery 4", the program
// or a symlink to it) or through the install's setting (`ServerPath` of
// [General] in "Velquor/Daubery 4.conf", system folders before the user's).
// Only an absolute path to a regular executable file counts.
//
// The engine starts without a shell: argv is the path, "-server:<S>" and
// "-clientpid:<pid>", with the host's environment. It is started through a
// middle process that exits at once, so it is never the host's child, and it
// keeps no descriptor of the host above 2.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

// Where the engine is looked for; CurrentEngineSearch fills it from the
// plug-in's own file and the environment.
struct EngineSearch {
  std::string pluginFolder; // empty: the plug-in's own file is unknown
  std::vector<std::string> configDirs; // system folders first, then the user's
};
EngineSearch CurrentEngineSearch();

// The engine's path, or empty when none is found.
std::string GetServerPath(const EngineSearch &search);
std::string GetServerPath();

// True for an absolute path naming a regular file this process may execute.
bool IsUsableEnginePath(const std::string &path);

// The value of `key` in `[group]` of a settings file as QSettings writes a
// string (quotes and escapes undone, trailing NULs dropped); empty when the
// file, the group or the key is missing, or the value is not one string.
std::string ReadSettingsString(const std::string &file,
                               const std::string &group,
                               const std::string &key);

// The engine's arguments after its path, joined with a leading blank:
// " -server:<S> -clientpid:<pid>".
std::string LaunchParameters(const std::string &serverName, int clientPid);

// Starts the engine and returns its process id. Throws std::runtime_error
// " Unable to launch server at <path>\nError : <errno>" when it cannot be
// started.
pid_t LaunchServer(const std::string &path, const std::string &serverName,
                   int clientPid);
