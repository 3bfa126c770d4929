// The named actions and mapping rules of a server setup, as live lists of
// match templates.
#pragma once

#include "server/match/mapping_rules.h"
#include "server/match/named_actions.h"
#include "setupmodel/server_setup.h"

class CServerActionLists : public TSetupActionLists {
 public:
  void LoadNamedActions(const TQsmRegNode* node) override { m_named.Load(node); }
  void LoadMappingRules(const TQsmRegNode* node) override { m_rules.Load(node); }
  void SaveNamedActions(TQsmRegNode& node) override { m_named.Save(&node); }
  void SaveMappingRules(TQsmRegNode& node) override { m_rules.Save(&node); }
  // Rules triggered by an action by name take the named action's template.
  void BindMappingRules() override { m_rules.ResolveNamedActions(m_named); }

  TNamedActionList& NamedActions() { return m_named; }
  TMappingRuleList& MappingRules() { return m_rules; }

 private:
  TNamedActionList m_named;
  TMappingRuleList m_rules;
};
