/*
 * Builds an XML tree with one child per template, filled by the template's own WriteXml, and
 * replaces the caller's text with the serialized tree.
 */
#include "condition/condition_document.h"
#include "framework/base/xml_node.h"

void WriteConditionDocument(const TTaviConditionTemplates& templates, std::string& text) {
  Zantor::XMLTree::Ptr tree(new Zantor::XMLTree());
  Zantor::XMLNode::Ptr root = tree->GetRootNode();
  root->SetName("condition-list");
  for (const TTaviConditionTemplate& condition : templates) {
    condition.WriteXml(*root->AddChild("condition", "", "name", condition.name));
  }
  text.clear();
  Zantor::XMLNode::Write(root.Get(), text, false, true, true, 0);
}
