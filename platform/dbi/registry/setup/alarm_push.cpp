// Alarm push: the push targets of an alarm with their default and alternate
// connections, and the push connections themselves. A connection's
// "Password" is a secret: its bytes are stored as the caller gives them and
// never logged.
#include <span>

#include "framework/base/exception.h"
#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/setup/record_kinds.h"
#include "platform/dbi/registry/setup/record_lists.h"

using Zantor::Guid;
using Zantor::TPlxRegNode;

namespace {

// The push connection record of the GUID, or null for any other GUID.
TPlxRegNode* PushConnection(CPlxCommonRegistry& setup, const Guid& connection) {
  return setup.IsNodeOfKind(connection, rkAlarmPushConnection) ? setup.FindNode(connection) : nullptr;
}

}  // namespace

TPlxSetupResult CPlxCommonRegistry::SetAlarmPushTargetSettings(const Guid& alarm, Guid& target, bool active,
                                                               const char16_t* name) {
  const TPlxSetting settings[] = {BoolSetting("Active", active), WideSetting("Name", name)};
  // Without a name the stored one stays.
  return SetRecordSettings(kAlarmPushTargets, alarm, target, nullptr,
                           std::span(settings).first(name != nullptr ? 2 : 1));
}

TPlxSetupResult CPlxCommonRegistry::SetAlarmPushDefaultConnectionSettings(const Guid& target, const Guid& connection,
                                                                          int32_t retries) {
  const auto guard = LockSetup();
  TPlxRegNode* record = FindNode(target);
  if (record == nullptr) return srMissing;
  TPlxRegNode* pushed_to = PushConnection(*this, connection);
  const TPlxSetting settings[] = {LinkSetting("Connection", pushed_to, Zantor::pliSetLinkNull),
                                  Int32Setting("Retries", retries)};
  // Any other GUID leaves "Connection" as it is.
  WriteSettings(*record->GetSubNode("Default", true), std::span(settings).subspan(pushed_to != nullptr ? 0 : 1));
  return srOk;
}

TPlxSetupResult CPlxCommonRegistry::SetAlarmPushAlternateConnectionSettings(const Guid& target, Guid& alternate,
                                                                            const Guid& connection, int32_t retries,
                                                                            int32_t& order) {
  const auto guard = LockSetup();
  TPlxRegNode* pushed_to = PushConnection(*this, connection);
  const TPlxSetting settings[] = {LinkSetting("Connection", pushed_to, Zantor::pliDeleteNode),
                                  Int32Setting("Retries", retries), OrderSetting(order)};
  // Any other GUID leaves "Connection" as it is.
  return SetRecordSettings(kPushTargetAlternates, target, alternate, &order,
                           std::span(settings).subspan(pushed_to != nullptr ? 0 : 1));
}

TPlxSetupResult CPlxCommonRegistry::SetAlarmPushConnectionSettings(Guid& connection, const char16_t* name,
                                                                   const char16_t* address, int32_t port,
                                                                   const void* password, int32_t password_length,
                                                                   int32_t bandwidth, const Guid& user_account,
                                                                   int32_t disconnect_behaviour, int32_t timeout) {
  return SetAlarmPushConnectionSettingsEx(connection, name, address, port, password, password_length, bandwidth,
                                          user_account, disconnect_behaviour, timeout, 0);
}

TPlxSetupResult CPlxCommonRegistry::SetAlarmPushConnectionSettingsEx(Guid& connection, const char16_t* name,
                                                                     const char16_t* address, int32_t port,
                                                                     const void* password, int32_t password_length,
                                                                     int32_t bandwidth, const Guid& user_account,
                                                                     int32_t disconnect_behaviour, int32_t timeout,
                                                                     int32_t crypt_algorithm) {
  constexpr const char* kFunction = "CPlxCommonRegistry::SetAlarmPushConnectionSettingsEx";
  if (password != nullptr && password_length < 0) Zantor::ThrowInvalidParameter("password_length", kFunction);
  const auto guard = LockSetup();
  TPlxRegNode* user = FindNode(user_account);
  if (user == nullptr) return srUserNotFound;
  TPlxSetting settings[9]{};
  size_t count = 0;
  settings[count++] = WideSetting("Name", name);
  // Address and password only when given; the stored ones stay otherwise.
  if (address != nullptr) settings[count++] = WideSetting("Address", address);
  settings[count++] = Int32Setting("Port", port);
  if (password != nullptr) {
    settings[count++] = BytesSetting("Password", password, static_cast<uint32_t>(password_length));
  }
  settings[count++] = Int32Setting("Bandwidth", bandwidth);
  settings[count++] = Int32Setting("DisconnectBehaviour", disconnect_behaviour);
  settings[count++] = Int32Setting("Timeout", timeout);
  settings[count++] = LinkSetting("UserAccount", user, Zantor::pliDeleteLink);
  settings[count++] = Int32Setting("CryptAlgorithm", crypt_algorithm);
  return SetRecordSettings(kAlarmPushConnections, kNoParent, connection, nullptr, std::span(settings, count));
}
