#include "condition/condition_leaves.h"

#include <atomic>

#include "condition/condition_records.h"
#include "condition/event_state_table.h"
#include "framework/base/xml_node.h"

using Callbacks = TTaviConditionCallbacks;

const TResourceLeafKind kInputContactOpen{"input-contact-open", &Callbacks::resolveInputContact,
                                          "Warning: input contact '", false, 1};
const TResourceLeafKind kInputContactClosed{"input-contact-closed", &Callbacks::resolveInputContact,
                                            "Warning: input contact '", false, -1};
const TResourceLeafKind kOutputContactOpen{"output-contact-open", &Callbacks::resolveOutputContact,
                                           "Warning: output contact '", false, 1};
const TResourceLeafKind kOutputContactClosed{"output-contact-closed", &Callbacks::resolveOutputContact,
                                             "Warning: output contact '", false, -1};
const TResourceLeafKind kEventActive{"event-active", &Callbacks::resolveEvent, "Warning: event '", true, 1};
const TResourceLeafKind kEventInactive{"event-inactive", &Callbacks::resolveEvent, "Warning: event '", true, 0};
const TResourceLeafKind kAlarmActive{"alarm-active", &Callbacks::resolveAlarm, "Warning: alarm '", true, 1};
const TResourceLeafKind kAlarmInactive{"alarm-inactive", &Callbacks::resolveAlarm, "Warning: alarm '", true, 0};

const TForeignLeafKind kMrvEventActive{"mrv-event-active", "mrv", TForeignProduct::Mrv, &Callbacks::resolveMrvServer,
                                       "Warning: mirrane server '", 0};
const TForeignLeafKind kMrvEventInactive{"mrv-event-inactive", "mrv", TForeignProduct::Mrv,
                                         &Callbacks::resolveMrvServer, "Warning: mirrane server '", 1};
const TForeignLeafKind kPlavikEventActive{"plavik-event-active", "plavik", TForeignProduct::Plavik,
                                          &Callbacks::resolvePlavikServer, "Warning: plavik server '", 0};
const TForeignLeafKind kPlavikEventInactive{"plavik-event-inactive", "plavik", TForeignProduct::Plavik,
                                            &Callbacks::resolvePlavikServer, "Warning: plavik server '", 1};

namespace {

// The host's cells change under the check; each is read whole.
int32_t LoadCell(int32_t* cell) { return std::atomic_ref<int32_t>(*cell).load(std::memory_order_relaxed); }
uint8_t LoadCell(uint8_t* cell) { return std::atomic_ref<uint8_t>(*cell).load(std::memory_order_relaxed); }

std::string MissingLine(const char* prefix, const std::string& name) {
  return prefix + name + "' does not exist!\r\n";
}

}  // namespace

std::string TTaviResourceLeaf::Resolve(const TTaviConditionCallbacks& callbacks, const TTaviConditionInstance& instance) {
  ApplyReplacements(name, instance);
  const TTaviConditionResolveResource resolver = callbacks.*(kind_->resolver);
  if (resolver != nullptr && resolver(callbacks.user, name.c_str(), &id, &state)) return {};
  return MissingLine(kind_->warning, name);
}

bool TTaviResourceLeaf::Evaluate(const TTaviConditionCallbacks&) const {
  if (state == nullptr) return false;
  if (kind_->byte_state) return (LoadCell(static_cast<uint8_t*>(state)) != 0) == (kind_->match != 0);
  return LoadCell(static_cast<int32_t*>(state)) == kind_->match;
}

void TTaviResourceLeaf::WriteXml(Zantor::XMLNode& parent) const { parent.AddChild(kind_->element, "", "id", name); }

void TTaviResourceLeaf::CollectParameters(ConditionParameterSet& set) const { ScanConditionParameters(set, name); }

std::string TTaviForeignEventLeaf::Resolve(const TTaviConditionCallbacks& callbacks,
                                           const TTaviConditionInstance& instance) {
  ApplyReplacements(server, instance);
  ApplyReplacements(event, instance);
  if (server.empty()) return {};
  const TTaviConditionResolveServer resolver = callbacks.*(kind_->resolver);
  if (resolver != nullptr && resolver(callbacks.user, server.c_str())) return {};
  return MissingLine(kind_->warning, server);
}

bool TTaviForeignEventLeaf::Evaluate(const TTaviConditionCallbacks&) const {
  return state != nullptr && LoadCell(state) == kind_->match;
}

void TTaviForeignEventLeaf::WriteXml(Zantor::XMLNode& parent) const {
  parent.AddChild(kind_->element, "", kind_->server_attribute, server, "id", event);
}

void TTaviForeignEventLeaf::CollectParameters(ConditionParameterSet& set) const {
  ScanConditionParameters(set, server);
  ScanConditionParameters(set, event);
}

void TTaviForeignEventLeaf::RegisterMrvEvent(TMrvEventHandler& table) {
  if (kind_->product == TForeignProduct::Mrv) table.Register(server, event);
}

void TTaviForeignEventLeaf::BindMrvEventState(TMrvEventHandler& table) {
  if (kind_->product == TForeignProduct::Mrv) state = table.StateCell(server, event);
}

void TTaviForeignEventLeaf::RegisterPlavikEvent(TPlavikEventHandler& table) {
  if (kind_->product == TForeignProduct::Plavik) table.Register(server, event);
}

void TTaviForeignEventLeaf::BindPlavikEventState(TPlavikEventHandler& table) {
  if (kind_->product == TForeignProduct::Plavik) state = table.StateCell(server, event);
}
