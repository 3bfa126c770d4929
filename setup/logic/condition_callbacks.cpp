/*
 * Tells a condition parser whether the names it meets exist in the current setup, and which global
 * id they stand for. SetupConditionCallbacks hands out the table of functions; the four for
 * contacts, events and alarms share Resolve and differ only in the list they search. Each call
 * fetches the current setup anew and answers false while there is none.
 */
#include "setup/logic/condition_callbacks.h"

#include <optional>
#include <string_view>

#include "setup/toolkit/current_setup.h"
#include "setupmodel/registry.h"
#include "setupmodel/server_setup.h"

namespace {

// The decimal number at the start of the text (text after the digits is
// ignored); none when it starts with no digit.
std::optional<int32_t> LeadingNumber(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
  int64_t value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // Stops long before int64_t could overflow. The bound lies above the int32_t range so that
    // "-2147483648" still passes: its digits reach 2147483648 before the sign is applied, and the
    // exact range is checked afterwards.
    if (value > int64_t{1} << 32) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<int32_t>(value);
}

// The list is chosen at compile time by the accessor given as template argument.
template <TRessourceList& (*ListOf)(CServerSetupObject&)>
bool Resolve(const char* name, int32_t* id) {
  CServerSetupObject* setup = CurrentSetup();
  if (setup == nullptr || name == nullptr) return false;
  TRessourceList& list = ListOf(*setup);
  TRessource* found = list.FindByName(name);
  if (found == nullptr) {
    // A name goes before a number: "12" finds a resource named "12" first, and only without one
    // the resource with global id 12. "12 door" also falls back to id 12.
    if (const std::optional<int32_t> number = LeadingNumber(name)) found = list.FindByGlobalID(*number);
  }
  if (found == nullptr) return false;
  // The caller may pass null to ask only whether the resource exists.
  if (id != nullptr) *id = found->GetGlobalID();
  return true;
}

TRessourceList& InputContacts(CServerSetupObject& setup) { return setup.InputContacts(); }
TRessourceList& OutputContacts(CServerSetupObject& setup) { return setup.OutputContacts(); }
TRessourceList& Events(CServerSetupObject& setup) { return setup.Events(); }
TRessourceList& Alarms(CServerSetupObject& setup) { return setup.Alarms(); }

}  // namespace

bool ResolveSetupInputContact(uintptr_t, const char* name, int32_t* id, void**) {
  return Resolve<InputContacts>(name, id);
}
bool ResolveSetupOutputContact(uintptr_t, const char* name, int32_t* id, void**) {
  return Resolve<OutputContacts>(name, id);
}
bool ResolveSetupEvent(uintptr_t, const char* name, int32_t* id, void**) { return Resolve<Events>(name, id); }
bool ResolveSetupAlarm(uintptr_t, const char* name, int32_t* id, void**) { return Resolve<Alarms>(name, id); }

bool ResolveSetupMrvServer(uintptr_t, const char* name) {
  CServerSetupObject* setup = CurrentSetup();
  if (setup == nullptr || name == nullptr) return false;
  // Servers are matched by alias alone; there is no fallback to a number and no id to return.
  for (const TTaviMrvServerSetupEntry& server : setup->MrvServers.Servers) {
    if (CompareRegNames(server.Alias, name) == 0) return true;
  }
  return false;
}

TTaviConditionCallbacks SetupConditionCallbacks() {
  // Value-initialized, so a member not set below stays empty.
  TTaviConditionCallbacks callbacks{};
  callbacks.resolveInputContact = ResolveSetupInputContact;
  callbacks.resolveOutputContact = ResolveSetupOutputContact;
  callbacks.resolveEvent = ResolveSetupEvent;
  callbacks.resolveAlarm = ResolveSetupAlarm;
  callbacks.resolveMrvServer = ResolveSetupMrvServer;
  return callbacks;
}
