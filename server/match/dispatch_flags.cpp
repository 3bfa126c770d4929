#include "server/match/dispatch_flags.h"

#include "messages/action_registry.h"
#include "messages/foreign_actions.h"
#include "server/match/mapping_rules.h"
#include "server/match/match_action_list.h"

using TaviAPI_Namespace::CAction;
using TaviAPI_Namespace::MRV_ACTION_TYPE_BASE;
using TaviAPI_Namespace::PLAVIK_ACTION_TYPE_BASE;
using TaviAPI_Namespace::TActionDispatchInfo;

namespace {

// The record that every wrapped action of a family shares, asked from a wrapper.
template <class Wrapper>
TActionDispatchInfo* FamilyRecord() {
    static TActionDispatchInfo* record = [] {
        CAction* wrapper = new Wrapper("", nullptr, false);
        TActionDispatchInfo* info = wrapper->GetDispatchInfo();
        wrapper->Release();
        return info;
    }();
    return record;
}

void SetInList(CMatchActionList* list, bool TActionDispatchInfo::*flag) {
    if (list == nullptr) return;
    list->ForEachTemplate([&](CMatchAction* match) {
        if (TActionDispatchInfo* record = match->GetDispatchInfo()) record->*flag = true;
    });
}

}  // namespace

TActionDispatchInfo* DispatchInfoOfType(int32_t type_id) {
    if (type_id >= PLAVIK_ACTION_TYPE_BASE) return FamilyRecord<TaviAPI_Namespace::CActPlavikAction>();
    if (type_id >= MRV_ACTION_TYPE_BASE) return FamilyRecord<TaviAPI_Namespace::CActMrvAction>();
    return TaviAPI_Namespace::GetActionDispatchInfo(type_id);
}

void UpdateDispatchFlags(const TDispatchFlagSources& setup) {
    TaviAPI_Namespace::ResetActionDispatchInfo();
    for (CMatchActionList* list : setup.EventLists) SetInList(list, &TActionDispatchInfo::ToEventHandler);
    for (CMatchActionList* list : setup.AlarmLists) SetInList(list, &TActionDispatchInfo::ToAlarmHandler);
    if (setup.Rules != nullptr) {
        setup.Rules->ForEachRule([](TMappingRule* rule) {
            CMatchAction* trigger = rule->GetEffectiveTrigger();
            if (trigger == nullptr) return;
            if (TActionDispatchInfo* record = trigger->GetDispatchInfo()) record->ToMappingRules = true;
        });
    }
}
