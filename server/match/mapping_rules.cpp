/*
 * Loads, saves and resolves mapping rules and walks the action templates that one triggering
 * action selects. A rule holds its trigger twice, as saved and as effective; ResolveNamedActions
 * must run after loading for by-name triggers to be replaced by the templates they name. The
 * iterator tests the effective triggers only. Where both locks are needed, the rule list's is
 * taken before that of a rule's action list.
 */
#include "server/match/mapping_rules.h"

#include <string>

#include "server/match/match_factory.h"
#include "server/match/named_actions.h"
#include "server/match/numbered_children.h"
#include "server/match/param_match_action.h"

using TaviAPI_Namespace::CAction;

namespace {

constexpr const char* kRulesNode = "Rules";
constexpr int32_t kActionByNameTypeId = 77;

}  // namespace

// Two references are held even while both pointers name the same template: the caller's and the
// one added here. The destructor can therefore release both without comparing them. The trigger
// must not be null.
TMappingRule::TMappingRule(CMatchAction* trigger) : m_trigger(trigger), m_effective(trigger) { m_effective->AddRef(); }

TMappingRule::~TMappingRule() {
    m_actions.Clear();
    m_effective->Release();
    m_trigger->Release();
}

TMappingRule* TMappingRule::FromSetup(const TQsmRegNode& node) {
    CMatchAction* trigger = CreateMatchActionFromSetup(node);
    if (trigger == nullptr) return nullptr;
    auto* rule = new TMappingRule(trigger);
    rule->m_actions.Load(node.OpenKey(kRulesNode));
    return rule;
}

void TMappingRule::Save(TQsmRegNode& node) {
    // The trigger is saved as it was set up, not the effective one; otherwise a by-name rule would
    // turn into a copy of the named template.
    m_trigger->Save(node);
    m_actions.Save(node.OpenKey(kRulesNode, true));
}

// Also drops an earlier resolution, so a new by-name trigger needs ResolveNamedActions again.
// Passing the current trigger works too, since the caller brings a further reference.
void TMappingRule::SetTrigger(CMatchAction* trigger) {
    SetEffectiveTrigger(trigger);
    m_trigger->Release();
    m_trigger = trigger;
}

void TMappingRule::SetEffectiveTrigger(CMatchAction* match) {
    // Adding before releasing matters when match is already the effective trigger: its last
    // reference could otherwise go before it is stored again.
    match->AddRef();
    m_effective->Release();
    m_effective = match;
}

void TMappingRuleList::Load(const TQsmRegNode* node) {
    if (node == nullptr) return;
    CAutoLock<TMappingRuleList> lock(*this);
    ForEachNumberedChild(*node, [&](const TQsmRegNode& child) {
        if (TMappingRule* rule = TMappingRule::FromSetup(child)) Add(rule);
    });
}

void TMappingRuleList::Save(TQsmRegNode* node) {
    if (node == nullptr) return;
    CAutoLock<TMappingRuleList> lock(*this);
    SaveNumberedChildren(*this, *node, "mapping rule", [](TMappingRule* rule, TQsmRegNode& child) { rule->Save(child); });
}

void TMappingRuleList::ResolveNamedActions(TNamedActionList& named_actions) {
    ForEachRule([&](TMappingRule* rule) {
        auto* by_name = dynamic_cast<CParamMatchAction*>(rule->GetTrigger());
        // Foreign templates fail the cast and other own types fail the id test; both keep their
        // trigger.
        if (by_name == nullptr || by_name->GetTypeId() != kActionByNameTypeId) return;
        const int32_t index = by_name->IndexOf("ActionName");
        if (index < 0) return;
        // If the name is not found, the effective trigger stays as it was, which on a first run is
        // the by-name template itself.
        if (CMatchAction* named = named_actions.FindTemplateByName(by_name->Value(index).Text)) {
            rule->SetEffectiveTrigger(named);
        }
    });
}

TMappingRuleListIterator::TMappingRuleListIterator(TMappingRuleList& rules, CAction* trigger)
    : m_rules(rules), m_trigger(trigger) {
    if (m_trigger != nullptr) m_trigger->AddRef();
}

TMappingRuleListIterator::~TMappingRuleListIterator() {
    if (m_trigger != nullptr) m_trigger->Release();
}

// Needs a current rule. The slot is moved on before returning, so the next call can start from it:
// with two templates the calls give the first, the second (the slot becomes -1) and then null.
CMatchAction* TMappingRuleListIterator::NextTemplate() {
    CMatchActionList& actions = m_rule->GetActions();
    CAutoLock<CMatchActionList> lock(actions);
    if (m_templates_visited >= actions.Count() || m_template_slot < 0) return nullptr;
    CMatchAction* match = actions.Get(m_template_slot);
    ++m_templates_visited;
    m_template_slot = m_templates_visited < actions.Count() ? actions.Next(m_template_slot) : -1;
    return match;
}

// Resumes where the last call stopped. If rule A matches with two templates, B does not match and
// C matches with one, the calls return A's two, C's one and then null. The lock is free between
// calls while m_rule and the slot are kept, so the caller must see to it that the rules are not
// removed during the walk.
CMatchAction* TMappingRuleListIterator::Next() {
    CAutoLock<TMappingRuleList> lock(m_rules);
    if (m_rule != nullptr) {
        if (CMatchAction* match = NextTemplate()) return match;
        m_rule = nullptr;
        if (m_rule_slot >= 0) m_rule_slot = m_rules.Next(m_rule_slot);
        // The finished rule is counted only now, because the return from inside the loop below
        // skips the counting there.
        ++m_rules_visited;
    }
    if (!m_started) {
        m_started = true;
        m_rule_slot = m_rules.First();
        m_rules_visited = 0;
    }
    while (m_rules_visited < m_rules.Count() && m_rule_slot >= 0) {
        TMappingRule* rule = m_rules.Get(m_rule_slot);
        CMatchAction* trigger = rule != nullptr ? rule->GetEffectiveTrigger() : nullptr;
        // Without a triggering action no rule matches and the walk ends with null.
        if (trigger != nullptr && m_trigger != nullptr && trigger->Match(m_trigger)) {
            m_rule = rule;
            CMatchActionList& actions = rule->GetActions();
            {
                CAutoLock<CMatchActionList> actions_lock(actions);
                m_template_slot = actions.First();
                m_templates_visited = 0;
            }
            if (CMatchAction* match = NextTemplate()) return match;
            // A matching rule without templates yields nothing, so the search goes on with the
            // next rule.
            m_rule = nullptr;
        }
        m_rule_slot = m_rules.Next(m_rule_slot);
        ++m_rules_visited;
    }
    return nullptr;
}
