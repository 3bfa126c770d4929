/*
 * Builds the setup's action lists and templates on top of CMatchAction and replaces action-by-name
 * templates with the ones they stand for. The factory forwards template creation to its
 * CMatchTemplateFactory member. The lookup helpers go through dynamic casts, so a setup or list
 * made by another factory gives null instead of a wrongly typed object, and callers have to expect
 * that.
 */
#include "server/match/setup_action_lists.h"

#include "server/match/param_match_action.h"

namespace {
constexpr int32_t kActionByNameTypeId = 77;
}  // namespace

std::unique_ptr<TSetupActionLists> CMatchServerSetupFactory::NewActionLists() const {
    return std::make_unique<CMatchSetupActionLists>();
}

std::unique_ptr<TMatchTemplate> CMatchServerSetupFactory::ReadTemplate(const TQsmRegNode& node) const {
    return m_templates.ReadTemplate(node);
}

std::unique_ptr<TMatchTemplateList> CMatchServerSetupFactory::NewTemplateList() const {
    return m_templates.NewTemplateList();
}

CMatchSetupActionLists* MatchActionListsOf(CServerSetupObject& setup) {
    return dynamic_cast<CMatchSetupActionLists*>(&setup.ActionLists());
}

CMatchAction* FindNamedActionTemplate(CServerSetupObject& setup, const std::string& name) {
    CMatchSetupActionLists* lists = MatchActionListsOf(setup);
    return lists != nullptr ? lists->NamedActions().FindTemplateByName(name) : nullptr;
}

std::unique_ptr<CMatchActionList> ResolveNamedActions(TMatchTemplateList& list, TSetupRessources& setup) {
    CMatchActionList* source = MatchActionListOf(list);
    if (source == nullptr) return nullptr;
    auto* server = dynamic_cast<CServerSetupObject*>(&setup);
    auto copy = std::make_unique<CMatchActionList>();
    source->ForEachTemplate([&](CMatchAction* match) {
        CMatchAction* use = match;
        if (match->GetTypeId() == kActionByNameTypeId && server != nullptr) {
            if (auto* by_name = dynamic_cast<CParamMatchAction*>(match)) {
                const int32_t index = by_name->IndexOf("ActionName");
                if (index >= 0) {
                    if (CMatchAction* named = FindNamedActionTemplate(*server, by_name->Value(index).Text)) use = named;
                }
            }
        }
        // The template is shared, not cloned, so the copy needs a reference of its own beside the
        // one held by the source list or by the named actions.
        use->AddRef();
        copy->Add(use);
    });
    return copy;
}
