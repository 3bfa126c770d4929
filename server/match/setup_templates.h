// The match templates of the setup model's timers, events, monitor groups and
// alarms as real CMatchAction templates: a resource factory whose template
// readers go through CreateMatchActionFromSetup.
#pragma once

#include <memory>

#include "server/match/match_action.h"
#include "server/match/match_action_list.h"
#include "setupmodel/match_templates.h"
#include "setupmodel/setup_ressources.h"

// One template held by reference.
class CSetupMatchTemplate : public TMatchTemplate {
public:
    // Takes over the caller's reference.
    explicit CSetupMatchTemplate(CMatchAction* match) : m_match(match) {}
    ~CSetupMatchTemplate() override { m_match->Release(); }
    CSetupMatchTemplate(const CSetupMatchTemplate&) = delete;
    CSetupMatchTemplate& operator=(const CSetupMatchTemplate&) = delete;

    void Save(TQsmRegNode& node) const override { m_match->Save(node); }
    int32_t GetTypeID() const override { return m_match->GetTypeId(); }
    CMatchAction* Template() const { return m_match; }

private:
    CMatchAction* m_match;
};

class CSetupMatchTemplateList : public TMatchTemplateList {
public:
    void Load(const TQsmRegNode& node) override { m_list.Load(&node); }
    void Save(TQsmRegNode& node) const override { m_list.Save(&node); }
    int32_t Count() const override { return m_list.Count(); }
    CMatchActionList& Templates() const { return m_list; }

private:
    mutable CMatchActionList m_list;
};

// The setup's templates as CMatchAction templates; the resources themselves as
// the base factory builds them.
class CMatchTemplateFactory : public TRessourceFactory {
public:
    std::unique_ptr<TMatchTemplate> ReadTemplate(const TQsmRegNode& node) const override;
    std::unique_ptr<TMatchTemplateList> NewTemplateList() const override;
};

// The CMatchAction of a template or list that CMatchTemplateFactory made; none
// for any other.
CMatchAction* MatchActionOf(const TMatchTemplate* setupTemplate);
CMatchActionList* MatchActionListOf(TMatchTemplateList& list);
