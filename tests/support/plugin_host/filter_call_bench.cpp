#include "support/plugin_host/filter_call_bench.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "plugin/host_api.h"
#include "plugin/module_state.h"

FilterCallBench::FilterCallBench(TestDocument document)
    : bench_(std::make_unique<EngineBench>()), host_(std::move(document)) {
  // Each call starts from a freshly loaded library.
  ResetModuleState();
  host_.Use(&DauberyEntryPoint, &DauberyPluginInfo);
  const char* tmp = std::getenv("TMPDIR");
  base_ = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix_.Prefix();
}

FilterCallBench::~FilterCallBench() {
  bench_.reset();
  for (const EngineProcess::Files& f : files_) {
    std::remove(f.steps.c_str());
    std::remove(f.record.c_str());
  }
}

int FilterCallBench::Script(const std::string& steps) {
  const int n = int(files_.size());
  EngineProcess::Files files;
  files.steps = base_ + "-" + std::to_string(n) + ".steps";
  files.record = base_ + "-" + std::to_string(n) + ".record";
  std::ofstream(files.steps, std::ios::trunc) << steps;
  std::remove(files.record.c_str());
  files_.push_back(files);
  bench_->QueueEngine(files);
  return n;
}

std::vector<fake_engine::Event> FilterCallBench::Record(int engine) const {
  if (engine < 0 || size_t(engine) >= files_.size()) return {};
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
  for (const fake_engine::Event& e : record)
    if (e.kind == "recv" && e.selector == selector && n-- == 0) return &e;
  return nullptr;
}

std::string FilterCallBench::Leftovers() {
  std::string left;
  const int live = bench_->LiveUnkeptEngines();
  if (live > 0) left += std::to_string(live) + " engine(s) still running\n";
  for (const std::string& segment : prefix_.Segments()) left += "segment " + segment + "\n";
  return left;
}
