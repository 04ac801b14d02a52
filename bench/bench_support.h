// Pieces the benchmark programs share.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Keeps each benchmark's best real time (ms) over its repetitions for the
// summary: on a shared machine the best run is the least disturbed one.
class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
      const auto it = times.find(run.run_name.function_name);
      const double ms = run.GetAdjustedRealTime();
      if (it == times.end() || ms < it->second) times[run.run_name.function_name] = ms;
    }
  }

  std::map<std::string, double> times;
};
