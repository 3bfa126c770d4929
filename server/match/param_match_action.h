// CParamMatchAction: the common rules of the match templates of the own action
// types (ids 1 to 738). The parameters are described by a table per type (kind,
// saved name, the CAction getter for triggers of another type); the generated
// classes CMA<name> (match_templates.h) only name their table.
//
// Match: false for another type id; else every fixed parameter must equal the
// action's (strings without regard to case; the data block never compares).
// CreateAction, per parameter: the template's value when fixed or without a
// trigger; else the trigger's own parameter when it has the template's type;
// else the getter's answer on the trigger when the table names one; else the
// template's value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/time_stamp.h"
#include "messages/action.h"
#include "messages/transfer_buffer.h"
#include "server/match/match_action.h"

class TQsmRegNode;

enum class EMatchKind : uint8_t { Int32, Int64, Bool, Int8, String, DateTime, Guid, Block };

// The CAction getter a parameter comes from when the trigger is of another type.
enum class EMatchGetter : uint8_t {
    None,
    VideoInput,
    VideoOutput,
    OutputContact,
    InputContact,
    Value,
    ID64,
    EventTypeID,
    EventID,
    AlarmTypeID,
    AlarmID,
};

struct TMatchParam {
    const char* SavedName;
    EMatchKind Kind;
    EMatchGetter FromOther;
    int64_t Default;  // start value of a number
};

// One parameter's value; the member that its kind uses.
struct TMatchValue {
    int64_t Number = 0;  // int32, int64, bool (0/1), int8
    std::string Text;
    TQsmNativeDateTime DateTime{};
    TaviAPI_Namespace::TTaviGuid Guid{};
    TaviAPI_Namespace::TMessageContext Block{};
};
using TMatchValues = std::vector<TMatchValue>;

struct TMatchTypeInfo {
    int32_t TypeId;
    int32_t Category;
    const char* Name;
    const TMatchParam* Params;
    int32_t ParamCount;
    // Copies the parameters of an action of the type's class; false for another class.
    bool (*ReadOwn)(TaviAPI_Namespace::CAction& action, TMatchValues& values);
    // Constructs the type's action class from the values.
    TaviAPI_Namespace::CAction* (*Build)(const TMatchValues& values);
};

// The answer of a getter on an action (0 for None).
int64_t AskGetter(TaviAPI_Namespace::CAction& action, EMatchGetter getter);

class CParamMatchAction : public CMatchAction {
public:
    explicit CParamMatchAction(const TMatchTypeInfo& info);

    void Save(TQsmRegNode& node) const override;
    TaviAPI_Namespace::CAction* CreateAction(TaviAPI_Namespace::CAction* trigger) const override;
    bool Match(TaviAPI_Namespace::CAction* action) const override;
    const char* GetActionName() const override { return m_info.Name; }
    TaviAPI_Namespace::TActionDispatchInfo* GetDispatchInfo() const override;

    // Reads the parameters of a saved node: a value that was read, then its flag.
    void LoadParams(const TQsmRegNode& node);
    // Takes every parameter of an action of the template's class and fixes it;
    // false (nothing changed) for an action of another class.
    bool TakeAll(TaviAPI_Namespace::CAction& action);

    int32_t ParamCount() const { return m_info.ParamCount; }
    const TMatchParam& Param(int32_t index) const { return m_info.Params[index]; }
    // Index of a parameter by its saved name, -1 when none.
    int32_t IndexOf(const char* saved_name) const;
    TMatchValue& Value(int32_t index) { return m_values[index]; }
    const TMatchValue& Value(int32_t index) const { return m_values[index]; }
    bool IsFixed(int32_t index) const { return m_fixed[index]; }
    void SetFixed(int32_t index, bool fixed) { m_fixed[index] = fixed; }

protected:
    // The values that the common rule gives the new action for trigger.
    TMatchValues ChooseValues(TaviAPI_Namespace::CAction* trigger) const;
    const TMatchTypeInfo& Info() const { return m_info; }

private:
    const TMatchTypeInfo& m_info;
    TMatchValues m_values;
    std::vector<bool> m_fixed;
};
