// Behavioural rules: a rule with its trigger entries and the reactions that
// follow them, each entry holding an action text.
#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/setup/record_lists.h"

using Zantor::Guid;

TPlxSetupResult CPlxCommonRegistry::SetBehaviouralRuleSettings(Guid& rule, int32_t& order, const char16_t* name) {
  const TPlxSetting settings[] = {OrderSetting(order), WideSetting("Name", name)};
  return SetRecordSettings(kBehaviouralRules, kNoParent, rule, &order, settings);
}

TPlxSetupResult CPlxCommonRegistry::SetBehaviouralRuleReactionSettings(const Guid& rule, Guid& reaction, int32_t type,
                                                                       int32_t& order, const char16_t* value) {
  const TPlxSetting settings[] = {Int32Setting("Type", type), OrderSetting(order), WideSetting("Value", value)};
  return SetRecordSettings(kRuleReactions, rule, reaction, &order, settings);
}

TPlxSetupResult CPlxCommonRegistry::SetBehaviouralRuleTriggerSettings(const Guid& rule, Guid& trigger, int32_t type,
                                                                      const char16_t* value) {
  const TPlxSetting settings[] = {Int32Setting("Type", type), WideSetting("Value", value)};
  return SetRecordSettings(kRuleTriggers, rule, trigger, nullptr, settings);
}
