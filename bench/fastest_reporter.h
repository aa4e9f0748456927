// Console output plus the fastest repetition of every run, by run name, for
// the ratio tables printed after the runs.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

class fastest_reporter : public benchmark::ConsoleReporter {
 public:
  enum class clock { real, cpu };
  explicit fastest_reporter(clock c) : clock_(c) {}

  // time per iteration in the runs' own unit
  std::map<std::string, double> best;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      if (r.run_type != Run::RT_Iteration) continue;
      const std::string name = r.run_name.str();
      const double t = clock_ == clock::real ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime();
      auto it = best.find(name);
      if (it == best.end() || t < it->second) best[name] = t;
    }
    ConsoleReporter::ReportRuns(runs);
  }

 private:
  clock clock_;
};
