// Parameters through handles: set and get by name as flat value records, the
// first catalogue Int32, the foreign key, and the contacts and video inputs
// and outputs by the domains of the catalogue parameters.
#include <cstdint>
#include <string_view>

#include "platform/actions/exports/export_frame.h"
#include "platform/actions/model/parameter_setters.h"
#include "platform/actions/model/plx_exception.h"

using namespace PlxPLC;

namespace {

std::u16string_view NameOf(const char16_t* name) { return name != nullptr ? name : u""; }

// The first catalogue parameter of type Int32 that the action holds, read as
// int32; 0 without entry, without such a parameter or when it does not read.
int32_t FirstHeldInt32(const TPlxAction& action) {
  const TPlxActionInternalInfo* entry = action.Entry();
  if (entry == nullptr) return 0;
  for (const TPlxParameterInternalInfo& parameter : entry->Parameters()) {
    if (parameter.ValueType() != pvtInt32 || !action.Parameters().Has(parameter.NameW())) continue;
    int32_t value = 0;
    return action.Parameters().GetInt32(parameter.NameW(), value) ? value : 0;
  }
  return 0;
}

using TChannelSetter = bool (TPlxAction::*)(const TMediaChannelID&);
using TChannelGetter = const TMediaChannelID* (TPlxAction::*)();

// `failure`: the text raised (1008/2) when the action has no parameter of the
// kind, or null for the setters that then report success.
bool SetChannel(PlxAction* handle, const TMediaChannelID* channel, TChannelSetter set, const char16_t* failure) {
  return WrappedCall([&] {
    TPlxAction& action = Object(handle);
    if (!(action.*set)(In(channel)) && failure != nullptr) {
      throw PlxPLCException(failure, kPlxErrorNoResourceParameter);
    }
  });
}

bool GetChannel(PlxAction* handle, const TMediaChannelID** channel, TChannelGetter get) {
  return WrappedCall([&] {
    const TMediaChannelID*& out = Out(channel);
    out = (Object(handle).*get)();
  });
}

}  // namespace

PLX_EXPORT bool Plavik_Action_SetParameterByName(PlxAction* handle, const char16_t* name,
                                                 const TPlxValueRecord* value) {
  return WrappedCall([&] { SetParameterFromValueRecord(Object(handle).Parameters(), NameOf(name), In(value)); });
}

PLX_EXPORT bool Plavik_Action_GetParameterByName(PlxAction* handle, const char16_t* name, TPlxValueRecord* value) {
  return Wrapped(false, [&] { return GetParameterAsValueRecord(Object(handle).Parameters(), NameOf(name), Out(value)); });
}

PLX_EXPORT bool PlxAct_GetGenericInt32Parameter(PlxAction* handle, int32_t* value) {
  return WrappedCall([&] {
    int32_t& out = Out(value);
    out = FirstHeldInt32(Object(handle));
  });
}

PLX_EXPORT bool PlxAct_GetForeignKey(PlxAction* handle, const int64_t** key) {
  return WrappedCall([&] {
    const int64_t*& out = Out(key);
    out = Object(handle).GetForeignKey();
  });
}

PLX_EXPORT bool Plavik_Action_GetForeignKey(PlxAction* handle, const int64_t** key) {
  return PlxAct_GetForeignKey(handle, key);
}

// The four exports of each resource kind: the PlxAct_ setter fails with
// "Set<Kind> failed" where the action has no parameter of the kind.
#define PLX_RESOURCE_EXPORTS(Kind)                                                                \
  PLX_EXPORT bool PlxAct_Set##Kind(PlxAction* handle, const TMediaChannelID* channel) {           \
    return SetChannel(handle, channel, &TPlxAction::Set##Kind, u"Set" #Kind " failed");          \
  }                                                                                               \
  PLX_EXPORT bool Plavik_Action_Set##Kind(PlxAction* handle, const TMediaChannelID* channel) {    \
    return SetChannel(handle, channel, &TPlxAction::Set##Kind, nullptr);                         \
  }                                                                                               \
  PLX_EXPORT bool PlxAct_Get##Kind(PlxAction* handle, const TMediaChannelID** channel) {          \
    return GetChannel(handle, channel, &TPlxAction::Get##Kind);                                  \
  }                                                                                               \
  PLX_EXPORT bool Plavik_Action_Get##Kind(PlxAction* handle, const TMediaChannelID** channel) {   \
    return GetChannel(handle, channel, &TPlxAction::Get##Kind);                                  \
  }

PLX_RESOURCE_EXPORTS(OutputContact)
PLX_RESOURCE_EXPORTS(InputContact)
PLX_RESOURCE_EXPORTS(VideoOutput)
PLX_RESOURCE_EXPORTS(VideoInput)
#undef PLX_RESOURCE_EXPORTS
