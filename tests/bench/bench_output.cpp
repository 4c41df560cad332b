/*
 * Keeps benchmark figures apart from other output by duplicating the standard output's descriptor
 * before stdout is redirected.
 */
#include "bench_output.h"

#include <unistd.h>

#include <ext/stdio_filebuf.h>
#include <iostream>
#include <ostream>

#include <benchmark/benchmark.h>
#include <wx/log.h>

FILE *partFiguresFromOutput() {
  fflush(stdout);
  const int kept = dup(STDOUT_FILENO);
  FILE *figures = kept >= 0 ? fdopen(kept, "w") : nullptr;
  if (!figures || !freopen("/dev/null", "w", stdout)) return nullptr;
  // Line buffering shows each finished line at once, even when the output is a file.
  setvbuf(figures, nullptr, _IOLBF, 0);
  return figures;
}

// SetActiveTarget returns the previous target, which the caller must delete.
void partLogFromOutput() { delete wxLog::SetActiveTarget(new wxLogStderr(stdout)); }

int runBenchmarks(int argc, char **argv) {
  FILE *figures = partFiguresFromOutput();
  if (!figures) return 1;
  __gnu_cxx::stdio_filebuf<char> buffer(figures, std::ios::out);
  std::ostream out(&buffer);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::ConsoleReporter reporter(benchmark::ConsoleReporter::OO_None);
  reporter.SetOutputStream(&out);
  reporter.SetErrorStream(&std::cerr);
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  // Pushes out what the stream still holds before the caller exits.
  out.flush();
  return 0;
}
