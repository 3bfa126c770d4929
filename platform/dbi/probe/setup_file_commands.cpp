// Commands of the setup files: a tree saved into one, a file loaded back.
#include <iostream>
#include <string>

#include "framework/probe/probe.h"
#include "platform/dbi/probe/tree_hex.h"
#include "platform/dbi/registry/setup/common_registry.h"

namespace zantor_probe {

namespace {

// setup-file-save HEXFILE OUTFILE TAG: the tree of the hex bytes saved with the tag.
void SetupFileSave(const Args& args) {
  NeedArgs(args, 3);
  CPlxCommonRegistry setup;
  LoadHexFile(setup, args[0], 0);
  setup.SaveToFile(args[1], static_cast<int32_t>(ToInt(args[2])));
  std::cout << "saved\n";
}

// setup-file-load FILE: "tag N", then the loaded tree's hex.
void SetupFileLoad(const Args& args) {
  NeedArgs(args, 1);
  CPlxCommonRegistry setup;
  int32_t tag = 0;
  setup.LoadFromFile(args[0], tag, false);
  std::cout << "tag " << tag << "\n" << SavedHex(setup, "", Zantor::kRegSaveKeepMarks) << "\n";
}

const Command kCommands[] = {
    {"setup-file-save", "<hexfile> <outfile> <tag>", SetupFileSave},
    {"setup-file-load", "<file>", SetupFileLoad},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
