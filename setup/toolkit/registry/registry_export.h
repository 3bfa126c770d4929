// The one-way exports of a whole registry tree: an XML document and an
// indented text, both with CR LF lines, subkeys before values.
#pragma once

#include <string>

class TQsmRegNode;
class TQsmRegistry;

// The XML document of the tree below root: every key an element named after
// the key, every value one line with its element and text; the document is
// well formed whatever the names and texts hold.
std::string XmlExportOf(const TQsmRegNode& root);
// The text form: keys by name, values as "name: text" and two blanks; a line
// break inside a name or text is written as CR LF too.
std::string TextExportOf(const TQsmRegNode& root);

// The element names the XML form gives a key and a value.
std::string XmlKeyElementName(const std::string& name);
std::string XmlValueElementName(const std::string& name);

// Write the tree into the file, whole or not at all: a file that cannot be
// written is left as it was; false then, with errno telling why.
bool ExportXml(const TQsmRegistry& tree, const std::string& fileName);
bool ExportText(const TQsmRegistry& tree, const std::string& fileName);
