// Commands of the configuration tree's binary and XML forms.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "framework/probe/probe.h"
#include "platform/dbi/probe/tree_hex.h"
#include "platform/dbi/registry/registry.h"
#include "platform/dbi/registry/tests/memory_streams.h"

namespace zantor_probe {

namespace {

std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) throw UsageError("cannot read " + path);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

}  // namespace

void LoadHexFile(Zantor::TPlxRegistry& tree, const std::string& path, uint32_t flags) {
  std::string hex;
  for (char c : FileText(path)) {
    if (c != ' ' && c != '\n' && c != '\r' && c != '\t') hex += c;
  }
  const std::vector<uint8_t> bytes = FromHex(hex.empty() ? "-" : hex);
  Zantor::MemoryInStream in(Zantor::BufferOf(std::string(bytes.begin(), bytes.end())));
  tree.LoadFromStream(in, flags);
}

std::string SavedHex(Zantor::TPlxRegistry& tree, const char* path, uint32_t flags) {
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(0);
  Zantor::MemoryOutStream out(buffer);
  tree.SaveToStream(out, path, flags);
  return ToHex(buffer->Data(), buffer->DataSize());
}

namespace {

// tree-load HEXFILE FLAGS: the root's MrvXML, then "modified PATH" for each
// marked node in tree order.
void TreeLoad(const Args& args) {
  NeedArgs(args, 2);
  Zantor::TPlxRegistry tree;
  LoadHexFile(tree, args[0], static_cast<uint32_t>(ToUInt(args[1])));
  std::cout << tree.Root()->AsMrvXML();
  std::vector<Zantor::TPlxRegNode*> work{tree.Root()};
  while (!work.empty()) {
    Zantor::TPlxRegNode* node = work.back();
    work.pop_back();
    if (node->Modified()) std::cout << "modified " << node->PathName(true) << "\n";
    for (int32_t k = node->SubNodeCount() - 1; k >= 0; --k) work.push_back(node->SubNode(k));
  }
}

// tree-save HEXFILE PATH FLAGS: loaded with flags 0, the save of the path in hex.
void TreeSave(const Args& args) {
  NeedArgs(args, 3);
  Zantor::TPlxRegistry tree;
  LoadHexFile(tree, args[0], 0);
  std::cout << SavedHex(tree, args[1].c_str(), static_cast<uint32_t>(ToUInt(args[2]))) << "\n";
}

// tree-xml XMLFILE [new-ids]: the hex of the whole tree read from the text,
// then its compact XML with ids.
void TreeXml(const Args& args) {
  NeedArgs(args, 1);
  Zantor::TPlxRegistry tree;
  const std::string text = FileText(args[0]);
  if (args.size() > 1 && args[1] == "new-ids") {
    tree.Root()->CreateFromMrvXML(text, true);
  } else if (args.size() > 1) {
    throw UsageError("unknown option " + args[1]);
  } else {
    tree.CreateFromMrvXML(text);
  }
  std::cout << SavedHex(tree, "", 0) << "\n" << tree.Root()->AsCompactXML(true) << "\n";
}

// tree-values HEXFILE PATH SELECTION: the values form of the path's node.
void TreeValues(const Args& args) {
  NeedArgs(args, 3);
  Zantor::TPlxRegistry tree;
  LoadHexFile(tree, args[0], 0);
  std::cout << tree.GetNode(args[1].c_str(), false, true)->ValuesAsMrvXML(args[2].c_str());
}

const Command kCommands[] = {
    {"tree-load", "<hexfile> <flags>", TreeLoad},
    {"tree-save", "<hexfile> <path> <flags>", TreeSave},
    {"tree-xml", "<xmlfile> [new-ids]", TreeXml},
    {"tree-values", "<hexfile> <path> <selection>", TreeValues},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
