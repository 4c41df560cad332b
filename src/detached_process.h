// Starting a program from an argument vector, without a shell, as a process
// that nobody has to wait for.
#pragma once

#include <string>
#include <vector>

// Runs argv[0] with the given arguments, standard input from /dev/null. The
// program is started through an intermediate child that exits at once, so it
// is adopted by the system and never stays behind as a zombie of the host.
// Returns the program's process id, or 0 when it could not be started.
long startDetachedProcess(const std::vector<std::string> &argv);
