/*
 * Writes templates, instances and actions as XML and makes the deep copies that give each instance
 * a condition of its own. The copy assignments clone trees and actions, the copy constructors lean
 * on them, and AppendInstance uses them to derive an instance's condition from its template.
 */
#include "condition/condition_records.h"

#include "framework/base/xml_node.h"

void TTaviConditionInstance::WriteXml(Zantor::XMLNode& instance_list) const {
  Zantor::XMLNode* element = instance_list.AddChild("instance", "", "name", name);
  for (const auto& [parameter, value] : *this) element->AddChild("replace", "", "id", parameter, "value", value);
}

void TTaviConditionAction::WriteXml(Zantor::XMLNode& parent) const {
  if (delay == 0) {
    parent.AddChild("action", text);
  } else {
    parent.AddChild("action", text, "delay", std::to_string(delay));
  }
}

// Copies the binary form along with text and delay, so a clone of a prepared action is prepared
// too.
std::unique_ptr<TTaviConditionAction> TTaviConditionAction::Clone() const {
  return std::make_unique<TTaviConditionAction>(*this);
}

TTaviConditionActions::TTaviConditionActions(const TTaviConditionActions& other)
    : std::vector<std::unique_ptr<TTaviConditionAction>>() {
  *this = other;
}

TTaviConditionActions& TTaviConditionActions::operator=(const TTaviConditionActions& other) {
  if (this == &other) return *this;
  clear();
  for (const auto& action : other) {
    if (action) push_back(action->Clone());
  }
  return *this;
}

void TTaviConditionActions::WriteXml(Zantor::XMLNode& parent) const {
  for (const auto& action : *this) {
    if (action) action->WriteXml(parent);
  }
}

TTaviConditionCondition::TTaviConditionCondition(const TTaviConditionCondition& other) { *this = other; }

TTaviConditionCondition& TTaviConditionCondition::operator=(const TTaviConditionCondition& other) {
  if (this == &other) return *this;
  start_by.reset();
  stop_by.reset();
  name = other.name;
  if (other.start_by) start_by = other.start_by->Clone();
  if (other.stop_by) stop_by = other.stop_by->Clone();
  on_start = other.on_start;
  on_stop = other.on_stop;
  active = other.active;
  enabled = other.enabled;
  return *this;
}

void TTaviConditionTemplate::WriteXml(Zantor::XMLNode& condition) const {
  Zantor::XMLNode* start = condition.AddChild("start-by");
  if (start_by) start_by->WriteXml(*start);
  // Written only if there is a tree, while the other sections are always written, even empty,
  // because ReadConditionDocument warns when one of them is absent.
  if (stop_by) stop_by->WriteXml(*condition.AddChild("stop-by"));
  on_start.WriteXml(*condition.AddChild("on-start"));
  on_stop.WriteXml(*condition.AddChild("on-stop"));
  Zantor::XMLNode* list = condition.AddChild("instance-list");
  for (const TTaviConditionInstance& instance : instances) instance.WriteXml(*list);
}

void TTaviConditionTemplate::AppendInstance(TTaviConditionInstance instance) {
  // The cast limits the copy to the condition part, so the template's instance lists are not
  // copied along.
  TTaviConditionCondition condition(static_cast<const TTaviConditionCondition&>(*this));
  // The name must be taken before the instance is moved away below. For a template "Door" and an
  // instance "Door1" the new condition is called "Door1". Both lists grow by one entry per call,
  // which keeps their indexes in step.
  condition.name = instance.name;
  instances.push_back(std::move(instance));
  instance_conditions.push_back(std::move(condition));
}
