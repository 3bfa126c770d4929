#include "platform/actions/model/catalogue_names.h"

#include <span>

namespace PlxPLC {

namespace {

struct TNamedCode {
  const char* name;
  int32_t code;
};

constexpr TNamedCode kValueTypes[] = {
    {"Bool", 1}, {"Int32", 2},     {"Int64", 3},        {"Double", 4},    {"WideString", 5}, {"DateTime", 6},
    {"Guid", 7}, {"EventType", 8}, {"MediaChannel", 9}, {"Resource", 10}, {"Rect", 11},      {"DataSet", 12},
};

constexpr TNamedCode kDomains[] = {
    {"Unavailable", pdUnavailable},
    {"UserName", pdUserName},
    {"DeviceType", pdDeviceType},
    {"DeviceName", pdDeviceName},
    {"VideoInput", pdVideoInput},
    {"VideoOutput", pdVideoOutput},
    {"InputContact", pdInputContact},
    {"OutputContact", pdOutputContact},
    {"PTZHead", pdPTZHead},
    {"TimeRange", pdTimeRange},
    {"Event", pdEvent},
    {"AudioInput", pdAudioInput},
    {"AudioOutput", pdAudioOutput},
    {"ADParameterSet", pdADParameterSet},
    {"VMDParameterSet", pdVMDParameterSet},
    {"WindowsError", pdWindowsError},
    {"DeviceSubType", pdDeviceSubType},
    {"ForeignKey", pdForeignKey},
    {"SVParameterSet", pdSVParameterSet},
    {"ZarivedParameterSet", pdZarivedParameterSet},
    {"ABDestination", pdABDestination},
    {"ABSchedule", pdABSchedule},
    {"HardwareModule", pdHardwareModule},
    {"CameraProfile", pdCameraProfile},
    {"ObsilaParameterSet", pdObsilaParameterSet},
    {"VezuDestination", pdVezuDestination},
    {"ABSource", pdABSource},
};

constexpr TNamedCode kMaskBits[] = {
    {"Int32_A", efmInt32_A},
    {"Int32_B", efmInt32_B},
    {"Int32_C", efmInt32_C},
    {"Int32_D", efmInt32_D},
    {"Int64_A", efmInt64_A},
    {"Int64_B", efmInt64_B},
    {"Int64_C", efmInt64_C},
    {"Int64_D", efmInt64_D},
    {"String_A", efmString_A},
    {"String_B", efmString_B},
    {"String_C", efmString_C},
    {"String_D", efmString_D},
    {"Double_A", efmDouble_A},
    {"Double_B", efmDouble_B},
    {"Time_A", efmTime_A},
    {"Time_B", efmTime_B},
    {"FirstUser", efmFirstUser},
    {"SecondUser", efmSecondUser},
    {"WindowsHost", efmWindowsHost},
    {"WindowsUser", efmWindowsUser},
    {"Unavailable", 0},
    {"None", 0},
};

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// The first entry of the code; a code of 0 is only a name in the mask table.
const char* NameOf(std::span<const TNamedCode> table, int32_t code) {
  for (const TNamedCode& entry : table) {
    if (entry.code == code) return entry.name;
  }
  return nullptr;
}

std::optional<int32_t> CodeOf(std::span<const TNamedCode> table, std::string_view name) {
  for (const TNamedCode& entry : table) {
    if (SameName(entry.name, name)) return entry.code;
  }
  return std::nullopt;
}

}  // namespace

const char* ValueTypeName(int32_t type) { return NameOf(kValueTypes, type); }

std::optional<int32_t> ValueTypeFromName(std::string_view name) { return CodeOf(kValueTypes, name); }

const char* ParameterDomainName(int32_t domain) { return NameOf(kDomains, domain); }

std::optional<int32_t> ParameterDomainFromName(std::string_view name) { return CodeOf(kDomains, name); }

const char* EventFieldMaskName(int32_t bit) { return bit == 0 ? nullptr : NameOf(kMaskBits, bit); }

std::optional<int32_t> EventFieldMaskFromName(std::string_view name) { return CodeOf(kMaskBits, name); }

}  // namespace PlxPLC
