// The dispatch flags of the action types and their computation from an applied
// setup. Each own action type (ids 1 to 738) has one record; the wrapped actions
// of the recording product (4096 to 8191) share one, those of the newer platform
// (8192 and up) another. Byte 0 (ToEventThread): actions of the type go to the
// event handler; byte 1 (ToAlarmThread): to the alarm handler; byte 2
// (ApplyMappingRules): the mapping rules run for them. Every record holds 1 in
// all three bytes until the first setup is applied.
#pragma once

#include <cstdint>
#include <vector>

#include "messages/action.h"

class CMatchActionList;
class TMappingRuleList;

// The record of a type id; null for an id that no type can have (0, negative,
// 739 to 4095).
TaviAPI_Namespace::TActionLogSettings* DispatchFlagsOfType(int32_t type_id);
// Sets the three bytes of every own type to value; the two wrapper records stay.
void SetAllDispatchFlags(uint8_t value);

// The template lists of an applied setup that decide the flags.
struct TDispatchFlagSources {
    // "StartBy" and "StopBy" of every event.
    std::vector<CMatchActionList*> EventLists;
    // "StartBy", "AckBy", "QuitBy" of every alarm and "AckBy", "QuitBy",
    // "ShowNextAlarmOn" of every monitor group.
    std::vector<CMatchActionList*> AlarmLists;
    // The mapping rules, already resolved against the named actions; may be null.
    TMappingRuleList* Rules = nullptr;
};

// Recomputes the flags: all own types 0, then TimeRangeStarted to the event and
// alarm handlers, then byte 0 for every template of an event list, byte 1 for
// every template of an alarm or monitor group list, byte 2 for the effective
// trigger of every rule. Runs while the setup lock is held exclusively.
void UpdateDispatchFlags(const TDispatchFlagSources& setup);
