#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/actions/include/plx_actions.h"

// The simple views of an action: an XML rendering, its parameters as an XML
// list of texts, named properties read and set as text, the sender's client
// information, and the resolving of its resource parameters through the
// caller's callbacks. None of these texts is read back by the library.

namespace PlxPLC {

class TPlxAction;

// `<action name="Name">` then `  <property key="value">` per parameter in key
// order, nothing closed, no line breaks; "<action />" without parameters.
std::u16string ActionXml(const TPlxAction& action);
// "<properties>" CR LF, per parameter a property element with its name and
// value text, "</properties>"; "<properties />" without parameters.
std::u16string ActionProperties(const TPlxAction& action);

// The parameter a property name stands for: the six aliases of the sender's
// identity, else the lower-cased property name.
std::u16string PropertyParameterName(std::u16string_view property);
// The value text of the addressed parameter inside the action (valid while the
// parameter is unchanged), or null when there is none.
const char16_t* GetProperty(const TPlxAction& action, std::u16string_view property);
// Replaces the addressed parameter: "client-type" as an Int32 of the client
// type enumeration read like wcstol with base 0, anything else as WideString.
void SetProperty(TPlxAction& action, std::u16string_view property, std::u16string_view value);
// wcstol with base 0 and a 32-bit long: blanks, a sign, "0x" hexadecimal or a
// leading "0" octal, the digits that follow; saturated at the int32 limits.
int32_t ReadClientTypeText(std::u16string_view text);

// "ClientHost", "ClientType" and "ClientAccount" in this order, stopping at the
// first missing one; true when all three are there. Texts point into the action.
bool GetWindowsClientInfo(const TPlxAction& action, const char16_t*& host, int32_t& client_type,
                          const char16_t*& account);
// A null host or account removes that parameter; the type is stored with the
// client type enumeration's code.
void UpdateWindowsClientInfo(TPlxAction& action, const char16_t* host, int32_t client_type, const char16_t* account);

// Offers the action's resource, media channel and event type parameters to the
// resolvers (null: none) and stores back what they accept; false when one
// refused. An action without catalogue entry is left alone and gives true.
bool UpdateActionInfo(TPlxAction& action, void* context, const TPlxActionInfoResolvers* resolvers);

}  // namespace PlxPLC
