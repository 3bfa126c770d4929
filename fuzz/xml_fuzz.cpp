// The framework's XML parser on a document text (setup files, condition
// documents, configuration files): a text that parses is written compact and
// indented; the compact text parses again, and its text written again reads
// back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/base/exception.h"
#include "framework/base/xml_node.h"

namespace {

// The compact text of a parsed document, or false when it does not parse.
bool Compact(const std::string& text, std::string& out) {
  Zantor::XMLTree::Ptr tree(new Zantor::XMLTree);
  try {
    tree->Parse(text);
  } catch (const Zantor::ZantorException&) {
    return false;
  }
  out.clear();
  Zantor::XMLNode::WriteXML(tree->GetRootNode().Get(), out, true, 0, 0);
  std::string indented;
  Zantor::XMLNode::WriteXML(tree->GetRootNode().Get(), indented, true, 1, 0);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string once;
  if (!Compact(std::string(reinterpret_cast<const char*>(data), size), once)) return 0;
  // The parser ends a text at a zero byte, and the writer writes a value's
  // zero bytes as they are: such a text does not read back whole.
  if (once.find('\0') != std::string::npos) return 0;
  // Blanks at the end of a value are not kept by the reader (a value written
  // from "&#32;" loses its blank once), so the text is compared from its
  // second writing on.
  std::string twice;
  std::string thrice;
  if (!Compact(once, twice) || !Compact(twice, thrice) || thrice != twice) abort();
  return 0;
}
