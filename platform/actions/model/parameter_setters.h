#pragma once

#include <cstdint>
#include <string_view>

#include "framework/base/date_time.h"
#include "platform/actions/include/plx_actions.h"
#include "platform/actions/model/parameter_map.h"

// Setters and getters by name that the per-action codecs and the generic
// exports use on an action's parameters. Each setter replaces the entry whole;
// an optional form removes the entry for a null pointer.

namespace PlxPLC {

// A UTF-8 text (the system code page) stored as WideString; null removes.
void SetAnsiStringParameter(TPlxParameterMap& map, std::u16string_view name, const char* text);
// Bool: the byte as it is.
void SetOptionalBoolParameter(TPlxParameterMap& map, std::u16string_view name, const uint8_t* value);
void SetOptionalInt32Parameter(TPlxParameterMap& map, std::u16string_view name, const int32_t* value);
void SetOptionalInt64Parameter(TPlxParameterMap& map, std::u16string_view name, const int64_t* value);
void SetOptionalDoubleParameter(TPlxParameterMap& map, std::u16string_view name, const double* value);
void SetOptionalDateTimeParameter(TPlxParameterMap& map, std::u16string_view name,
                                  const Zantor::TZantorDateTime* value);
void SetOptionalMediaChannelParameter(TPlxParameterMap& map, std::u16string_view name, const TMediaChannelID* value);
void SetOptionalResourceParameter(TPlxParameterMap& map, std::u16string_view name, const TResourceID* value);
void SetOptionalRectParameter(TPlxParameterMap& map, std::u16string_view name, const TPlcRect* value);
// Int32 with the enumeration type code.
void SetEnumParameter(TPlxParameterMap& map, std::u16string_view name, int32_t value, int32_t enum_type);
void SetOptionalEnumParameter(TPlxParameterMap& map, std::u16string_view name, const int32_t* value, int32_t enum_type);

// Enumeration types with ready-bound setters: Set<Type>Parameter (value) and
// SetOptional<Type>Parameter (optional), as the codecs use them.
#define PLX_BOUND_ENUM(type, code) inline constexpr int32_t kEnum##type = code;
#define PLX_BOUND_ENUM_VALUE(type)                                                                   \
  inline void Set##type##Parameter(TPlxParameterMap& map, std::u16string_view name, int32_t value) { \
    SetEnumParameter(map, name, value, kEnum##type);                                                 \
  }
#define PLX_BOUND_ENUM_OPTIONAL(type)                                                                               \
  inline void SetOptional##type##Parameter(TPlxParameterMap& map, std::u16string_view name, const int32_t* value) { \
    SetOptionalEnumParameter(map, name, value, kEnum##type);                                                        \
  }
PLX_BOUND_ENUM(DigitalOutputState, 4097)
PLX_BOUND_ENUM_VALUE(DigitalOutputState)
PLX_BOUND_ENUM(ADArea, 4101)
PLX_BOUND_ENUM_OPTIONAL(ADArea)
PLX_BOUND_ENUM(VMDGroup, 4102)
PLX_BOUND_ENUM_OPTIONAL(VMDGroup)
PLX_BOUND_ENUM(SystemLED, 4103)
PLX_BOUND_ENUM_VALUE(SystemLED)
PLX_BOUND_ENUM(VideoSensorKind, 4104)
PLX_BOUND_ENUM_VALUE(VideoSensorKind)
PLX_BOUND_ENUM_OPTIONAL(VideoSensorKind)
PLX_BOUND_ENUM(PlcMessageSource, 4107)
PLX_BOUND_ENUM_VALUE(PlcMessageSource)
PLX_BOUND_ENUM(PlcMessageCode, 4110)
PLX_BOUND_ENUM_VALUE(PlcMessageCode)
PLX_BOUND_ENUM(PlcViewerAlarmQueueSelection, 4114)
PLX_BOUND_ENUM_VALUE(PlcViewerAlarmQueueSelection)
PLX_BOUND_ENUM(ABCapacityWarning, 4115)
PLX_BOUND_ENUM_VALUE(ABCapacityWarning)
PLX_BOUND_ENUM(SystemKey, 4120)
PLX_BOUND_ENUM_VALUE(SystemKey)
PLX_BOUND_ENUM(VMDCycle, 4121)
PLX_BOUND_ENUM_OPTIONAL(VMDCycle)
PLX_BOUND_ENUM(SafebagStep, 4122)
PLX_BOUND_ENUM_VALUE(SafebagStep)
PLX_BOUND_ENUM(PlcViewerPlayMode, 4126)
PLX_BOUND_ENUM_VALUE(PlcViewerPlayMode)
PLX_BOUND_ENUM(PlcViewerAlarmPlayMode, 4129)
PLX_BOUND_ENUM_VALUE(PlcViewerAlarmPlayMode)
PLX_BOUND_ENUM(PlcClientType, 4136)
PLX_BOUND_ENUM_OPTIONAL(PlcClientType)
PLX_BOUND_ENUM(ObsilaAlarmReason, 4165)
PLX_BOUND_ENUM_VALUE(ObsilaAlarmReason)
PLX_BOUND_ENUM(TrafficDirection, 4167)
PLX_BOUND_ENUM_OPTIONAL(TrafficDirection)
PLX_BOUND_ENUM(PPAlarmState, 4168)
PLX_BOUND_ENUM_VALUE(PPAlarmState)
PLX_BOUND_ENUM(LPRColor, 4174)
PLX_BOUND_ENUM_VALUE(LPRColor)
PLX_BOUND_ENUM(LenelEventType, 4182)
PLX_BOUND_ENUM_OPTIONAL(LenelEventType)
PLX_BOUND_ENUM(LenelEventID, 4185)
PLX_BOUND_ENUM_OPTIONAL(LenelEventID)
PLX_BOUND_ENUM(SMSRequestType, 4186)
PLX_BOUND_ENUM_VALUE(SMSRequestType)
#undef PLX_BOUND_ENUM
#undef PLX_BOUND_ENUM_VALUE
#undef PLX_BOUND_ENUM_OPTIONAL

// No entry: null and false. Else true, and the value's ANSI text (kept in the
// value) unless the value has no text form, which leaves `text` alone.
bool GetAnsiStringParameter(const TPlxParameterMap& map, std::u16string_view name, const char** text);
// No entry: null and false. Else true, and the address of the value's 8 bytes
// when it reads as a Rect (a Rect or an Int64), or null.
bool GetOptionalRectParameter(const TPlxParameterMap& map, std::u16string_view name, const int64_t** value);
// No entry: null and false. Else true, and for a MediaChannel or Resource the
// address of a TMediaChannelID or TResourceID kept beside the value (its name
// pointing into the value, valid until the parameter changes), else null.
bool GetOptionalRecordParameter(TPlxParameterMap& map, std::u16string_view name, const void** record);

// The value imported from the record (a type outside 1 to 12 gives type 0).
void SetParameterFromValueRecord(TPlxParameterMap& map, std::u16string_view name, const TPlxValueRecord& record);
// False without an entry; else the value exported into the record (nothing for type 0) and true.
bool GetParameterAsValueRecord(const TPlxParameterMap& map, std::u16string_view name, TPlxValueRecord& record);

}  // namespace PlxPLC
