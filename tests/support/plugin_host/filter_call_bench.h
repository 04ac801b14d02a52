// One filter call as the scenario tests run it: the test host around the
// plug-in's static twin, the test endpoint in place of the engine launcher,
// scripted fake engines, and a link prefix of the test's own so that what
// is left behind can be counted.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "support/ipc/forked_peer.h"
#include "support/plugin_host/fake_engine_script.h"
#include "support/plugin_host/test_endpoint.h"
#include "support/plugin_host/test_host.h"

class FilterCallBench {
 public:
  explicit FilterCallBench(TestDocument document);
  ~FilterCallBench();

  TestHost& Host() { return host_; }
  EngineBench& Engines() { return *bench_; }

  // Writes the steps of the next engine to start; returns its number (0, 1, ...).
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
  TestLinkPrefix prefix_;
  std::unique_ptr<EngineBench> bench_;
  TestHost host_;
  std::string base_;
  std::vector<EngineProcess::Files> files_;
};
