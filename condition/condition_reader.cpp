/*
 * Turns the XML text of a condition list into templates and writes what it finds amiss into a
 * report string, going on with the rest where it can. ReadConditionDocument parses the text, looks
 * up the sections of each condition and hands them to the readers for trees, actions and
 * instances. Trees are built by ReadConditionChild, which picks the one child of a section or a
 * "not", and ReadConditionNode, which builds the node; they call each other and count the depth.
 * Instances come last, because each takes a copy of the condition as read so far.
 */
#include <cctype>
#include <cstdint>
#include <exception>

#include "condition/condition_document.h"
#include "condition/condition_leaves.h"
#include "framework/base/xml_node.h"

namespace {

using Zantor::XMLNode;

// The tree elements in the order in which a section's child is looked for.
enum class TreeKind { True, False, Not, And, Or, Resource, Foreign };
// Ties an element name to its node class. `kind` selects the unchecked static_cast in
// ReadConditionNode, so it must fit the class that `make` builds: Resource for a
// TTaviResourceLeaf, Foreign for a TTaviForeignEventLeaf.
struct TreeElement {
  const char* name;
  TreeKind kind;
  TTaviConditionNode (*make)();
};

// Gives each node class a plain function of one common signature, so that the table can hold it as
// a pointer.
template <class T>
TTaviConditionNode Make() {
  return std::make_unique<T>();
}

// The order counts: ReadConditionChild takes the first entry that has a matching child, whatever
// the order in the document.
constexpr TreeElement kTreeElements[] = {
    {"true", TreeKind::True, Make<TTaviConditionTrue>},
    {"false", TreeKind::False, Make<TTaviConditionFalse>},
    {"not", TreeKind::Not, Make<TTaviConditionNot>},
    {"and", TreeKind::And, Make<TTaviConditionAnd>},
    {"or", TreeKind::Or, Make<TTaviConditionOr>},
    {"input-contact-open", TreeKind::Resource, Make<TTaviConditionInputContactOpen>},
    {"input-contact-closed", TreeKind::Resource, Make<TTaviConditionInputContactClosed>},
    {"output-contact-open", TreeKind::Resource, Make<TTaviConditionOutputContactOpen>},
    {"output-contact-closed", TreeKind::Resource, Make<TTaviConditionOutputContactClosed>},
    {"event-active", TreeKind::Resource, Make<TTaviConditionEventActive>},
    {"event-inactive", TreeKind::Resource, Make<TTaviConditionEventInactive>},
    {"mrv-event-active", TreeKind::Foreign, Make<TTaviConditionMirraneEventActive>},
    {"mrv-event-inactive", TreeKind::Foreign, Make<TTaviConditionMirraneEventInactive>},
    {"plavik-event-active", TreeKind::Foreign, Make<TTaviConditionPlavikEventActive>},
    {"plavik-event-inactive", TreeKind::Foreign, Make<TTaviConditionPlavikEventInactive>},
    {"alarm-active", TreeKind::Resource, Make<TTaviConditionAlarmActive>},
    {"alarm-inactive", TreeKind::Resource, Make<TTaviConditionAlarmInactive>},
};

// The first child of exactly that name.
const XMLNode* FindSection(const XMLNode& element, const char* name) {
  // Looks at direct children only and compares with case, so a section written "Start-By" is not
  // found as "start-by". Null means that there is none.
  for (const XMLNode* child = element.FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (child->GetName() == name) return child;
  }
  return nullptr;
}

void Warn(std::string& report, const std::string& condition_name, const std::string& label, const std::string& detail) {
  // The exclamation mark and the line end are added here, so callers pass the detail without them,
  // as in: Warning: condition 'Door' ['on-start']: unexpected node 'foo'!
  report += "Warning: condition '" + condition_name + "' ['" + label + "']: " + detail + "!\r\n";
}

void WarnUnexpected(std::string& report, const std::string& condition_name, const std::string& label,
                    const std::string& element) {
  Warn(report, condition_name, label, "unexpected node '" + element + "'");
}

// Leading white space skipped, digits up to the first other character, no
// digits 0, beyond 32 bits 4294967295.
uint32_t ReadDelay(const std::string& text) {
  size_t at = 0;
  while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
  // 64 bits wide so that overflow shows before it can wrap: the value is at most 4294967295 before
  // each step, and ten times that plus 9 still fits. "250 ms" gives 250, "-5" gives 0 because the
  // minus sign is no digit, and "4294967296" gives 4294967295.
  uint64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    value = value * 10 + static_cast<uint64_t>(text[at] - '0');
    if (value > UINT32_MAX) return UINT32_MAX;
  }
  return static_cast<uint32_t>(value);
}

}  // namespace

// Fills the slot with one child of a section or of a "not". If the element holds "or" followed by
// "true", the result is the "true" node, since that name comes first in the table, and the "or" is
// left unread without a warning. The slot ends up null when nothing fits.
void ReadConditionChild(const std::string& condition_name, const std::string& label, TTaviConditionNode& slot,
                        const XMLNode& element, std::string& report, int depth) {
  slot.reset();
  for (const TreeElement& kind : kTreeElements) {
    if (const XMLNode* child = FindSection(element, kind.name)) {
      // Together with the step in the operand loop of ReadConditionNode this makes each level of
      // nesting count as one, be it under "not", "and" or "or".
      ReadConditionNode(condition_name, label, slot, *child, report, depth + 1);
      return;
    }
  }
  // Reached only when no table name matched. An empty element gives no warning, and of several
  // unknown children only the first is named.
  if (element.FirstChild() != nullptr) WarnUnexpected(report, condition_name, label, element.FirstChild()->GetName());
}

// Builds the node for `element` itself and then its operands or attributes. The slot stays null if
// the name is unknown or the depth is exceeded; both are reported as an unexpected node.
void ReadConditionNode(const std::string& condition_name, const std::string& label, TTaviConditionNode& slot,
                       const XMLNode& element, std::string& report, int depth) {
  slot.reset();
  const TreeElement* kind = nullptr;
  // Bounds the recursion, and with it the stack use, for deeply nested input. A node at exactly
  // kConditionTreeMaxDepth is still read; one level deeper, the name is not looked up and the
  // subtree is dropped.
  if (depth <= kConditionTreeMaxDepth) {
    for (const TreeElement& candidate : kTreeElements) {
      // Case is ignored here, so an operand "AND" is taken as "and".
      if (Zantor::TextEqualsICase(element.GetName(), candidate.name)) {
        kind = &candidate;
        break;
      }
    }
  }
  if (kind == nullptr) {
    WarnUnexpected(report, condition_name, label, element.GetName());
    return;
  }
  slot = kind->make();
  switch (kind->kind) {
    case TreeKind::True:
    case TreeKind::False:
      return;
    case TreeKind::Not:
      // The depth is passed on unchanged because ReadConditionChild adds the one for the child.
      ReadConditionChild(condition_name, label, static_cast<TTaviConditionNot&>(*slot).child, element, report, depth);
      return;
    case TreeKind::And:
    case TreeKind::Or: {
      TTaviSimpleConditions& children = static_cast<TTaviConditionOperands&>(*slot).children;
      for (const XMLNode* child = element.FirstChild(); child != nullptr; child = child->NextSibling()) {
        // An operand that cannot be read leaves its warning but no entry in the list, so an "and"
        // of one known and one unknown element is decided by the known one alone.
        TTaviConditionNode operand;
        ReadConditionNode(condition_name, label, operand, *child, report, depth + 1);
        if (operand) children.push_back(std::move(operand));
      }
      return;
    }
    case TreeKind::Resource:
    case TreeKind::Foreign:
      break;
  }
  std::string id;
  // A missing id is only warned about: the leaf stays in the tree with an empty one.
  if (element.HasAttribute("id")) {
    id = element.GetAttribute("id");
  } else {
    Warn(report, condition_name, label, std::string("attribute 'id' is missing in '") + kind->name + "'");
  }
  if (kind->kind == TreeKind::Resource) {
    static_cast<TTaviResourceLeaf&>(*slot).name = std::move(id);
    return;
  }
  auto& leaf = static_cast<TTaviForeignEventLeaf&>(*slot);
  leaf.event = std::move(id);
  // The leaf's kind names the attribute, "mrv" or "plavik". If it is absent, `server` stays empty
  // and no warning is written.
  if (element.HasAttribute(leaf.Kind().server_attribute)) leaf.server = element.GetAttribute(leaf.Kind().server_attribute);
}

void ReadConditionActions(const std::string& condition_name, const std::string& label, TTaviConditionActions& actions,
                          const XMLNode& element, std::string& report) {
  actions.clear();
  for (const XMLNode* child = element.FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (!Zantor::TextEqualsICase(child->GetName(), "action")) {
      WarnUnexpected(report, condition_name, label, child->GetName());
      continue;
    }
    // No delay attribute means 0, which matches TTaviConditionAction::WriteXml, where a delay of 0
    // is left out.
    const uint32_t delay = child->HasAttribute("delay") ? ReadDelay(child->GetAttribute("delay")) : 0;
    actions.push_back(std::make_unique<TTaviConditionAction>(child->GetText(), delay));
  }
}

void ReadConditionInstance(const std::string& condition_name, const std::string& label,
                           TTaviConditionInstance& instance, const XMLNode& element, std::string& report) {
  if (element.HasAttribute("name")) {
    instance.name = element.GetAttribute("name");
  } else {
    Warn(report, condition_name, label, "attribute 'name' expected");
  }
  for (const XMLNode* child = element.FirstChild(); child != nullptr; child = child->NextSibling()) {
    if (!Zantor::TextEqualsICase(child->GetName(), "replace")) {
      WarnUnexpected(report, condition_name, label, child->GetName());
    } else if (child->HasAttribute("id") && child->HasAttribute("value")) {
      // If an id comes twice, the later value wins: "door" with 1 and then with 2 leaves 2.
      instance.insert_or_assign(child->GetAttribute("id"), child->GetAttribute("value"));
    } else {
      Warn(report, condition_name, label, "attributes 'id' and 'value' expected");
    }
  }
}

// Appends to `templates` and `report` without clearing either, so earlier entries stay.
void ReadConditionDocument(TTaviConditionTemplates& templates, const std::string& text, std::string& report) {
  Zantor::XMLTree::Ptr tree(new Zantor::XMLTree());
  if (!text.empty()) {
    // A parse error goes into the report and does not leave this function. The walk below then
    // goes on with whatever the tree holds.
    try {
      tree->Parse(text);
    } catch (const std::exception& error) {
      report += error.what();
      report += "\r\n";
    } catch (...) {
      report += "Exception on parse document!\r\n";
    }
  }
  const XMLNode::Ptr root = tree->GetRootNode();
  // Tested before the root's name, so a document without child elements ends here without a
  // message of its own, whatever its root is called.
  if (root->FirstChild() == nullptr) return;
  if (!Zantor::TextEqualsICase(root->GetName(), "condition-list")) {
    report += "Error: root node is '" + root->GetName() + "', 'condition-list' expected!\r\n";
    return;
  }
  for (const XMLNode* element = root->FirstChild(); element != nullptr; element = element->NextSibling()) {
    if (!Zantor::TextEqualsICase(element->GetName(), "condition")) {
      report += "Error: following node found: '" + element->GetName() + "', 'condition' expected!\r\n";
      // Only this element is skipped; the conditions after it are still read.
      continue;
    }
    if (!element->HasAttribute("name")) {
      report += "Error: attribute 'name' expected!\r\n";
      continue;
    }
    TTaviConditionTemplate condition;
    condition.name = element->GetAttribute("name");
    const XMLNode* start_by = FindSection(*element, "start-by");
    const XMLNode* stop_by = FindSection(*element, "stop-by");
    const XMLNode* on_start = FindSection(*element, "on-start");
    const XMLNode* on_stop = FindSection(*element, "on-stop");
    const XMLNode* instance_list = FindSection(*element, "instance-list");
    // "stop-by" is left out on purpose of the check: it is optional, and without it the condition
    // follows the start-by tree alone.
    const std::pair<const XMLNode*, const char*> required[] = {
        {start_by, "start-by"}, {on_start, "on-start"}, {on_stop, "on-stop"}, {instance_list, "instance-list"}};
    for (const auto& [section, section_name] : required) {
      if (section == nullptr) {
        report += "Warning: condition '" + condition.name + "': node '" + section_name + "' expected!\r\n";
      }
    }
    if (start_by) ReadConditionChild(condition.name, "start-by", condition.start_by, *start_by, report);
    if (stop_by) ReadConditionChild(condition.name, "stop-by", condition.stop_by, *stop_by, report);
    if (on_start) ReadConditionActions(condition.name, "on-start", condition.on_start, *on_start, report);
    if (on_stop) ReadConditionActions(condition.name, "on-stop", condition.on_stop, *on_stop, report);
    // Must stay after the four sections above: AppendInstance copies the trees and actions at the
    // time of the call, and any section read later would be absent from the instance's condition.
    if (instance_list) {
      for (const XMLNode* child = instance_list->FirstChild(); child != nullptr; child = child->NextSibling()) {
        if (!Zantor::TextEqualsICase(child->GetName(), "instance")) {
          WarnUnexpected(report, condition.name, "instance-list", child->GetName());
          continue;
        }
        TTaviConditionInstance instance;
        ReadConditionInstance(condition.name, "instance-list", instance, *child, report);
        condition.AppendInstance(std::move(instance));
      }
    }
    // Appended even when sections were missing or gave warnings; a missing tree is then null and a
    // missing action list empty.
    templates.push_back(std::move(condition));
  }
}
