// CMatchAction: the match template of one action type. A template stands for
// actions of its type with some parameters fixed: Match tests an action against
// the fixed ones, CreateAction builds a new action from the template's values
// and, for open parameters, from a triggering action. Templates are reference
// counted, built once by a factory and never changed afterwards.
//
// Saved form in a setup node: "@@" int32 type id, "@!" int32 delay, "@" string
// name, then each parameter's value under its name and its fixed flag as bool
// under the name with a point in front (".VideoInput").
#pragma once

#include <cstdint>
#include <string>

#include "base/reference_object.h"
#include "messages/action.h"

class TQsmRegNode;

// Names of the base values in a template node.
constexpr const char* kMatchTypeIdValue = "@@";
constexpr const char* kMatchDelayValue = "@!";
constexpr const char* kMatchNameValue = "@";

class CMatchAction : public CReferenceObject {
public:
    CMatchAction(int32_t category, int32_t type_id);
    ~CMatchAction() override;

    // Writes the template into node.
    virtual void Save(TQsmRegNode& node) const = 0;
    // A new action of the template's type (reference count 1, owned by the
    // caller), or null; trigger may be null. Sender, recipient, time stamp,
    // generation and alarm context are left to the caller.
    virtual TaviAPI_Namespace::CAction* CreateAction(TaviAPI_Namespace::CAction* trigger) const = 0;
    // True when action is of the template's type and agrees with every fixed
    // parameter. A null action never matches.
    virtual bool Match(TaviAPI_Namespace::CAction* action) const = 0;
    // The action's name, "CrossSwitch" for CMACrossSwitch.
    virtual const char* GetActionName() const = 0;
    // The dispatch flags record of the template's action type, shared with the
    // action classes of that type.
    virtual TaviAPI_Namespace::TActionDispatchInfo* GetDispatchInfo() const = 0;

    int32_t GetTypeId() const { return m_type_id; }
    int32_t GetCategory() const { return m_category; }
    const std::string& GetName() const { return m_name; }
    void SetName(std::string name) { m_name = std::move(name); }
    // Delay of a follow-up action in milliseconds: 100 or less runs at once.
    int32_t GetDelay() const { return m_delay; }
    void SetDelay(int32_t delay) { m_delay = delay; }

protected:
    // "@@", "@!" and "@".
    void SaveBase(TQsmRegNode& node) const;
    void SetTypeAndCategory(int32_t type_id, int32_t category) {
        m_type_id = type_id;
        m_category = category;
    }

private:
    std::string m_name;
    int32_t m_delay = 0;
    int32_t m_type_id;
    int32_t m_category;
};

// Equal without regard to case (a-z and A-Z fold; other bytes as they are).
bool SameTextIgnoringCase(const std::string& a, const std::string& b);
