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

// The static settings records of the generated classes, sorted by type id.
struct TActionTypeSettings {
    int32_t TypeId;
    TActionLogInfo* LogInfo;
    TActionDispatchInfo* DispatchInfo;
};
extern const TActionTypeSettings g_ActionTypeSettings[];
extern const int32_t g_ActionTypeSettingsCount;

// Log settings of a type, as the setup sets them: ids 4096 to 8191 go to the
// map of CActMrvAction, 8192 and above to that of CActPlavikAction, the ids of
// generated types to the class's record; any other id changes nothing.
void SetActionLogInfo(int32_t type_id, const TActionLogInfo& info);
// The record of a generated type; all true for any other id.
TActionLogInfo GetActionTypeLogInfo(int32_t type_id);

// The binary layout of a generated action type's parameters, for readers that
// want a few values without decoding the action. Params holds one letter per
// parameter in wire order: '1' bool or char, '4' int32, '8' int64, 't' time
// stamp (two int32), 'g' GUID (16 bytes), 's' string (int32 length, bytes).
// The other members give the parameter that GetVideoOutput, GetEventID and
// GetEventTypeID return, as an index into Params; -1 when the getter answers 0.
struct TActionWireForm {
    const char* Params;  // null: no generated type has the id
    int8_t VideoOutput;
    int8_t EventID;
    int8_t EventTypeID;
};
// Indexed by type id.
extern const TActionWireForm g_ActionWireForms[ACTION_TYPE_ID_MAX + 1];

// The dispatch settings record of a generated type, or null. The match template
// of a type uses the same record.
TActionDispatchInfo* GetActionDispatchInfo(int32_t type_id);
// First step of recomputing the dispatch settings after a change of the running
// setup: every generated type's three flags false, then TimeRangeStarted to the
// event and the alarm handler. The caller then sets what the setup listens to.
void ResetActionDispatchInfo();

}  // namespace TaviAPI_Namespace
