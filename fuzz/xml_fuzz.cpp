// The framework's XML parser on a document text (setup files, condition
// documents, configuration files), and whole round trips: a text that parses
// is written compact and indented; the compact text parses into the same tree
// (names, values, attributes and their order, children), and that tree is
// written to the same bytes again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/base/exception.h"
#include "framework/base/xml_node.h"

namespace {

Zantor::XMLTree::Ptr Parsed(const std::string& text) {
  Zantor::XMLTree::Ptr tree(new Zantor::XMLTree);
  try {
    tree->Parse(text);
  } catch (const Zantor::ZantorException&) {
    return Zantor::XMLTree::Ptr();
  }
  return tree;
}

std::string Compact(const Zantor::XMLTree& tree) {
  std::string out;
  Zantor::XMLNode::WriteXML(tree.GetRootNode().Get(), out, true, 0, 0);
  return out;
}

// The nodes, their following siblings and everything below them are equal.
bool SameNodes(const Zantor::XMLNode* a, const Zantor::XMLNode* b) {
  for (; a != nullptr && b != nullptr; a = a->NextSibling(), b = b->NextSibling()) {
    if (a->GetName() != b->GetName() || a->GetText() != b->GetText()) return false;
    const Zantor::XMLNode::Attributes& x = a->GetAttributes();
    const Zantor::XMLNode::Attributes& y = b->GetAttributes();
    if (x.size() != y.size()) return false;
    for (size_t k = 0; k < x.size(); ++k) {
      if (x[k].name != y[k].name || x[k].value.ConvertToString() != y[k].value.ConvertToString()) return false;
    }
    if (!SameNodes(a->FirstChild(), b->FirstChild())) return false;
  }
  return a == nullptr && b == nullptr;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Zantor::XMLTree::Ptr first = Parsed(std::string(reinterpret_cast<const char*>(data), size));
  if (!first) return 0;
  const std::string once = Compact(*first);
  std::string indented;
  Zantor::XMLNode::WriteXML(first->GetRootNode().Get(), indented, true, 1, 0);
  const Zantor::XMLTree::Ptr second = Parsed(once);
  if (!second || !SameNodes(first->GetRootNode().Get(), second->GetRootNode().Get())) abort();
  if (Compact(*second) != once) abort();
  return 0;
}
