/*
 * Carries each operation on a condition tree down from the logical nodes to their operands and
 * joins the results: warnings are strung together, XML elements nested, truth values combined. The
 * nodes own their operands through unique pointers, so a copy of a tree is made by cloning node by
 * node and shares no node with its source. A missing operand is passed over, and the Evaluate
 * methods settle what that means for the truth value.
 */
#include "condition/condition_node.h"

#include "framework/base/xml_node.h"

TTaviSimpleConditions::TTaviSimpleConditions(const TTaviSimpleConditions& other) : std::vector<TTaviConditionNode>() {
  *this = other;
}

TTaviSimpleConditions& TTaviSimpleConditions::operator=(const TTaviSimpleConditions& other) {
  if (this == &other) return *this;
  // The clones are gathered in a local list first, so an exception in Clone leaves the present
  // operands as they were. It also lets `other` lie inside this list's own tree, since the old
  // nodes die only after the copying.
  std::vector<TTaviConditionNode> copy;
  copy.reserve(other.size());
  for (const TTaviConditionNode& node : other) {
    if (node) copy.push_back(node->Clone());
  }
  std::vector<TTaviConditionNode>::operator=(std::move(copy));
  return *this;
}

namespace {

template <class Table>
void ForEachOperand(TTaviSimpleConditions& operands, void (TTaviSimpleCondition::*operation)(Table&), Table& table) {
  for (const TTaviConditionNode& node : operands) {
    if (node) (node.get()->*operation)(table);
  }
}

}  // namespace

void TTaviSimpleConditions::RegisterMrvEvent(TMrvEventHandler& table) {
  ForEachOperand(*this, &TTaviSimpleCondition::RegisterMrvEvent, table);
}

void TTaviSimpleConditions::BindMrvEventState(TMrvEventHandler& table) {
  ForEachOperand(*this, &TTaviSimpleCondition::BindMrvEventState, table);
}

void TTaviSimpleConditions::RegisterPlavikEvent(TPlavikEventHandler& table) {
  ForEachOperand(*this, &TTaviSimpleCondition::RegisterPlavikEvent, table);
}

void TTaviSimpleConditions::BindPlavikEventState(TPlavikEventHandler& table) {
  ForEachOperand(*this, &TTaviSimpleCondition::BindPlavikEventState, table);
}

void TTaviConditionTrue::WriteXml(Zantor::XMLNode& parent) const { parent.AddChild("true"); }

void TTaviConditionFalse::WriteXml(Zantor::XMLNode& parent) const { parent.AddChild("false"); }

std::string TTaviConditionNot::Resolve(const TTaviConditionCallbacks& callbacks, const TTaviConditionInstance& instance) {
  return child ? child->Resolve(callbacks, instance) : std::string();
}

// A "not" without a child is false: child true gives false, child false gives true, no child gives
// false.
bool TTaviConditionNot::Evaluate(const TTaviConditionCallbacks& callbacks) const {
  return child && !child->Evaluate(callbacks);
}

// Written out by hand because the unique pointer in `child` leaves the class without a copy
// constructor.
TTaviConditionNode TTaviConditionNot::Clone() const {
  auto copy = std::make_unique<TTaviConditionNot>();
  if (child) copy->child = child->Clone();
  return copy;
}

void TTaviConditionNot::WriteXml(Zantor::XMLNode& parent) const {
  Zantor::XMLNode* element = parent.AddChild("not");
  if (child) child->WriteXml(*element);
}

void TTaviConditionNot::CollectParameters(ConditionParameterSet& set) const {
  if (child) child->CollectParameters(set);
}

void TTaviConditionNot::RegisterMrvEvent(TMrvEventHandler& table) {
  if (child) child->RegisterMrvEvent(table);
}

void TTaviConditionNot::BindMrvEventState(TMrvEventHandler& table) {
  if (child) child->BindMrvEventState(table);
}

void TTaviConditionNot::RegisterPlavikEvent(TPlavikEventHandler& table) {
  if (child) child->RegisterPlavikEvent(table);
}

void TTaviConditionNot::BindPlavikEventState(TPlavikEventHandler& table) {
  if (child) child->BindPlavikEventState(table);
}

std::string TTaviConditionOperands::Resolve(const TTaviConditionCallbacks& callbacks,
                                            const TTaviConditionInstance& instance) {
  std::string warnings;
  // No early exit here: the operands after a failed one must be resolved too, and their warnings
  // follow in operand order.
  for (const TTaviConditionNode& node : children) {
    if (node) warnings += node->Resolve(callbacks, instance);
  }
  return warnings;
}

void TTaviConditionOperands::WriteXml(Zantor::XMLNode& parent) const {
  Zantor::XMLNode* element = parent.AddChild(element_);
  for (const TTaviConditionNode& node : children) {
    if (node) node->WriteXml(*element);
  }
}

void TTaviConditionOperands::CollectParameters(ConditionParameterSet& set) const {
  for (const TTaviConditionNode& node : children) {
    if (node) node->CollectParameters(set);
  }
}

// True means that a decisive operand was found, not that the node is true. With operands true,
// false, true and `decisive` false, the second ends the loop and the third is not evaluated. An
// empty list gives false, so an empty "and" is true and an empty "or" is false.
bool TTaviConditionOperands::EvaluateUntil(const TTaviConditionCallbacks& callbacks, bool decisive) const {
  for (const TTaviConditionNode& node : children) {
    if (node && node->Evaluate(callbacks) == decisive) return true;
  }
  return false;
}
