// The configuration tree's MrvXML readers from any text (the first byte picks
// the reader): a read fails with a framework error or builds nodes; the tree's
// texts parse again as XML and its node index holds no more than its nodes
// (a NodeID given twice files only the first node).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "framework/base/xml_node.h"
#include "platform/dbi/registry/registry.h"

namespace {

int32_t CountNodes(Zantor::TPlxRegNode* node) {
  int32_t count = 0;
  std::vector<Zantor::TPlxRegNode*> work{node};
  while (!work.empty()) {
    Zantor::TPlxRegNode* next = work.back();
    work.pop_back();
    ++count;
    for (int32_t k = 0; k < next->SubNodeCount(); ++k) work.push_back(next->SubNode(k));
  }
  return count;
}

void ParseOrAbort(const std::string& text) {
  Zantor::XMLTree::Ptr tree(new Zantor::XMLTree());
  try {
    tree->Parse(text);
  } catch (const Zantor::ZantorException&) {
    abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  Zantor::TPlxRegistry tree;
  try {
    switch (data[0] % 3) {
      case 0:
        tree.CreateFromMrvXML(text);
        break;
      case 1:
        tree.Root()->CreateFromMrvXML(text, false);
        break;
      default:
        tree.Root()->CreateFromMrvXML(text, true);
        break;
    }
  } catch (const Zantor::ZantorException&) {
  }
  if (CountNodes(tree.Root()) < tree.NodeIndex().Count()) abort();
  ParseOrAbort(tree.Root()->AsMrvXML());
  ParseOrAbort(tree.Root()->AsCompactXML(true));
  ParseOrAbort(tree.Root()->ValuesAsMrvXML("a;/a;X"));
  return 0;
}
