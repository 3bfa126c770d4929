// The record exports of time ranges and of behavioural rules with their
// reactions and triggers.
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/registry/client_setup/media_setup_records.h"
#include "platform/dbi/setup/records_shape.h"

namespace {

// The action entry reads call the function only with a user value.
TPlxDBIStringCallbackW CallbackWithUser(TPlxDBIStringCallbackW callback, void* user) {
  return user != nullptr ? callback : nullptr;
}

}  // namespace

extern "C" {

PLXDBI_API bool PlxRegistry_GetTimeRanges(uint32_t registry, TPlxDBIGuidCallback callback, void* user,
                                          int32_t* result) {
  return RecordExport("PlxRegistry_GetTimeRanges", registry, result, [&](CPlxClientSetup& setup) {
    TPlxGuidCallbackReceiver receiver(callback, user, true);
    return GetTimeRanges(setup, receiver);
  });
}

PLXDBI_API bool PlxRegistry_GetTimeRangeName(uint32_t registry, TPlxDBIStringCallbackW callback,
                                             const uint8_t* time_range, void* user, int32_t* result) {
  return RecordExport("PlxRegistry_GetTimeRangeName", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        std::u16string name;
                        const TPlxSetupResult code =
                            GetTimeRangeName(setup, IdArgument(call, time_range, "time range"), name);
                        if (code == srOk) DeliverRecordText(callback, user, name);
                        return code;
                      });
}

PLXDBI_API bool PlxRegistry_GetTimeRangeOrder(uint32_t registry, const uint8_t* time_range, int32_t* order,
                                              int32_t* result) {
  return RecordExport("PlxRegistry_GetTimeRangeOrder", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        int32_t read = 0;
                        const TPlxSetupResult code =
                            setup.GetTimeRangeOrder(IdArgument(call, time_range, "time range"), read);
                        if (code == srOk) PutOutput(order, read);
                        return code;
                      });
}

PLXDBI_API bool PlxRegistry_GetBehaviouralRuleSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                       const uint8_t* rule, int32_t* order, void* user,
                                                       int32_t* result) {
  return RecordExport("PlxRegistry_GetBehaviouralRuleSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        int32_t read = 0;
                        std::u16string name;
                        const TPlxSetupResult code =
                            GetBehaviouralRuleSettings(setup, IdArgument(call, rule, "rule"), read, name);
                        if (code != srOk) return code;
                        PutOutput(order, read);
                        DeliverRecordText(callback, user, name);
                        return code;
                      });
}

PLXDBI_API bool PlxRegistry_SetBehaviouralRuleSettings(uint32_t registry, uint8_t* rule, int32_t* order,
                                                       const char16_t* name, int32_t* result) {
  return RecordExport("PlxRegistry_SetBehaviouralRuleSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        InOutId id(call, rule, "rule");
                        if (order == nullptr) RaiseInvalidParameter(call.ExportName(), "order");
                        return setup.SetBehaviouralRuleSettings(id.Value(), *order, name);
                      });
}

PLXDBI_API bool PlxRegistry_GetBehaviouralRuleReactions(uint32_t registry, TPlxDBIGuidCallback callback,
                                                        const uint8_t* rule, void* user, int32_t* result) {
  return IdListExport("PlxRegistry_GetBehaviouralRuleReactions", registry, callback, rule, "rule", user, result,
                      &CPlxClientSetup::GetBehaviouralRuleReactions);
}

PLXDBI_API bool PlxRegistry_GetBehaviouralRuleReactionSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                               const uint8_t* reaction, int32_t* type,
                                                               int32_t* order, void* user, int32_t* result) {
  return RecordExport("PlxRegistry_GetBehaviouralRuleReactionSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        return setup.GetBehaviouralRuleReactionSettings(IdArgument(call, reaction, "reaction"), type,
                                                                        order, CallbackWithUser(callback, user),
                                                                        user);
                      });
}

PLXDBI_API bool PlxRegistry_SetBehaviouralRuleReactionSettings(uint32_t registry, const uint8_t* rule,
                                                               uint8_t* reaction, int32_t type, int32_t* order,
                                                               const char16_t* value, int32_t* result) {
  return RecordExport("PlxRegistry_SetBehaviouralRuleReactionSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        const Zantor::Guid parent = IdArgument(call, rule, "rule");
                        InOutId id(call, reaction, "reaction");
                        if (order == nullptr) RaiseInvalidParameter(call.ExportName(), "order");
                        return setup.SetBehaviouralRuleReactionSettings(parent, id.Value(), type, *order, value);
                      });
}

PLXDBI_API bool PlxRegistry_GetBehaviouralRuleTriggers(uint32_t registry, TPlxDBIGuidCallback callback,
                                                       const uint8_t* rule, void* user, int32_t* result) {
  return IdListExport("PlxRegistry_GetBehaviouralRuleTriggers", registry, callback, rule, "rule", user, result,
                      &GetBehaviouralRuleTriggers);
}

PLXDBI_API bool PlxRegistry_GetBehaviouralRuleTriggerSettings(uint32_t registry, TPlxDBIStringCallbackW callback,
                                                              const uint8_t* trigger, int32_t* type, void* user,
                                                              int32_t* result) {
  return RecordExport("PlxRegistry_GetBehaviouralRuleTriggerSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        return setup.GetBehaviouralRuleTriggerSettings(IdArgument(call, trigger, "trigger"), type,
                                                                       CallbackWithUser(callback, user), user);
                      });
}

PLXDBI_API bool PlxRegistry_SetBehaviouralRuleTriggerSettings(uint32_t registry, const uint8_t* rule,
                                                              uint8_t* trigger, int32_t type, const char16_t* value,
                                                              int32_t* result) {
  return RecordExport("PlxRegistry_SetBehaviouralRuleTriggerSettings", registry, result,
                      [&](CPlxClientSetup& setup, const ExportCall& call) {
                        const Zantor::Guid parent = IdArgument(call, rule, "rule");
                        InOutId id(call, trigger, "trigger");
                        return setup.SetBehaviouralRuleTriggerSettings(parent, id.Value(), type, value);
                      });
}

}  // extern "C"
