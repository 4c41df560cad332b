// The plug-in prints the link's trace lines on the standard output and its
// log records on the standard error; they are no benchmark's figures. A
// benchmark keeps the standard output it was given for its figures and
// sends those lines to /dev/null.
#pragma once

#include <cstdio>

// The stream of the standard output as it was; from then on the standard
// output is /dev/null. Null when the two cannot be parted.
FILE *partFiguresFromOutput();

// Once wx is started: its log records, on the standard error by default,
// go where the standard output goes.
void partLogFromOutput();

// What BENCHMARK_MAIN does, with the figures parted from the plug-in's lines.
int runBenchmarks(int argc, char **argv);
