// What /proc tells about a process: its open descriptors, threads and
// resident memory, and the pid of a kavserverd serving a given pipe name.
#pragma once

#include <sys/types.h>

#include <string>

namespace kav::test {

int openDescriptors(pid_t pid);
int threadCount(pid_t pid);
long residentKb(pid_t pid);  // VmRSS, -1 when unknown
// The kavserverd whose command line ends in "-p name", or -1.
pid_t serverPid(const std::string &pipeName);

}  // namespace kav::test
