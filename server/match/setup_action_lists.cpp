#include "server/match/setup_action_lists.h"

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
