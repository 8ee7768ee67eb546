/*
 * Gathers one time per benchmark as results arrive, then compares them all once the run is over.
 * ReportRuns fills a map from run name to nanoseconds, and Finalize groups those names by the
 * baseline BaselineOf picks and prints a block per baseline. The ratios wait for Finalize because
 * the baseline may run after the benchmarks measured against it.
 */
#include "ratio_reporter.h"

#include <cstdio>
#include <vector>

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    // A repeated benchmark counts by its median, which comes after its repetitions.
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    if (median || (run.run_type == Run::RT_Iteration && run.iterations > 0 && run.repetitions <= 1)) {
      // The adjusted time is in the benchmark's own unit, so 2.5 ms is stored as 2,500,000 and
      // stays comparable with a baseline timed in nanoseconds.
      nsPerIteration_[run.run_name.str()] =
          run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMicrosecond   ? 1e3
                                       : run.time_unit == benchmark::kMillisecond ? 1e6
                                                                                  : 1.0);
    }
  }
  ConsoleReporter::ReportRuns(runs);
}

std::string RatioReporter::BaselineOf(const std::string& name) const {
  const size_t arguments = name.find('/');
  if (arguments != std::string::npos) {
    // With baseline "Base", "Draw/1" looks for "Base/1" and falls back to "Base" when that did not
    // run.
    const std::string same_arguments = baseline_ + name.substr(arguments);
    if (nsPerIteration_.count(same_arguments)) return same_arguments;
  }
  return baseline_;
}

void RatioReporter::Finalize() {
  ConsoleReporter::Finalize();
  std::map<std::string, std::vector<std::string>> compared;  // baseline -> benchmarks
  for (const auto& item : nsPerIteration_) {
    const std::string baseline = BaselineOf(item.first);
    if (item.first != baseline && item.first.compare(0, baseline_.size() + 1, baseline_ + "/") != 0)
      compared[baseline].push_back(item.first);
  }
  for (const auto& [baseline, names] : compared) {
    const auto base = nsPerIteration_.find(baseline);
    // A baseline left out by a filter has no entry; skipping it, or a zero time, avoids a division
    // by zero.
    if (base == nsPerIteration_.end() || base->second <= 0) continue;
    std::printf("\nRatios to %s (%.1f ns):\n", baseline.c_str(), base->second);
    for (const std::string& name : names) {
      const double ns = nsPerIteration_.at(name);
      std::printf("  %-40s %8.2f x  (%.1f ns)\n", name.c_str(), ns / base->second, ns);
    }
  }
}

int RunWithRatios(int argc, char** argv, const std::string& baseline) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter(baseline);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
