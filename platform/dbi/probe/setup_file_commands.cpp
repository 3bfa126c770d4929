// Commands of the setup files: a tree saved into one, a file loaded back.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/probe/probe.h"
#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/tests/memory_streams.h"

namespace zantor_probe {

namespace {

std::string TreeHex(Zantor::TPlxRegistry& tree) {
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(0);
  Zantor::MemoryOutStream out(buffer);
  tree.SaveToStream(out, "", Zantor::kRegSaveKeepMarks);
  return ToHex(buffer->Data(), buffer->DataSize());
}

// setup-file-save HEXFILE OUTFILE TAG: the tree of the hex bytes saved with the tag.
void SetupFileSave(const Args& args) {
  NeedArgs(args, 3);
  std::ifstream file(args[0], std::ios::binary);
  if (!file) throw UsageError("cannot read " + args[0]);
  std::ostringstream text;
  text << file.rdbuf();
  std::string hex;
  for (char c : text.str()) {
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') hex += c;
  }
  const std::vector<uint8_t> bytes = FromHex(hex.empty() ? "-" : hex);
  CPlxCommonRegistry setup;
  Zantor::MemoryInStream in(Zantor::BufferOf(std::string(bytes.begin(), bytes.end())));
  setup.LoadFromStream(in, 0);
  setup.SaveToFile(args[1], static_cast<int32_t>(ToInt(args[2])));
  std::cout << "saved\n";
}

// setup-file-load FILE: "tag N", then the loaded tree's hex.
void SetupFileLoad(const Args& args) {
  NeedArgs(args, 1);
  CPlxCommonRegistry setup;
  int32_t tag = 0;
  setup.LoadFromFile(args[0], tag, false);
  std::cout << "tag " << tag << "\n" << TreeHex(setup) << "\n";
}

const Command kCommands[] = {
    {"setup-file-save", "<hexfile> <outfile> <tag>", SetupFileSave},
    {"setup-file-load", "<file>", SetupFileLoad},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
