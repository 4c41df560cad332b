// An installed tree of the product (an install prefix, or the /usr of the
// unpacked package) and the checks that it works on its own.
#pragma once

#include <set>
#include <string>

#include "kavhost_runs.h"

namespace kavtest {

struct InstalledTree {
  std::string root;
  std::string kavhost() const { return root + "/bin/kavhost"; }
  std::string bapmake() const { return root + "/bin/bapmake"; }
  std::string plugin() const { return root + "/lib/opencpn/libkav_pi.so"; }
  std::string server() const { return root + "/lib/opencpn/kav_pi/kavserverd"; }
};

// The files of the plug-in's part of a tree, relative to its root: the
// plug-in, its server, one catalogue for each translation of the sources,
// and the package's copyright and changelog.
std::set<std::string> expectedPluginFiles();
// The files of the tools' part: the two programs, their manual pages, the
// package's copyright and changelog.
std::set<std::string> expectedToolFiles();
// Both parts: the files of an installed tree.
std::set<std::string> expectedTreeFiles();
// The regular files below `root`, relative to it.
std::set<std::string> filesBelow(const std::string &root);

// Runs the tree's kavhost on a chart written by the tree's bapmake, in
// `folder`: the plug-in, its server and its catalogue come from the tree,
// nothing is mapped from the build or source tree, and the server ends
// with the host.
void expectWorksFromTree(const InstalledTree &tree, KavhostFolder &folder);

}  // namespace kavtest
