// daubery-testhost: loads a filter plug-in the way a host editor does and
// runs one filter call on a generated document, then prints what the
// plug-in did. No Qt.
//
//   daubery-testhost <plug-in.so> [--depth 8|16] [--size WxH] [--transparency]
//                    [--selection] [--case N] [--info] [--title TEXT]
//                    [--play N] [--new-layer] [--then-playback] [--reap-engines]
//                    [--silent] [--parameters <file>]
// --title gives the document's title (ASCII); --play N hands the plug-in
// scripting parameters with play mode N and no keys; --new-layer lets the
// plug-in put its result on a new layer; --then-playback follows the call
// with an automation playback of the step it recorded, the host playing an
// action; --reap-engines makes this process the reaper of the engines the
// plug-in starts, and at the end waits up to 8 s for each to end.
// --silent: descriptor parameters with play mode 0 and no descriptor (no
// window); --parameters: the stored parameters block, read from the file.
// Exit code: 0 when the call (and the playback) committed its result, 1 when
// it did not, 2 for bad arguments or a library that cannot be loaded.
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "plugin/call_flow.h"
#include "plugin/scripting.h"
#include "support/plugin_host/test_host.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: daubery-testhost <plug-in.so> [--depth 8|16] [--size WxH] [--transparency] [--selection] "
               "[--case N] [--info] [--title TEXT] [--play N] [--new-layer] [--then-playback] [--reap-engines] "
               "[--silent] [--parameters <file>]\n");
  return 2;
}

// The run's outcome, the wait notices and the kept engine the recorded step names.
bool Report(const char* name, const TestHost& host, const TestHost::Run& run, const TestDocument& before,
            size_t noticesBefore) {
  const std::vector<std::string>& notices = host.WaitNoticeTexts();
  for (size_t i = noticesBefore; i < notices.size(); ++i)
    std::printf("%s wait notice: %s\n", name, notices[i].c_str());
  std::vector<DescriptorValue> step;
  if (host.RecordedStep(step)) {
    for (const DescriptorValue& v : step) {
      if (v.key == HostCode("NLrt")) std::printf("%s kept engine name: %s\n", name, v.text.c_str());
      if (v.key == HostCode("NLri")) std::printf("%s kept engine pid: %d\n", name, int(v.integer));
    }
  }
  std::printf("%s start %d, continue calls %zu, finish %d, %s, document %s\n", name, run.start,
              run.continues.size(), run.finish, run.committed ? "committed" : "not committed",
              host.Working() == before ? "unchanged" : "changed");
  return run.committed;
}

// Whether the engine the step names is still running, looked at without
// reaping it.
void ReportKeptEngine(const std::vector<DescriptorValue>& step) {
  for (const DescriptorValue& v : step) {
    if (v.key != HostCode("NLri")) continue;
    siginfo_t info{};
    const bool running =
        waitid(P_PID, id_t(v.integer), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
    std::printf("kept engine %d %s\n", int(v.integer), running ? "running" : "not running");
  }
}

// Every engine that ended under this process, as it ends; false when one
// is still running after the bound.
bool ReapEngines() {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
  for (;;) {
    int status = 0;
    const pid_t pid = waitpid(-1, &status, WNOHANG);
    if (pid > 0) {
      std::printf("engine %d ended with %d\n", int(pid), WIFEXITED(status) ? WEXITSTATUS(status) : -1);
      continue;
    }
    if (pid < 0 && errno == ECHILD) return true;
    if (std::chrono::steady_clock::now() >= end) {
      std::printf("an engine is still running\n");
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const std::string path = argv[1];
  int depth = 8, width = 64, height = 48, filterCase = 1;
  bool transparency = false, selection = false, infoOnly = false;
  bool newLayer = false, playback = false, reap = false;
  int play = -1;
  std::string title;
  bool silent = false;
  const char* parametersFile = nullptr;
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    if (arg == "--depth") {
      const char* v = next();
      if (!v) return Usage();
      depth = std::atoi(v);
    } else if (arg == "--size") {
      const char* v = next();
      if (!v || std::sscanf(v, "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0) return Usage();
    } else if (arg == "--case") {
      const char* v = next();
      if (!v) return Usage();
      filterCase = std::atoi(v);
    } else if (arg == "--transparency") {
      transparency = true;
    } else if (arg == "--selection") {
      selection = true;
    } else if (arg == "--info") {
      infoOnly = true;
    } else if (arg == "--title") {
      const char* v = next();
      if (!v) return Usage();
      title = v;
    } else if (arg == "--play") {
      const char* v = next();
      if (!v) return Usage();
      play = std::atoi(v);
    } else if (arg == "--new-layer") {
      newLayer = true;
    } else if (arg == "--then-playback") {
      playback = true;
    } else if (arg == "--reap-engines") {
      reap = true;
    } else if (arg == "--silent") {
      silent = true;
    } else if (arg == "--parameters") {
      parametersFile = next();
      if (!parametersFile) return Usage();
    } else {
      return Usage();
    }
  }
  if (depth != 8 && depth != 16) return Usage();
  for (const char c : title)
    if (uint8_t(c) >= 0x80) return Usage();
  // The engines the plug-in starts leave their first parent at once; they
  // come here, so they can be counted and waited for.
  if (reap && prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) != 0) {
    std::perror("daubery-testhost: prctl");
    return 2;
  }
  TestDocument document(width, height, depth / 8, transparency, selection);
  document.FillPattern(1);
  document.filterCase = filterCase;
  TestHost host(document);
  if (!title.empty()) {
    std::vector<uint8_t> units;
    for (const char c : title) units.insert(units.end(), {uint8_t(c), 0});
    host.SetTitleBytes(units);
  }
  if (play >= 0) host.SetDescriptor(int16_t(play), {}, false);
  if (newLayer) host.SetTypeId(kNewLayerOutputId, 0, HostCode("NLon"));
  std::string error;
  if (!host.Load(path, &error)) {
    std::fprintf(stderr, "daubery-testhost: %s\n", error.c_str());
    return 2;
  }
  const PluginDescription description = ReadDescription(host.Info(kDauberyInfoDescription));
  std::printf("menu name: %s\ncategory: %s\nenable rule: %s\nentry: %s\n", description.menuName.c_str(),
              description.category.c_str(), description.enableRule.c_str(), description.entryName.c_str());
  if (infoOnly) return description.valid ? 0 : 1;
  const TestDocument before = host.Document();
  if (silent) host.SetDescriptor(0, {}, false);
  if (parametersFile) {
    std::ifstream in(parametersFile, std::ios::binary);
    if (!in) return Usage();
    host.SetStoredParameters(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
  }
  const TestHost::Run run = host.RunFilter();
  for (const std::string& call : host.Calls()) std::printf("%s\n", call.c_str());
  for (const std::string& message : host.Messages()) std::printf("message: %s\n", message.c_str());
  std::printf("start %d, continue calls %zu, finish %d, %s\n", run.start, run.continues.size(), run.finish,
              run.committed ? "committed" : "not committed");
  bool committed = Report("call", host, run, before, 0);
  if (playback) {
    // The step as the host recorded it, played back: the plug-in finds the
    // engine the step names and runs without a window.
    std::vector<DescriptorValue> step;
    host.RecordedStep(step);
    if (reap) ReportKeptEngine(step);
    step.push_back(DescriptorValue::Bool(HostCode("NLap"), true));
    host.SetDescriptor(0, step);
    host.SetPlayingAction(true);
    host.SetTypeId(kAutomationRunId, 0, HostCode("Plys"));
    const TestDocument again = host.Document();
    const size_t notices = host.WaitNoticeTexts().size();
    const TestHost::Run replay = host.RunFilter();
    committed = Report("playback", host, replay, again, notices) && committed;
  }
  std::fflush(stdout);
  if (reap && !ReapEngines()) committed = false;
  return committed ? 0 : 1;
}
