/*
 * Turns the argument vector into a ServerOptions value without printing or ending the process. The
 * first argument picks the branch, and "-p NAME" alone goes on to parseAfterName for the options
 * behind the name. A bad command line comes back with action Refuse and its message, so the caller
 * must look at the action first. An unrecognised first argument leaves the defaults: serve on the
 * default pipe name.
 */
#include "server_options.h"

#include "pipe_path.h"
#include "wire_records.h"

#include <cstdlib>
#include <cstring>

namespace kav::server {

namespace {

ServerOptions refuse(ServerOptions opts, const char *why) {
  opts.action = ServerOptions::Action::Refuse;
  opts.refusal = why;
  return opts;
}

// A descriptor number: digits only, within int.
bool parseDescriptor(const char *text, int *fd) {
  // The digit test runs before strtol, so "-1", " 5" and "5x" are refused here.
  if (!text || !*text || std::strspn(text, "0123456789") != std::strlen(text)) return false;
  const long value = std::strtol(text, nullptr, 10);
  // strtol gives LONG_MAX for a number too long for it, so this bound catches overflow too and
  // keeps the cast exact.
  if (value > 1000000) return false;
  *fd = int(value);
  return true;
}

// The options that may follow "-p NAME": "-d" (trace output) and "-w FD"
// (the starting process's end-of-life descriptor). Other arguments there
// are ignored.
ServerOptions parseAfterName(ServerOptions opts, int argc, char **argv) {
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "-d") == 0) {
      opts.verbose = true;
    } else if (std::strcmp(argv[i], "-w") == 0) {
      if (i + 1 >= argc || !parseDescriptor(argv[i + 1], &opts.parentFd))
        return refuse(opts, "kavserverd: -w needs a descriptor number");
      // Steps over the descriptor, which would otherwise be looked at as an option.
      ++i;
    }
  }
  return opts;
}

}  // namespace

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
    if (argc < 3) return refuse(opts, "kavserverd: -p needs a pipe name");
    if (!pipe::isValidPipeName(argv[2]))
      return refuse(opts, "kavserverd: invalid pipe name (1 to 90 characters, no '/')");
    opts.pipeName = argv[2];
    return parseAfterName(opts, argc, argv);
  }
  return opts;
}

}  // namespace kav::server
