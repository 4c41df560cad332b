// The command line of kavserverd.
#pragma once

#include <string>

namespace kav::server {

constexpr char kVersionText[] = "kavserverd Version 0.10\n";

struct ServerOptions {
  enum class Action { Serve, PrintVersion, Refuse };
  Action action = Action::Serve;
  std::string pipeName;
  bool verbose = false;
  std::string refusal;  // why the command line was refused
};

// Each option counts only as the first argument.
ServerOptions parseOptions(int argc, char **argv);

}  // namespace kav::server
