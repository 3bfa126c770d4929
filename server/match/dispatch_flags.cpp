#include "server/match/dispatch_flags.h"

#include "messages/action_registry.h"
#include "server/match/mapping_rules.h"
#include "server/match/match_action_list.h"

using TaviAPI_Namespace::ACTION_TYPE_ID_MAX;
using TaviAPI_Namespace::MRV_ACTION_TYPE_BASE;
using TaviAPI_Namespace::PLAVIK_ACTION_TYPE_BASE;
using TaviAPI_Namespace::TActionLogSettings;

namespace {

constexpr int32_t kTimeRangeStartedTypeId = 300;

struct TDispatchFlagStore {
    TDispatchFlagStore() {
        for (TActionLogSettings& r : Own) r = TActionLogSettings{1, 1, 1};
    }
    TActionLogSettings Own[ACTION_TYPE_ID_MAX + 1];
    TActionLogSettings Mrv{1, 1, 1};
    TActionLogSettings Plavik{1, 1, 1};
};

TDispatchFlagStore& Store() {
    static TDispatchFlagStore store;
    return store;
}

void SetInList(CMatchActionList* list, uint8_t TActionLogSettings::*flag) {
    if (list == nullptr) return;
    list->ForEachTemplate([&](CMatchAction* match) {
        if (TActionLogSettings* record = match->GetDispatchFlags()) record->*flag = 1;
    });
}

}  // namespace

TActionLogSettings* DispatchFlagsOfType(int32_t type_id) {
    TDispatchFlagStore& store = Store();
    if (type_id >= PLAVIK_ACTION_TYPE_BASE) return &store.Plavik;
    if (type_id >= MRV_ACTION_TYPE_BASE) return &store.Mrv;
    if (type_id < 1 || type_id > ACTION_TYPE_ID_MAX) return nullptr;
    return &store.Own[type_id];
}

void SetAllDispatchFlags(uint8_t value) {
    for (TActionLogSettings& r : Store().Own) r = TActionLogSettings{value, value, value};
}

void UpdateDispatchFlags(const TDispatchFlagSources& setup) {
    SetAllDispatchFlags(0);
    TActionLogSettings* time_range = DispatchFlagsOfType(kTimeRangeStartedTypeId);
    time_range->ToEventThread = 1;
    time_range->ToAlarmThread = 1;
    for (CMatchActionList* list : setup.EventLists) SetInList(list, &TActionLogSettings::ToEventThread);
    for (CMatchActionList* list : setup.AlarmLists) SetInList(list, &TActionLogSettings::ToAlarmThread);
    if (setup.Rules != nullptr) {
        setup.Rules->ForEachRule([](TMappingRule* rule) {
            CMatchAction* trigger = rule->GetEffectiveTrigger();
            if (trigger == nullptr) return;
            if (TActionLogSettings* record = trigger->GetDispatchFlags()) record->ApplyMappingRules = 1;
        });
    }
}
