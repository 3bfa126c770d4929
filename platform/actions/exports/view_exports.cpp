// The simple views of an action through handles: XML texts, properties, the
// sender's client information and the resolving of resource parameters.
#include <string_view>

#include "platform/actions/exports/action_views.h"
#include "platform/actions/exports/export_frame.h"
#include "platform/actions/model/bstr.h"

using namespace PlxPLC;

namespace {

// A null text counts as empty; a string view must not be built from a null pointer.
std::u16string_view TextOf(const char16_t* text) { return text != nullptr ? text : u""; }

// Two answers: the return value tells whether the call ran without an exception, `resolved`
// receives 1 or 0 from UpdateActionInfo. `context` and `resolvers` are passed on without a check.
bool UpdateInfo(PlxAction* handle, void* context, const TPlxActionInfoResolvers* resolvers, uint8_t* resolved) {
  return WrappedCall([&] {
    // Checked before the update runs, so a null `resolved` fails without touching the action.
    uint8_t& answer = Out(resolved);
    answer = UpdateActionInfo(Object(handle), context, resolvers) ? 1 : 0;
  });
}

}  // namespace

PLX_EXPORT bool PlxAct_GetXML(PlxAction* handle, BSTR* text) {
  return WrappedCall([&] {
    // The out pointer is checked before the text is made; otherwise a null `text` would leave a
    // new BSTR that nobody holds.
    BSTR& out = Out(text);
    out = NewBstr(ActionXml(Object(handle)));
  });
}

PLX_EXPORT bool PlxAct_GetProperties(PlxAction* handle, BSTR* text) {
  return WrappedCall([&] {
    BSTR& out = Out(text);
    out = NewBstr(ActionProperties(Object(handle)));
  });
}

// An absent property is success with a null text.
PLX_EXPORT bool PlxAct_GetProperty(PlxAction* handle, const char16_t* name, const char16_t** value) {
  return WrappedCall([&] {
    const char16_t*& out = Out(value);
    out = GetProperty(Object(handle), TextOf(name));
  });
}

// A new BSTR, empty for an absent property.
PLX_EXPORT bool PlxAct_GetProperty__Q_NEW_Q__(PlxAction* handle, const char16_t* name, BSTR* value) {
  return WrappedCall([&] {
    BSTR& out = Out(value);
    // The inner TextOf serves a null name, the outer one the null that GetProperty gives for an
    // absent property, which so becomes an empty BSTR.
    out = NewBstr(TextOf(GetProperty(Object(handle), TextOf(name))));
  });
}

// SetProperty cannot tell a null value from an empty one, as both arrive as an empty text.
PLX_EXPORT bool PlxAct_SetProperty(PlxAction* handle, const char16_t* name, const char16_t* value) {
  return WrappedCall([&] { SetProperty(Object(handle), TextOf(name), TextOf(value)); });
}

// False has two meanings: an exception was stored as the last error, or GetWindowsClientInfo
// itself answered false, which stores none.
PLX_EXPORT bool PlxAct_GetWindowsClientInfo(PlxAction* handle, const char16_t** host, int32_t* client_type,
                                            const char16_t** account) {
  return Wrapped(false, [&] {
    // The three out pointers are checked before the action is read, so one null among them fails
    // the whole call.
    const char16_t*& host_out = Out(host);
    int32_t& type_out = Out(client_type);
    const char16_t*& account_out = Out(account);
    return GetWindowsClientInfo(Object(handle), host_out, type_out, account_out);
  });
}

// Unlike the property texts, `host` and `account` do not pass through TextOf: a null reaches
// UpdateWindowsClientInfo as null.
PLX_EXPORT bool PlxAct_UpdateWindowsClientInfo(PlxAction* handle, const char16_t* host, int32_t client_type,
                                               const char16_t* account) {
  return WrappedCall([&] { UpdateWindowsClientInfo(Object(handle), host, client_type, account); });
}

PLX_EXPORT bool PlxAct_UpdateActionInfo(PlxAction* handle, void* context, const TPlxActionInfoResolvers* resolvers,
                                        uint8_t* resolved) {
  return UpdateInfo(handle, context, resolvers, resolved);
}

PLX_EXPORT bool Plavik_Action_UpdateActionInfo(PlxAction* handle, void* context,
                                               const TPlxActionInfoResolvers* resolvers, uint8_t* resolved) {
  return UpdateInfo(handle, context, resolvers, resolved);
}
