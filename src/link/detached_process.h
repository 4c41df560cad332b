// Starting a program from an argument vector, without a shell, as a process
// that nobody has to wait for and that holds nothing of the host's.
#pragma once

#include <string>
#include <vector>

// The descriptor on which a program started with a lifeline finds it.
constexpr int kLifelineFd = 3;

struct DetachedProgram {
  std::vector<std::string> argv;
  // Standard output and error are appended to this file; they go to the
  // null device when it is empty or cannot be opened.
  std::string outputFile;
  // Hands the program, as descriptor kLifelineFd, the read end of a pipe
  // whose write end only this process holds: it reads end-of-file once this
  // process is gone, however it ends.
  bool lifeline = false;
};

// Runs argv[0] with the given arguments: standard input from /dev/null, no
// other descriptor of this process, default signal handling, and a process
// group of its own, so that the terminal's Ctrl+C reaches only the host. A
// thread of its own waits for the program's end, so it never stays behind
// as a zombie, whoever the system's init is. Returns the program's process
// id, or 0 when it could not be started, with the reason's errno in `error`.
long startDetachedProcess(const DetachedProgram &program, int *error = nullptr);

// Waits up to timeoutMs for a program started here to have ended and been
// reaped; false when it is still there.
bool awaitProcessEnd(long pid, int timeoutMs);

// Ends a program started here: asked with SIGTERM, then forced with SIGKILL
// when it is still there after timeoutMs. True once it is gone.
bool endStartedProcess(long pid, int timeoutMs);
