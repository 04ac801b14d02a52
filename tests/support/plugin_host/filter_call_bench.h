// One filter call as the scenario tests run it: the test host around the
// plug-in's static twin, scripted fake engines, and a link prefix of the
// test's own so that what is left behind can be counted. The engines come
// either through the test endpoint or through the plug-in's own endpoint,
// which finds the fake engine through a temporary install setting.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "support/ipc/forked_peer.h"
#include "support/plugin_host/fake_engine_script.h"
#include "support/plugin_host/test_endpoint.h"
#include "support/plugin_host/test_host.h"

enum class BenchEndpoint { kTest, kPlugin };

class FilterCallBench {
 public:
  explicit FilterCallBench(TestDocument document, BenchEndpoint endpoint = BenchEndpoint::kTest);
  ~FilterCallBench();

  TestHost& Host() { return host_; }
  // The test endpoint's bench; only with BenchEndpoint::kTest.
  EngineBench& Engines() { return *bench_; }
  // Engines started so far, through either endpoint.
  int EnginesStarted() const;

  // Writes the steps of the next engine to start; returns its number (0, 1, ...).
  // With the plug-in's endpoint, the engine started next follows the last
  // steps written.
  int Script(const std::string& steps);
  std::vector<fake_engine::Event> Record(int engine) const;
  // The "fail" lines of an engine's record, one a line; empty when it
  // followed its steps.
  std::string Failures(int engine) const;
  // The selectors the engine received in order, pings left out.
  std::vector<int32_t> Received(int engine) const;
  // The n-th (0-based) message of that selector the engine received; null when none.
  const fake_engine::Event* Message(const std::vector<fake_engine::Event>& record, int32_t selector, int n = 0) const;

  // Children still running (kept engines aside) and segments of the test's
  // prefix, described; empty when there are none.
  std::string Leftovers();

 private:
  // The plug-in's endpoint, noting each engine's process to check and reap it.
  void UsePluginEndpoint();
  void RestorePluginEnvironment();

  TestLinkPrefix prefix_;
  std::unique_ptr<EngineBench> bench_;  // null with the plug-in's endpoint
  std::shared_ptr<std::vector<pid_t>> pluginEngines_;
  struct SavedVariable {
    std::string name;
    bool set = false;
    std::string value;
  };
  std::vector<SavedVariable> savedEnvironment_;
  std::string configRoot_;
  TestHost host_;
  std::string base_;
  std::vector<EngineProcess::Files> files_;
};
