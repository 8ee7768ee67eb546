#include "ratio_reporter.h"

#include <cstdio>

void RatioReporter::ReportRuns(const std::vector<Run>& runs) {
  for (const Run& run : runs) {
    // A repeated benchmark counts by its median, which comes after its repetitions.
    const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
    if (median || (run.run_type == Run::RT_Iteration && run.iterations > 0 && run.repetitions <= 1)) {
      nsPerIteration_[run.run_name.str()] =
          run.GetAdjustedRealTime() * (run.time_unit == benchmark::kMicrosecond   ? 1e3
                                       : run.time_unit == benchmark::kMillisecond ? 1e6
                                                                                  : 1.0);
    }
  }
  ConsoleReporter::ReportRuns(runs);
}

void RatioReporter::Finalize() {
  ConsoleReporter::Finalize();
  const auto base = nsPerIteration_.find(baseline_);
  if (base == nsPerIteration_.end() || base->second <= 0) return;
  std::printf("\nRatios to %s (%.1f ns):\n", baseline_.c_str(), base->second);
  for (const auto& [name, ns] : nsPerIteration_) {
    if (name != baseline_) std::printf("  %-40s %8.2f x  (%.1f ns)\n", name.c_str(), ns / base->second, ns);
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
