// Named actions: a fully described action under a name, which the action
// "ActionByName" calls. Saved below "NamedActions", one child node each: "@@@"
// the name, the switches "@LogIntoDB", "@InformUser", "@InformTaviCom", and the
// template's own saved form in the same node.
#pragma once

#include <string>

#include "base/ptr_vector.h"
#include "server/match/match_action.h"

class TQsmRegNode;

class TNamedAction {
public:
    // Takes over the template's reference; all three switches true.
    TNamedAction(std::string name, CMatchAction* match);
    ~TNamedAction();
    TNamedAction(const TNamedAction&) = delete;
    TNamedAction& operator=(const TNamedAction&) = delete;

    // The named action of a saved node, or null without "@@@" or a template.
    static TNamedAction* FromSetup(const TQsmRegNode& node);
    void Save(TQsmRegNode& node) const;

    const std::string& GetName() const { return m_name; }
    CMatchAction* GetTemplate() const { return m_template; }
    // Takes over the template's reference and releases the former one.
    void SetTemplate(CMatchAction* match);
    // The three switches: log into the database, inform users, inform TaviCom.
    void GetSwitches(bool& log_into_db, bool& inform_user, bool& inform_tavicom) const;
    void SetSwitches(bool log_into_db, bool inform_user, bool inform_tavicom);

private:
    std::string m_name;
    bool m_log_into_db = true;
    bool m_inform_user = true;
    bool m_inform_tavicom = true;
    CMatchAction* m_template;
};

class TNamedActionList : public CTPtrVector<TNamedAction, 16, 16> {
public:
    // Appends the named actions of the child nodes of "NamedActions", in stored
    // order; children that yield none are skipped. A null node does nothing.
    void Load(const TQsmRegNode* node);
    // Saves into the children "1", "2", ... in list order. A null node does nothing.
    void Save(TQsmRegNode* node);
    // The first named action whose name equals name without regard to case, or null.
    TNamedAction* FindByName(const std::string& name);
    // Its template, or null; valid while the list lives.
    CMatchAction* FindTemplateByName(const std::string& name);
};
