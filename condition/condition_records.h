// Templates, instances, conditions and actions of the condition engine, with
// their deep-copy rules: no two conditions ever share a node or an action.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "condition/condition_node.h"
#include "condition/condition_text.h"

namespace Zantor {
class XMLNode;
}

// Room for an action's binary transfer form.
inline constexpr int32_t kConditionActionCapacity = 2048;

// One instance of a template: its name and its parameter values.
class TTaviConditionInstance : public TTaviConditionReplacements {
 public:
  // Appends "instance" with one "replace" per parameter, in key order.
  void WriteXml(Zantor::XMLNode& instance_list) const;

  std::string name;
};

class TTaviConditionAction {
 public:
  TTaviConditionAction() = default;
  TTaviConditionAction(std::string text, uint32_t delay) : text(std::move(text)), delay(delay) {}
  virtual ~TTaviConditionAction() = default;
  // Appends "action" with the text and, unless 0, the delay.
  virtual void WriteXml(Zantor::XMLNode& parent) const;
  virtual std::unique_ptr<TTaviConditionAction> Clone() const;
  // Substitutes the instance's parameters and prepares the binary form;
  // returns a warning line when the text cannot be made into an action.
  virtual std::string Resolve(const TTaviConditionCallbacks& callbacks, const TTaviConditionInstance& instance);
  // Hands the prepared action with its delay to the host, if both are there.
  virtual void Execute(const TTaviConditionCallbacks& callbacks) const;

  std::string text;              // the action's text form
  std::vector<uint8_t> binary;   // its binary transfer form, empty until prepared
  uint32_t delay = 0;            // ms
};

// Owned actions in list order; null entries are skipped and not copied.
class TTaviConditionActions : public std::vector<std::unique_ptr<TTaviConditionAction>> {
 public:
  TTaviConditionActions() = default;
  TTaviConditionActions(const TTaviConditionActions& other);
  TTaviConditionActions& operator=(const TTaviConditionActions& other);
  TTaviConditionActions(TTaviConditionActions&&) = default;
  TTaviConditionActions& operator=(TTaviConditionActions&&) = default;

  void WriteXml(Zantor::XMLNode& parent) const;
};

class TTaviConditionCondition {
 public:
  TTaviConditionCondition() = default;
  // Trees cloned, actions cloned, name and both flags copied.
  TTaviConditionCondition(const TTaviConditionCondition& other);
  TTaviConditionCondition& operator=(const TTaviConditionCondition& other);
  TTaviConditionCondition(TTaviConditionCondition&&) = default;
  TTaviConditionCondition& operator=(TTaviConditionCondition&&) = default;

  // Resolves both trees and prepares every action; the warning lines.
  std::string Resolve(const TTaviConditionCallbacks& callbacks, const TTaviConditionInstance& instance);
  // With a stop-by tree: hysteresis (only one tree evaluated); without: the
  // start-by tree's level. Fires the list of the new state on a change.
  void Check(const TTaviConditionCallbacks& callbacks);

  std::string name;
  TTaviConditionNode start_by;
  TTaviConditionNode stop_by;
  TTaviConditionActions on_start;
  TTaviConditionActions on_stop;
  bool active = false;
  bool enabled = true;

 private:
  static void Fire(const TTaviConditionActions& actions, const TTaviConditionCallbacks& callbacks);
};

using TTaviConditionConditions = std::vector<TTaviConditionCondition>;
using TTaviConditionInstances = std::vector<TTaviConditionInstance>;

// A template's own condition, and per instance definition a condition of its
// own (same index) that bears the instance's name.
class TTaviConditionTemplate : public TTaviConditionCondition {
 public:
  // Fills the "condition" element: the sections and the instance list.
  void WriteXml(Zantor::XMLNode& condition) const;
  // Appends the instance and a copy of the template's own condition named after it.
  void AppendInstance(TTaviConditionInstance instance);

  TTaviConditionConditions instance_conditions;
  TTaviConditionInstances instances;
};

using TTaviConditionTemplates = std::vector<TTaviConditionTemplate>;
