#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/dbi/include/PlxDBI.h"

// The settings of a motion detection template, a fixed binary image of 3920
// bytes that the template's "Params" node holds one value per field:
//   Params/VmdSet/VMDSettings      the eleven settings
//   Params/VmdSet/Fields_0 ... _127 one detection field each
//   Params/AdditionalInfo          six arrays, one byte value each

namespace Zantor {
class TPlxRegNode;
}

inline constexpr int kVMDFieldCount = 128;

static_assert(sizeof(TVMDSettings) == 80);
static_assert(offsetof(TVMDSettings, MotionThreshold) == 4 && offsetof(TVMDSettings, SignalThreshold) == 8 &&
              offsetof(TVMDSettings, PreAlarmDuration) == 12 && offsetof(TVMDSettings, AlarmInhibitDuration) == 28 &&
              offsetof(TVMDSettings, NumPreAlarms) == 44 && offsetof(TVMDSettings, AlarmDuration) == 60 &&
              offsetof(TVMDSettings, MeasureCycles) == 64 && offsetof(TVMDSettings, VMDFlags) == 68 &&
              offsetof(TVMDSettings, AudioLevel) == 72 && offsetof(TVMDSettings, MinTimeBetweenRetriggerAlarm) == 76);
static_assert(sizeof(TVMDField) == 16);
static_assert(offsetof(TVMDField, Top) == 2 && offsetof(TVMDField, Width) == 4 && offsetof(TVMDField, Height) == 6 &&
              offsetof(TVMDField, FieldType) == 8 && offsetof(TVMDField, Group) == 9 &&
              offsetof(TVMDField, FieldNumber) == 10 && offsetof(TVMDField, Padding) == 11 &&
              offsetof(TVMDField, Sensivity) == 12 && offsetof(TVMDField, Bottom) == 14);
static_assert(sizeof(TSET_VMD_Params) == 2128 && offsetof(TSET_VMD_Params, Fields) == 80);
static_assert(sizeof(TVMDAdditionalFieldInfo) == 1792);
static_assert(offsetof(TVMDAdditionalFieldInfo, IsAnchor) == 128 &&
              offsetof(TVMDAdditionalFieldInfo, PreFieldIndex) == 256 &&
              offsetof(TVMDAdditionalFieldInfo, NextFieldIndex) == 512 &&
              offsetof(TVMDAdditionalFieldInfo, CentreX) == 768 && offsetof(TVMDAdditionalFieldInfo, CentreY) == 1280);
static_assert(sizeof(TVMDParams) == 3920 && offsetof(TVMDParams, AdditionalInfo) == 2128);

// The template's "Params" into the record. A value is taken only when it is
// stored with exactly its field's node type; a missing or mistyped one leaves
// its field as it was. A byte array takes the stored bytes up to its size, the
// rest zeroed; stored empty it stays. True only when every value was stored
// with its type and full size; without "Params" false, the record untouched.
bool ReadVMDParams(const Zantor::TPlxRegNode& template_node, TVMDParams& params);
// Every value of the record into the template's "Params", the nodes made
// when absent, each node marked only where a value changes. A value holding
// a node's name, or a node holding a value's name, raises code 4 with what
// was written before kept.
void WriteVMDParams(Zantor::TPlxRegNode& template_node, const TVMDParams& params);
