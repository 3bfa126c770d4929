#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// Names of value types, parameter domains and event-field masks as the XML
// extension files write them. Lookups by name ignore ASCII case.

namespace PlxPLC {

// What kind of system object a parameter names.
enum TPlxParameterDomain : int32_t {
  pdUnavailable = 0,
  pdUserName = 1,
  pdDeviceType = 2,
  pdDeviceName = 3,
  pdVideoInput = 4,
  pdVideoOutput = 5,
  pdInputContact = 6,
  pdOutputContact = 7,
  pdPTZHead = 8,
  pdTimeRange = 9,
  pdEvent = 10,
  pdAudioInput = 11,
  pdAudioOutput = 12,
  pdADParameterSet = 13,
  pdVMDParameterSet = 14,
  pdWindowsError = 15,
  pdDeviceSubType = 16,
  pdForeignKey = 17,
  pdSVParameterSet = 18,
  pdZarivedParameterSet = 19,
  pdABDestination = 20,
  pdABSchedule = 21,
  pdHardwareModule = 22,
  pdCameraProfile = 23,
  pdObsilaParameterSet = 24,
  pdVezuDestination = 25,
  pdABSource = 26,
};

// The fields of the event-data record a parameter is stored in.
enum TPlxEventFieldMask : int32_t {
  efmInt32_A = 0x1,
  efmInt32_B = 0x2,
  efmInt32_C = 0x4,
  efmInt32_D = 0x8,
  efmInt64_A = 0x10,
  efmInt64_B = 0x20,
  efmInt64_C = 0x40,
  efmInt64_D = 0x80,
  efmString_A = 0x100,
  efmString_B = 0x200,
  efmString_C = 0x400,
  efmString_D = 0x800,
  efmDouble_A = 0x1000,
  efmDouble_B = 0x2000,
  efmTime_A = 0x4000,
  efmTime_B = 0x8000,
  efmFirstUser = 0x10000,
  efmSecondUser = 0x20000,
  efmWindowsHost = 0x40000,
  efmWindowsUser = 0x80000,
};

// "Bool" ... "DataSet" for 1 to 12; null for other codes.
const char* ValueTypeName(int32_t type);
std::optional<int32_t> ValueTypeFromName(std::string_view name);

// "Unavailable" ... "ABSource" for 0 to 26; null for other codes.
const char* ParameterDomainName(int32_t domain);
std::optional<int32_t> ParameterDomainFromName(std::string_view name);

// The name of one bit ("Int32_A" ... "WindowsUser"); null for anything else.
const char* EventFieldMaskName(int32_t bit);
// One name; "Unavailable" and "None" give 0.
std::optional<int32_t> EventFieldMaskFromName(std::string_view name);

}  // namespace PlxPLC
