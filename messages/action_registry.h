// The action name table and the factories of actions and activities.
//
// The catalogue of the own action types is one generated table,
// g_ActionCatalogue, sorted by type id (ids 1 to 738). Each entry names the type
// in its activity form ("@CrossSwitch") and points to the readers of its two
// classes. Types can also be added at run time (RegisterActionType), which tests
// use for types of their own.
#pragma once

#include <cstdint>

#include "messages/action.h"

namespace TaviAPI_Namespace {

class CTaviTransferBuffer;

constexpr int32_t ACTION_TYPE_ID_MAX = 738;   // highest id of the own catalogue
constexpr int32_t MRV_ACTION_TYPE_BASE = 4096;     // recording-product actions: 4096 + code
constexpr int32_t PLAVIK_ACTION_TYPE_BASE = 8192;  // platform actions: 8192 + code

// Read the parameters of one class after "(" (see action.h); null when a read
// failed, before anything was built.
using TReadActionFn = CAction* (*)(CTaviTransferBuffer& buffer);
using TReadActivityFn = CActivity* (*)(CTaviTransferBuffer& buffer);

struct TActionTypeInfo {
    int32_t TypeId;
    int32_t Category;
    const char* Name;  // activity form: "@" and the name
    TReadActionFn ReadAction;
    TReadActivityFn ReadActivity;
};

// The generated catalogue, sorted by type id.
extern const TActionTypeInfo g_ActionCatalogue[];
extern const int32_t g_ActionCatalogueCount;

// Adds a type at run time (id 1 to 738, unused id and name, name with "@").
// The entry must outlive the program's use of it. False when refused.
bool RegisterActionType(const TActionTypeInfo* info);
// The entry of a type id, or null.
const TActionTypeInfo* FindActionType(int32_t type_id);

// Type id of a name ("CrossSwitch", any letter case; "MrvAction" 4096,
// "PlavikAction" 8192); 0 when unknown. "@" has no special meaning.
int32_t ActionTypeFromName(const char* name);
// "@" and the name of a type id, or "@UnknownAction"; never null, never freed.
const char* ActionNameFromType(int32_t type_id);

// Factories of kinds 1 and 2, called by CTaviMessage::ReadFromBuffer after the
// header. On failure: error 4, 5 (actions) or 6 (activities) and null.
CAction* CreateActionFromBuffer(CTaviTransferBuffer& buffer, int32_t& error, int32_t& used);
CActivity* CreateActivityFromBuffer(CTaviTransferBuffer& buffer, int32_t& error, int32_t& used);

// Log information of a type, as the setup sets it: ids 4096 to 8191 go to the
// map of CActMrvAction, 8192 and above to that of CActPlavikAction, the own ids
// to the type's record (all flags 1 until set).
void SetActionLogInfo(int32_t type_id, const TActionLogInfo& info);
// The record of an own type id (all flags 1 until set).
TActionLogInfo GetActionTypeLogInfo(int32_t type_id);

}  // namespace TaviAPI_Namespace
