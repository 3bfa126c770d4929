#include <cstdint>

#include "condition/condition_records.h"
#include "messages/tavi_message.h"

using TaviAPI_Namespace::CTaviMessage;

std::string TTaviConditionCondition::Resolve(const TTaviConditionCallbacks& callbacks,
                                             const TTaviConditionInstance& instance) {
  std::string warnings;
  if (start_by) warnings += start_by->Resolve(callbacks, instance);
  if (stop_by) warnings += stop_by->Resolve(callbacks, instance);
  for (TTaviConditionActions* list : {&on_start, &on_stop}) {
    for (const auto& action : *list) {
      if (action) warnings += action->Resolve(callbacks, instance);
    }
  }
  return warnings;
}

void TTaviConditionCondition::Check(const TTaviConditionCallbacks& callbacks) {
  if (stop_by) {
    TTaviSimpleCondition* tree = active ? stop_by.get() : start_by.get();
    if (tree == nullptr || !tree->Evaluate(callbacks)) return;
    active = !active;
  } else {
    if (!start_by) return;
    const bool now = start_by->Evaluate(callbacks);
    if (now == active) return;
    active = now;
  }
  Fire(active ? on_start : on_stop, callbacks);
}

void TTaviConditionCondition::Fire(const TTaviConditionActions& actions, const TTaviConditionCallbacks& callbacks) {
  for (const auto& action : actions) {
    if (action) action->Execute(callbacks);
  }
}

std::string TTaviConditionAction::Resolve(const TTaviConditionCallbacks&, const TTaviConditionInstance& instance) {
  const std::string warning = "Warning: cannot parse action '";
  if (!ApplyActionReplacements(text, instance)) return warning + text + "'\r\n";
  int32_t error = 0;
  int32_t used = 0;
  CTaviMessage* message = CTaviMessage::CreateFromText(text.c_str(), static_cast<int32_t>(text.size()), error, used);
  if (message == nullptr) return warning + text + "'\r\n";
  uint8_t area[kConditionActionCapacity];
  const bool written = CTaviMessage::WriteBinary(message, area, kConditionActionCapacity, error, used);
  message->Release();
  if (!written || used <= 0) {
    binary.clear();
    return warning + text + "'\r\n";
  }
  binary.assign(area, area + used);
  return {};
}

void TTaviConditionAction::Execute(const TTaviConditionCallbacks& callbacks) const {
  if (binary.empty() || callbacks.executeAction == nullptr) return;
  callbacks.executeAction(callbacks.user, delay, binary.data(), static_cast<uint32_t>(binary.size()));
}
