#pragma once

#include <map>
#include <string>

#include "framework/base/guid.h"
#include "framework/base/xml_node.h"
#include "platform/dbi/registry/reg_node.h"

// The MrvXML form of the configuration tree: Node elements (Name, NodeID,
// ClassWord, SecondWord) holding Value elements (Name, ValueType, Value) and
// sub-node elements;
// ValueList (Name, NodeID) holding a selection. Element names are matched
// without regard to ASCII case; other elements are containers.

namespace Zantor {

// The NodeID texts of a read with new ids and the GUIDs given instead.
using MrvXMLGuidMap = std::map<std::string, Guid>;

inline constexpr const char* kMrvXMLDeclaration = "<?xml version='1.0' encoding='utf-8' ?>";
// Attributes of a Node element for the node's class word and second word, in
// the hexadecimal text of the integer values; written only when not 0.
inline constexpr const char* kMrvXMLClassWord = "ClassWord";
inline constexpr const char* kMrvXMLSecondWord = "SecondWord";

// The Value attribute's text of a value of the node.
std::string ValueToMrvXMLText(const TPlxRegNode& node, const TPlxRegBase* value);

// 1 Node, 2 Value, 3 ValueList, 0 other.
int MrvXMLElementKind(const std::string& element_name);
// Reads the element and its following siblings into the node; `depth` counts
// the elements above them in the read, which are refused deeper than
// kMaxNodeLevel (containers and Node elements alike).
void ReadMrvXMLElements(const XMLNode* first, TPlxRegNode* node, MrvXMLGuidMap* map, uint32_t depth = 0);
// An ordinary value from an element with Name, ValueType and Value.
void ReadMrvXMLValue(const XMLNode* element, TPlxRegNode* node);
// A link value from an element of a link type with Name and Value.
void ReadMrvXMLLink(const XMLNode* element, TPlxRegNode* node, const MrvXMLGuidMap* map);
// The links of a read with new ids, by the names as written.
void ResolveMrvXMLLinks(const XMLNode* first, TPlxRegNode* node, const MrvXMLGuidMap& map);

}  // namespace Zantor
