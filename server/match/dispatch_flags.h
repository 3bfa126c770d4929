// Recomputing the dispatch settings of the action types from an applied setup.
// The records belong to the action classes (TActionDispatchInfo, one per own
// type and one per foreign family); a template answers its type's record.
#pragma once

#include <cstdint>
#include <vector>

#include "messages/action.h"

class CMatchActionList;
class TMappingRuleList;

// The record of a type id: an own type's, or the recording product's (4096 to
// 8191) or the platform's (8192 and up) shared one; null for an id that no type
// can have.
TaviAPI_Namespace::TActionDispatchInfo* DispatchInfoOfType(int32_t type_id);

// The template lists of an applied setup that decide the settings.
struct TDispatchFlagSources {
    // "StartBy" and "StopBy" of every event.
    std::vector<CMatchActionList*> EventLists;
    // "StartBy", "AckBy", "QuitBy" of every alarm and "AckBy", "QuitBy",
    // "ShowNextAlarmOn" of every monitor group.
    std::vector<CMatchActionList*> AlarmLists;
    // The mapping rules, already resolved against the named actions; may be null.
    TMappingRuleList* Rules = nullptr;
};

// All own types cleared and TimeRangeStarted to the event and alarm handlers;
// then ToEventHandler for every template of an event list, ToAlarmHandler for
// every template of an alarm or monitor group list, ToMappingRules for the
// effective trigger of every rule. The foreign families' records are only ever
// set. Runs while the setup lock is held exclusively.
void UpdateDispatchFlags(const TDispatchFlagSources& setup);
