// Commands for the XML tree and the settings file. Written XML goes to stdout
// as it is (CR LF included).
#include <iostream>
#include <memory>
#include <string>

#include "framework/base/config_file.h"
#include "framework/base/text_convert.h"
#include "framework/base/xml_node.h"
#include "framework/base/xml_search.h"
#include "framework/probe/probe.h"

namespace zantor_probe {

namespace {

Zantor::XMLTree::Ptr ReadTree(const std::string& file) {
  Zantor::XMLTree::Ptr tree(new Zantor::XMLTree);
  tree->ParseFile(file);
  return tree;
}

void XmlParse(const Args& args) {
  NeedArgs(args, 1);
  const std::string mode = args.size() > 1 ? args[1] : "compact";
  if (mode != "compact" && mode != "indent") throw UsageError("mode is compact or indent");
  Zantor::XMLTree::Ptr tree = ReadTree(args[0]);
  std::string out;
  Zantor::XMLNode::WriteXML(tree->GetRootNode().Get(), out, true, mode == "indent" ? 1 : 0, 0);
  std::cout << out;
}

// attribute:N, value:V, ivalue:V, attribute-value:N:V, multiple:N1:V1:N2:V2
std::unique_ptr<Zantor::XMLSearchCriteria> CriteriaOf(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (true) {
    const size_t colon = text.find(':', start);
    parts.push_back(text.substr(start, colon - start));
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  const std::string& kind = parts[0];
  if (kind == "attribute" && parts.size() == 2) return Zantor::CreateXMLSearchForAttribute(parts[1]);
  if (kind == "value" && parts.size() == 2) return Zantor::CreateXMLSearchForValue(parts[1]);
  if (kind == "ivalue" && parts.size() == 2) return Zantor::CreateXMLSearchForValueICase(parts[1]);
  if (kind == "attribute-value" && parts.size() == 3) {
    return Zantor::CreateXMLSearchForAttributeValue(parts[1], parts[2]);
  }
  if (kind == "multiple" && parts.size() == 5) {
    return Zantor::CreateXMLSearchForMultipleAttributeValue(parts[1], parts[2], parts[3], parts[4]);
  }
  throw UsageError("unknown criteria: " + text);
}

// Prints "found" and the match, or "not found"; with "collect" the result and
// every collected copy, one per line.
void XmlFind(const Args& args) {
  NeedArgs(args, 2);
  Zantor::XMLTree::Ptr tree = ReadTree(args[0]);
  std::unique_ptr<Zantor::XMLSearchCriteria> criteria;
  bool collect = false;
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "collect") {
      collect = true;
    } else {
      criteria = CriteriaOf(args[i]);
    }
  }
  Zantor::XMLNode::Ptr collector(collect ? new Zantor::XMLNode("collector") : nullptr);
  Zantor::XMLNode* found = nullptr;
  const bool result = tree->GetRootNode()->FindChild(args[1], found, criteria.get(), collector.Get());
  std::string out = result ? "found" : "not found";
  if (found != nullptr) {
    out += '\t';
    Zantor::XMLNode::Write(found, out, false, false, false, 0);
  }
  out += '\n';
  if (collector) {
    for (Zantor::XMLNode* copy = collector->FirstChild(); copy != nullptr; copy = copy->NextSibling()) {
      Zantor::XMLNode::Write(copy, out, false, false, false, 0);
      out += '\n';
    }
    collector->ReleaseLinks(false);
  }
  std::cout << out;
}

// Prints found, name and value, TAB-separated; an empty file name is the default file.
void ConfigGet(const Args& args) {
  NeedArgs(args, 2);
  Zantor::ConfigurationFile::Ptr file(new Zantor::ConfigurationFile(Zantor::Utf8ToWide(args[0])));
  const Zantor::ConfigValue value = file->GetValue(Zantor::Utf8ToWide(args[1]));
  std::cout << value.found << '\t' << Zantor::WideToUtf8(value.name) << '\t' << Zantor::WideToUtf8(value.value)
            << '\n';
}

const Command kCommands[] = {
    {"xml-parse", "<file> [compact|indent]", XmlParse},
    {"xml-find", "<file> <path> [attribute:N|value:V|ivalue:V|attribute-value:N:V|multiple:N1:V1:N2:V2] [collect]",
     XmlFind},
    {"config-get", "<file> <path>", ConfigGet},
};

ProbeCommands registered(kCommands);

}  // namespace

}  // namespace zantor_probe
