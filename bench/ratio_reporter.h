// A console reporter that also prints, after the run, how many times slower
// each benchmark is than the run's baseline benchmark, or than the baseline's
// run of the same arguments ("Name/20480") when there is one.
#pragma once

#include <map>
#include <string>

#include <benchmark/benchmark.h>

class RatioReporter : public benchmark::ConsoleReporter {
 public:
  explicit RatioReporter(std::string baseline) : baseline_(std::move(baseline)) {}

  void ReportRuns(const std::vector<Run>& runs) override;
  void Finalize() override;

 private:
  // The baseline `name` is compared with.
  std::string BaselineOf(const std::string& name) const;

  std::string baseline_;
  std::map<std::string, double> nsPerIteration_;
};

// Runs the benchmarks registered in this program with a RatioReporter against `baseline`.
int RunWithRatios(int argc, char** argv, const std::string& baseline);
