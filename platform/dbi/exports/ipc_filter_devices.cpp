// The device list document and the MAC texts of the device filter.
#include <cstring>

#include "framework/base/exception.h"
#include "framework/base/xml_node.h"
#include "platform/dbi/exports/ipc_filter.h"

namespace {

int HexDigit(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

[[noreturn]] void BadMAC() { Zantor::ThrowInvalidParameter("strwMACAddress", "TMACAddress:ConvertFromString"); }

}  // namespace

TMACAddress TMACAddress::FromText(const std::u16string& text) {
  std::u16string digits;
  for (const char16_t c : text) {
    if (c != u':' && c != u'-') digits.push_back(c);
  }
  if (digits.size() % 2 != 0 || digits.size() > 2 * sizeof(Bytes)) BadMAC();
  TMACAddress mac;
  for (size_t i = 0; i < digits.size(); i += 2) {
    const int high = HexDigit(digits[i]);
    const int low = HexDigit(digits[i + 1]);
    if (high < 0 || low < 0) BadMAC();
    mac.Bytes[mac.Length++] = static_cast<uint8_t>(high << 4 | low);
  }
  return mac;
}

std::u16string TMACAddress::ToText(char16_t separator) const {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  std::u16string text;
  for (uint8_t i = 0; i < Length; ++i) {
    if (i != 0 && separator != 0) text.push_back(separator);
    text.push_back(kDigits[Bytes[i] >> 4]);
    text.push_back(kDigits[Bytes[i] & 15]);
  }
  return text;
}

bool TMACAddress::operator==(const TMACAddress& other) const {
  return Length == other.Length && std::memcmp(Bytes, other.Bytes, Length) == 0;
}

void TIPCFilterList::ReadDevices(const std::string& text, std::vector<Entry>& entries) {
  // The nodes link each other; their links go also when the read fails.
  struct Tree {
    Zantor::XMLNode::Ptr root{new Zantor::XMLNode()};
    ~Tree() { root->ReleaseLinks(true); }
  } tree;
  const Zantor::XMLNode::Ptr& root = tree.root;
  Zantor::XMLNode::Parse(root.Get(), text, nullptr);
  for (Zantor::XMLNode* node = root->FirstChild(); node != nullptr; node = node->NextSibling()) {
    if (node->GetName() != "TCamInfo") Zantor::ThrowInvalidParameter("xml", "FromXML");
    Entry entry;
    entry.Name = node->GetAttributeText(u"Name");
    entry.MAC = TMACAddress::FromText(node->GetAttributeText(u"MAC"));
    entry.IPv4 = node->GetAttributeText(u"IPv4");
    entry.IPv6 = node->GetAttributeText(u"IPv6");
    const auto server_of = [](const Zantor::XMLNode& element) {
      return Server{element.GetAttributeText(u"Server"), element.GetAttributeText(u"Server-IPv4"),
                    element.GetAttributeText(u"Server-IPv6")};
    };
    entry.Servers[0] = server_of(*node);
    for (Zantor::XMLNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling()) {
      entry.Servers.push_back(server_of(*child));
    }
    entries.push_back(std::move(entry));
  }
}

