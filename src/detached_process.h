// Starting a program from an argument vector, without a shell, as a process
// that nobody has to wait for.
#pragma once

#include <string>
#include <vector>

// Runs argv[0] with the given arguments, standard input from /dev/null. A
// thread of its own waits for the program's end, so it never stays behind
// as a zombie, whoever the system's init is. Returns the program's process
// id, or 0 when it could not be started.
long startDetachedProcess(const std::vector<std::string> &argv);

// Waits up to timeoutMs for a program started here to have ended and been
// reaped; false when it is still there.
bool awaitProcessEnd(long pid, int timeoutMs);
