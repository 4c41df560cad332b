// The command line of kavserverd.
#pragma once

#include <string>

namespace kav::server {

constexpr char kVersionText[] = "kavserverd Version 0.10\n";
constexpr char kUsageText[] =
    "usage: kavserverd [-a | -d | -p NAME [-d] [-w FD]]\n"
    "  -a       print the version and end\n"
    "  -d       trace on standard output\n"
    "  -p NAME  serve the pipe NAME (default mykavpipe)\n"
    "  -w FD    end, removing the pipe's socket file, once descriptor FD reads\n"
    "           end-of-file: the starting process holds its only write end\n";

struct ServerOptions {
  enum class Action { Serve, PrintVersion, Refuse };
  Action action = Action::Serve;
  std::string pipeName;
  bool verbose = false;
  int parentFd = -1;    // "-w": the starting process's end-of-life descriptor
  std::string refusal;  // why the command line was refused
};

// "-a", "-d" and "-p" count only as the first argument; "-d" and "-w" may
// follow "-p NAME".
ServerOptions parseOptions(int argc, char **argv);

}  // namespace kav::server
