// The server setup object with the match library's objects: named actions and
// mapping rules as real lists, and the templates of timers, events, monitor
// groups and alarms as real CMatchAction templates.
#pragma once

#include <memory>
#include <string>

#include "server/match/mapping_rules.h"
#include "server/match/match_action_list.h"
#include "server/match/named_actions.h"
#include "server/match/setup_templates.h"
#include "setupmodel/server_setup.h"

class CMatchSetupActionLists : public TSetupActionLists {
public:
    void LoadNamedActions(const TQsmRegNode* node) override { m_named.Load(node); }
    void LoadMappingRules(const TQsmRegNode* node) override { m_rules.Load(node); }
    void SaveNamedActions(TQsmRegNode& node) override { m_named.Save(&node); }
    void SaveMappingRules(TQsmRegNode& node) override { m_rules.Save(&node); }
    // Every action-by-name trigger takes the template of its named action.
    void BindMappingRules() override { m_rules.ResolveNamedActions(m_named); }

    TNamedActionList& NamedActions() { return m_named; }
    TMappingRuleList& MappingRules() { return m_rules; }

private:
    TNamedActionList m_named;
    TMappingRuleList m_rules;
};

class CMatchServerSetupFactory : public TServerSetupFactory {
public:
    std::unique_ptr<TSetupActionLists> NewActionLists() const override;
    std::unique_ptr<TMatchTemplate> ReadTemplate(const TQsmRegNode& node) const override;
    std::unique_ptr<TMatchTemplateList> NewTemplateList() const override;

private:
    CMatchTemplateFactory m_templates;
};

// The match lists of a setup built with CMatchServerSetupFactory; none otherwise.
CMatchSetupActionLists* MatchActionListsOf(CServerSetupObject& setup);
// The template of the named action of that name (any case), or none.
CMatchAction* FindNamedActionTemplate(CServerSetupObject& setup, const std::string& name);

// A copy of list with each named action (type 77) replaced by the template it
// stands for, each copied template referenced once more; null when list holds
// no match templates. A name that setup does not know keeps its template.
std::unique_ptr<CMatchActionList> ResolveNamedActions(TMatchTemplateList& list, TSetupRessources& setup);

// The resolved copies of N condition lists of a resource, rebuilt after each
// setup load; null before the first.
template <int N>
class CResolvedTemplateLists {
public:
    void Resolve(TMatchTemplateList* const (&lists)[N], TSetupRessources& setup) {
        for (int i = 0; i < N; ++i) m_lists[i] = ResolveNamedActions(*lists[i], setup);
    }
    CMatchActionList* operator[](int i) const { return m_lists[i].get(); }

private:
    std::unique_ptr<CMatchActionList> m_lists[N];
};
