// Finding and starting the engine, with a stub engine that records what it
// was given.
#include "plugin/engine_launch.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "ipc/process_watch.h"

namespace {

constexpr int kBoundMs = 10000;

class TempTree {
public:
  TempTree() {
    char pattern[] = "/tmp/daubery-launch-XXXXXX";
    root_ = mkdtemp(pattern);
  }
  ~TempTree() {
    const std::string command = "rm -rf '" + root_ + "'";
    if (std::system(command.c_str()) != 0)
      ADD_FAILURE() << "cannot remove " << root_;
  }
  std::string Path(const std::string &rel) const { return root_ + "/" + rel; }
  std::string Dir(const std::string &rel) const {
    const std::string p = Path(rel);
    std::string partial;
    std::stringstream parts(rel);
    std::string part;
    std::string at = root_;
    while (std::getline(parts, part, '/')) {
      at += "/" + part;
      mkdir(at.c_str(), 0755);
    }
    return p;
  }
  std::string File(const std::string &rel, const std::string &text,
                   mode_t mode) const {
    const std::string p = Path(rel);
    std::ofstream(p) << text;
    chmod(p.c_str(), mode);
    return p;
  }
  void Settings(const std::string &configDir, const std::string &value) const {
    Dir(configDir + "/Velquor");
    std::ofstream(Path(configDir + "/Velquor/Daubery 4.conf"))
        << "[General]\nServerPath=" << value << "\n";
  }

private:
  std::string root_;
};

std::string StubEngine() { return DAUBERY_STUB_ENGINE_PATH; }

struct PathCase {
  const char *name;
  const char *besideLink; // where "Velquor Daubery 4" beside the plug-in
                          // points, or nullptr
  const char *systemValue; // nullptr: no system file; "@exe" and "@other" name
                           // the two programs
  const char *userValue;
  const char *expected; // "@exe", "@other", "@beside" or ""
};

std::string Expand(const TempTree &tree, const std::string &value) {
  std::string out = value;
  const auto replace = [&out](const std::string &token,
                              const std::string &with) {
    for (size_t at = out.find(token); at != std::string::npos;
         at = out.find(token, at + with.size()))
      out.replace(at, token.size(), with);
  };
  replace("@exe", tree.Path("bin/engine one"));
  replace("@other", tree.Path("bin/engine2"));
  replace("@plain", tree.Path("bin/plain"));
  replace("@dir", tree.Path("bin"));
  replace("@beside", tree.Path("plugin/Velquor Daubery 4"));
  return out;
}

TEST(EngineLaunch, GetServerPathFollowsItsOrder) {
  const PathCase cases[] = {
      {"beside wins over both files", "@exe", "@exe", "@other", "@beside"},
      {"a relative link beside, as installed", "../bin/engine one", nullptr,
       nullptr, "@beside"},
      {"system file over the user's", nullptr, "@exe", "@other", "@exe"},
      {"the user's file alone", nullptr, nullptr, "@other", "@other"},
      {"relative path ignored", nullptr, "bin/engine2", "@other", "@other"},
      {"missing path ignored", nullptr, "/nonexistent/engine", nullptr, ""},
      {"non-executable ignored", nullptr, "@plain", "@other", "@other"},
      {"directory ignored", nullptr, "@dir", nullptr, ""},
      {"quoted with escapes and trailing NULs", nullptr, "\"@exe\\0\\0\"",
       nullptr, "@exe"},
      {"a list is not a path", nullptr, "@exe, @other", nullptr, ""},
      {"nothing found", nullptr, nullptr, nullptr, ""},
  };
  for (const PathCase &c : cases) {
    SCOPED_TRACE(c.name);
    TempTree tree;
    tree.Dir("bin");
    tree.Dir("plugin");
    tree.File("bin/engine one", "#!/bin/sh\n", 0755);
    tree.File("bin/engine2", "#!/bin/sh\n", 0755);
    tree.File("bin/plain", "#!/bin/sh\n", 0644);
    if (c.besideLink) {
      ASSERT_EQ(symlink(Expand(tree, c.besideLink).c_str(),
                        tree.Path("plugin/Velquor Daubery 4").c_str()),
                0);
    }
    if (c.systemValue)
      tree.Settings("etc", Expand(tree, c.systemValue));
    if (c.userValue)
      tree.Settings("home", Expand(tree, c.userValue));
    EngineSearch search;
    search.pluginFolder = tree.Path("plugin");
    search.configDirs = {tree.Path("etc"), tree.Path("home")};
    EXPECT_EQ(GetServerPath(search), Expand(tree, c.expected));
  }
}

TEST(EngineLaunch, SettingsReaderUndoesQtEscapes) {
  TempTree tree;
  const std::string file =
      tree.File("s.conf",
                "[Other]\nServerPath=/wrong\n[General]\n; comment\nKey2 = x\n"
                "ServerPath=\"/opt/a\\\\b \\x00e9t\\xe9\"\n",
                0644);
  EXPECT_EQ(ReadSettingsString(file, "General", "ServerPath"),
            "/opt/a\\b \xc3\xa9t\xc3\xa9");
  EXPECT_EQ(ReadSettingsString(file, "General", "Key2"), "x");
  EXPECT_EQ(ReadSettingsString(file, "General", "Missing"), "");
  EXPECT_EQ(ReadSettingsString(tree.Path("none.conf"), "General", "ServerPath"),
            "");
}

TEST(EngineLaunch, ParametersTextIsTheJoinedArguments) {
  EXPECT_EQ(LaunchParameters("4711", 1234), " -server:4711 -clientpid:1234");
}

std::string LaunchFailure(const std::string &path) {
  try {
    LaunchServer(path, "4711", 1234);
  } catch (const std::runtime_error &e) {
    return e.what();
  }
  return "launched";
}

TEST(EngineLaunch, FailuresNameThePathAndTheError) {
  TempTree tree;
  const std::string plain = tree.File("plain", "#!/bin/sh\n", 0644);
  EXPECT_EQ(LaunchFailure(""), " Unable to launch server at \nError : 2");
  EXPECT_EQ(LaunchFailure("/nonexistent/engine"),
            " Unable to launch server at /nonexistent/engine\nError : 2");
  EXPECT_EQ(LaunchFailure(plain),
            " Unable to launch server at " + plain + "\nError : 13");
}

bool WaitFor(const std::function<bool()> &done) {
  const auto end =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kBoundMs);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end)
      return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Children of this process in state Z.
int ZombieChildren() {
  int zombies = 0;
  DIR *dir = opendir("/proc");
  while (dirent *e = dir ? readdir(dir) : nullptr) {
    std::ifstream stat(std::string("/proc/") + e->d_name + "/stat");
    std::string line;
    if (!std::getline(stat, line))
      continue;
    const size_t paren = line.rfind(')');
    if (paren == std::string::npos)
      continue;
    std::istringstream rest(line.substr(paren + 1));
    char state = 0;
    int ppid = 0;
    rest >> state >> ppid;
    if (ppid == getpid() && state == 'Z')
      ++zombies;
  }
  if (dir)
    closedir(dir);
  return zombies;
}

TEST(EngineLaunch, EngineGetsExactArgvNoHostDescriptorsAndIsNoChild) {
  TempTree tree;
  const std::string record = tree.Path("record");
  setenv("DAUBERY_STUB_RECORD", record.c_str(), 1);
  // A descriptor the host left inheritable.
  const int leaked = open("/dev/null", O_RDONLY);
  ASSERT_GT(leaked, 2);
  const pid_t engine = LaunchServer(StubEngine(), "123456789", 1234);
  close(leaked);
  unsetenv("DAUBERY_STUB_RECORD");
  ASSERT_GT(engine, 0);
  ProcessWatch watch(engine);
  ASSERT_TRUE(WaitFor([&] { return access(record.c_str(), F_OK) == 0; }));
  ASSERT_TRUE(WaitFor([&] { return !watch.IsRunning(); }));

  std::ifstream in(record);
  std::vector<std::string> args;
  std::vector<int> fds;
  std::string kind, value;
  while (in >> kind && std::getline(in >> std::ws, value)) {
    if (kind == "arg")
      args.push_back(value);
    if (kind == "fd")
      fds.push_back(std::stoi(value));
  }
  EXPECT_EQ(args, (std::vector<std::string>{StubEngine(), "-server:123456789",
                                            "-clientpid:1234"}));
  for (int fd : fds)
    EXPECT_LE(fd, 2) << "the engine kept descriptor " << fd;
  EXPECT_EQ(ZombieChildren(), 0);
}

} // namespace
