/*
 * Runs a filter call against scripted engines and reads back what each engine recorded. The
 * constructor picks one of two modes: an EngineBench that queues the script files, or the
 * plug-in's own endpoint, steered by environment variables and a temporary settings file. Script
 * writes a step file before its engine starts, the call goes through Host(), and Record then
 * parses the record file of the same number. The second mode changes the process's environment
 * until the destructor restores it, so two such benches must not overlap.
 */
#include "support/plugin_host/filter_call_bench.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "ipc/process_watch.h"
#include "plugin/endpoint.h"
#include "plugin/host_api.h"
#include "plugin/module_state.h"

namespace {

// How long an engine may take to end once its call is over.
constexpr int kEngineEndMs = 10000;

// Polls every 5 ms and looks at the process before the clock, so an engine that has already ended
// gives true even with a limit of 0.
bool EndsWithin(pid_t pid, int ms) {
  ProcessWatch watch(pid);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (watch.IsRunning()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// The plug-in's endpoint as it is, telling the bench which engine it reached.
class NotedEngineEndpoint : public EngineEndpoint {
 public:
  explicit NotedEngineEndpoint(std::shared_ptr<std::vector<pid_t>> engines) : engines_(std::move(engines)) {}
  void Connect(ServerProxy& proxy) override {
    EngineEndpoint::Connect(proxy);
    engines_->push_back(proxy.PeerPid());
  }

 private:
  std::shared_ptr<std::vector<pid_t>> engines_;
};

}  // namespace

FilterCallBench::FilterCallBench(TestDocument document, BenchEndpoint endpoint) : host_(std::move(document)) {
  // Each call starts from a freshly loaded library.
  ResetModuleState();
  host_.Use(&DauberyEntryPoint, &DauberyPluginInfo);
  const char* tmp = std::getenv("TMPDIR");
  base_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix_.Prefix();
  // From here on exactly one of bench_ and pluginEngines_ is set, and the other methods choose
  // their path by testing it.
  if (endpoint == BenchEndpoint::kTest)
    bench_ = std::make_unique<EngineBench>();
  else
    UsePluginEndpoint();
}

FilterCallBench::~FilterCallBench() {
  // The bench goes first: its destructor ends the engines it started before their step and record
  // files are removed below.
  bench_.reset();
  if (pluginEngines_) {
    SetServerEndpointFactory(nullptr);
    for (pid_t pid : *pluginEngines_)
      if (!EndsWithin(pid, 0)) {
        kill(pid, SIGKILL);
        EndsWithin(pid, kEngineEndMs);
      }
    RestorePluginEnvironment();
  }
  for (const EngineProcess::Files& f : files_) {
    std::remove(f.steps.c_str());
    std::remove(f.record.c_str());
  }
}

void FilterCallBench::UsePluginEndpoint() {
  // The install's setting names the fake engine; the user's folder is empty.
  configRoot_ = base_ + "-config";
  const std::string system = configRoot_ + "/etc";
  mkdir(configRoot_.c_str(), 0700);
  mkdir(system.c_str(), 0700);
  mkdir((system + "/Velquor").c_str(), 0700);
  std::ofstream(system + "/Velquor/Daubery 4.conf", std::ios::trunc)
      << "[General]\nServerPath=" << FakeEngineProgram() << "\n";
  // Saved before the first setenv below; the two fake engine variables are included because Script
  // overwrites them later.
  for (const char* name :
       {"XDG_CONFIG_DIRS", "XDG_CONFIG_HOME", fake_engine::kStepsVariable, fake_engine::kRecordVariable}) {
    const char* value = std::getenv(name);
    savedEnvironment_.push_back({name, value != nullptr, value ? value : ""});
  }
  setenv("XDG_CONFIG_DIRS", system.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (configRoot_ + "/home").c_str(), 1);
  pluginEngines_ = std::make_shared<std::vector<pid_t>>();
  // Captured by value, so the factory and its endpoints keep the list alive without pointing at
  // the bench.
  const auto engines = pluginEngines_;
  SetServerEndpointFactory([engines] { return std::make_unique<NotedEngineEndpoint>(engines); });
}

void FilterCallBench::RestorePluginEnvironment() {
  for (const SavedVariable& v : savedEnvironment_) {
    if (v.set)
      setenv(v.name.c_str(), v.value.c_str(), 1);
    else
      unsetenv(v.name.c_str());
  }
  // rmdir removes only empty directories, so the file goes first and then the folders from the
  // deepest up.
  std::remove((configRoot_ + "/etc/Velquor/Daubery 4.conf").c_str());
  rmdir((configRoot_ + "/etc/Velquor").c_str());
  rmdir((configRoot_ + "/etc").c_str());
  rmdir(configRoot_.c_str());
}

int FilterCallBench::Script(const std::string& steps) {
  const int n = int(files_.size());
  EngineProcess::Files files;
  files.steps = base_ + "-" + std::to_string(n) + ".steps";
  files.record = base_ + "-" + std::to_string(n) + ".record";
  std::ofstream(files.steps, std::ios::trunc) << steps;
  // A record left under the same name would otherwise be read as this engine's.
  std::remove(files.record.c_str());
  files_.push_back(files);
  if (bench_) {
    bench_->QueueEngine(files);
  } else {
    // The launcher passes its environment on to the engine.
    setenv(fake_engine::kStepsVariable, files.steps.c_str(), 1);
    setenv(fake_engine::kRecordVariable, files.record.c_str(), 1);
  }
  return n;
}

int FilterCallBench::EnginesStarted() const {
  return bench_ ? bench_->Connects() : int(pluginEngines_->size());
}

// The number picks both the pid and the file, so with the plug-in's endpoint each Script must be
// followed by its start: after two Scripts in a row, the first engine writes record 1 while
// Record(0) waits for it and reads file 0.
std::vector<fake_engine::Event> FilterCallBench::Record(int engine) const {
  if (engine < 0 || size_t(engine) >= files_.size()) return {};
  // The plug-in's endpoint does not reap its engines: the record is whole
  // once the engine has ended.
  if (pluginEngines_ && size_t(engine) < pluginEngines_->size())
    EndsWithin((*pluginEngines_)[size_t(engine)], kEngineEndMs);
  std::ifstream in(files_[size_t(engine)].record);
  std::stringstream all;
  all << in.rdbuf();
  return fake_engine::ParseRecord(all.str());
}

std::string FilterCallBench::Failures(int engine) const {
  std::string failures;
  for (const fake_engine::Event& e : Record(engine))
    if (e.kind == "fail") failures += e.text + "\n";
  return failures;
}

std::vector<int32_t> FilterCallBench::Received(int engine) const {
  std::vector<int32_t> selectors;
  for (const fake_engine::Event& e : Record(engine))
    if (e.kind == "recv" && e.selector != 0) selectors.push_back(e.selector);
  return selectors;
}

const fake_engine::Event* FilterCallBench::Message(const std::vector<fake_engine::Event>& record, int32_t selector,
                                                   int n) const {
  // n drops only on a matching message: with n = 1 the first match lowers it to 0 and the second
  // is returned. The pointer leads into the caller's record, which must outlive it.
  for (const fake_engine::Event& e : record)
    if (e.kind == "recv" && e.selector == selector && n-- == 0) return &e;
  return nullptr;
}

std::string FilterCallBench::Leftovers() {
  std::string left;
  int live = 0;
  if (bench_) {
    live = bench_->LiveUnkeptEngines();
  } else {
    // The plug-in's engines are not this process's children: each is given
    // time to end after its call.
    for (pid_t pid : *pluginEngines_) live += EndsWithin(pid, kEngineEndMs) ? 0 : 1;
  }
  if (live > 0) left += std::to_string(live) + " engine(s) still running\n";
  for (const std::string& segment : prefix_.Segments()) left += "segment " + segment + "\n";
  return left;
}
