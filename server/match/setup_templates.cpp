/*
 * Wraps CMatchAction templates and lists in the setup model's interface types and recovers them by
 * dynamic cast, so objects of any other class come back as null.
 */
#include "server/match/setup_templates.h"

#include "server/match/match_factory.h"

std::unique_ptr<TMatchTemplate> CMatchTemplateFactory::ReadTemplate(const TQsmRegNode& node) const {
    CMatchAction* match = CreateMatchActionFromSetup(node);
    if (match == nullptr) return nullptr;
    // The wrapper takes over the reference just created and drops it in its destructor, so nothing
    // is released here.
    return std::make_unique<CSetupMatchTemplate>(match);
}

std::unique_ptr<TMatchTemplateList> CMatchTemplateFactory::NewTemplateList() const {
    return std::make_unique<CSetupMatchTemplateList>();
}

CMatchAction* MatchActionOf(const TMatchTemplate* setupTemplate) {
    const auto* held = dynamic_cast<const CSetupMatchTemplate*>(setupTemplate);
    return held != nullptr ? held->Template() : nullptr;
}

CMatchActionList* MatchActionListOf(TMatchTemplateList& list) {
    auto* held = dynamic_cast<CSetupMatchTemplateList*>(&list);
    return held != nullptr ? &held->Templates() : nullptr;
}
