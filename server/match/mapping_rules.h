// Mapping rules: a trigger template and the templates of the follow-up actions
// that an action matching the trigger produces. Saved below "MappingRules" as
// children "1", "2", ...: each holds the trigger's saved form and a child
// "Rules" with the action templates as children "1", "2", ...
#pragma once

#include <cstdint>

#include "base/ptr_vector.h"
#include "messages/action.h"
#include "server/match/match_action.h"
#include "server/match/match_action_list.h"

class TQsmRegNode;
class TNamedActionList;

class TMappingRule {
public:
    // Takes over the trigger's reference; the trigger is also the effective one.
    explicit TMappingRule(CMatchAction* trigger);
    ~TMappingRule();
    TMappingRule(const TMappingRule&) = delete;
    TMappingRule& operator=(const TMappingRule&) = delete;

    // The rule of a saved node, or null when its trigger cannot be built.
    static TMappingRule* FromSetup(const TQsmRegNode& node);
    void Save(TQsmRegNode& node);

    CMatchAction* GetTrigger() const { return m_trigger; }
    // Takes over the trigger's reference, releases the former one and makes
    // the new trigger the effective one.
    void SetTrigger(CMatchAction* trigger);
    // The template that Match is asked: the trigger, or the named action's
    // template that an action-by-name trigger names.
    CMatchAction* GetEffectiveTrigger() const { return m_effective; }
    // Adds a reference to match and makes it the effective trigger.
    void SetEffectiveTrigger(CMatchAction* match);
    CMatchActionList& GetActions() { return m_actions; }

private:
    CMatchAction* m_trigger;
    CMatchAction* m_effective;
    CMatchActionList m_actions;
};

class TMappingRuleList : public CTPtrVector<TMappingRule, 16, 16> {
public:
    // Appends the rules of the children "1", "2", ... up to the first gap; a
    // child without a rule is skipped. A null node does nothing.
    void Load(const TQsmRegNode* node);
    // Saves into the children "1", "2", ... in list order. A null node does nothing.
    void Save(TQsmRegNode* node);
    // Every rule whose trigger is an "ActionByName" template takes the template
    // of the named action of that name as its effective trigger, where one exists.
    void ResolveNamedActions(TNamedActionList& named_actions);
    // Calls fn(TMappingRule*) for each rule in list order, under the lock.
    template <class Fn>
    void ForEachRule(Fn&& fn) {
        CAutoLock<TMappingRuleList> lock(*this);
        ForEach(fn);
    }
};

// The action templates of every rule that one action triggers, in order: all
// templates of a matching rule before the next rule is tested.
class TMappingRuleListIterator {
public:
    // Holds a reference to trigger until destroyed.
    TMappingRuleListIterator(TMappingRuleList& rules, TaviAPI_Namespace::CAction* trigger);
    ~TMappingRuleListIterator();
    TMappingRuleListIterator(const TMappingRuleListIterator&) = delete;
    TMappingRuleListIterator& operator=(const TMappingRuleListIterator&) = delete;

    // The next template (no reference added; it lives as long as its rule), or null.
    CMatchAction* Next();

private:
    // The next template of the current rule, or null.
    CMatchAction* NextTemplate();

    TMappingRuleList& m_rules;
    TaviAPI_Namespace::CAction* m_trigger;
    bool m_started = false;
    int32_t m_rule_slot = -1;
    int32_t m_rules_visited = 0;
    TMappingRule* m_rule = nullptr;
    int32_t m_template_slot = -1;
    int32_t m_templates_visited = 0;
};
