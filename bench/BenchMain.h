// The main of every bench: Google Benchmark's, except that a benchmark that stopped with an error
// (its work did not happen) makes the program fail, so a broken bench fails the suite.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace vbench {

// The middle value (the upper one of an even count); 0 for none. Figures compared as a ratio are
// medians of alternated pairs, so a burst of load on the shared machine moves neither side much.
inline double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

// The suite's short run (VELQUOR_BENCH_SHORT in its environment): a bench that repeats a costly
// pass a fixed number of times does it once, which is enough to check that its work happens and
// keeps CI's time on a busy machine; the figures come from full runs.
inline bool shortRun() {
  return std::getenv("VELQUOR_BENCH_SHORT") != nullptr;
}
inline int iterations(int full) {
  return shortRun() ? 1 : full;
}

class FailingReporter : public benchmark::ConsoleReporter {
 public:
  bool failed = false;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs)
      if (run.error_occurred) failed = true;
    ConsoleReporter::ReportRuns(runs);
  }
};

// Runs the registered benchmarks; the program's exit status: 1 when none ran or one failed.
inline int runBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  FailingReporter reporter;
  const bool ran = benchmark::RunSpecifiedBenchmarks(&reporter) > 0;
  benchmark::Shutdown();
  if (!ran) std::fprintf(stderr, "no benchmark ran\n");
  if (reporter.failed) std::fprintf(stderr, "a benchmark did not do its work\n");
  return ran && !reporter.failed ? 0 : 1;
}

}  // namespace vbench

#define VBENCH_MAIN()                         \
  int main(int argc, char** argv) {           \
    return vbench::runBenchmarks(argc, argv); \
  }
