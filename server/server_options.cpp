#include "server_options.h"

#include "pipe_path.h"
#include "wire_records.h"

#include <cstring>

namespace kav::server {

ServerOptions parseOptions(int argc, char **argv) {
  ServerOptions opts;
  opts.pipeName = kDefaultPipeName;
  if (argc < 2) return opts;
  const char *first = argv[1];
  if (std::strcmp(first, "-a") == 0) {
    opts.action = ServerOptions::Action::PrintVersion;
  } else if (std::strcmp(first, "-d") == 0) {
    opts.verbose = true;
  } else if (std::strcmp(first, "-p") == 0) {
    if (argc < 3) {
      opts.action = ServerOptions::Action::Refuse;
      opts.refusal = "kavserverd: -p needs a pipe name";
    } else if (!pipe::isValidPipeName(argv[2])) {
      opts.action = ServerOptions::Action::Refuse;
      opts.refusal = "kavserverd: invalid pipe name (1 to 90 characters, no '/')";
    } else {
      opts.pipeName = argv[2];
    }
  }
  return opts;
}

}  // namespace kav::server
