// The reads of user records kept by the setup object itself: a user's
// settings with its texts, and whether an alarm or an output is blocked for
// the user.
#include <string>
#include <utility>

#include "platform/dbi/registry/client_setup/client_setup.h"
#include "platform/dbi/registry/setup/record_kinds.h"

using Zantor::Guid;
using Zantor::TPlxRegNode;

namespace {

constexpr int32_t kDefaultRights = 0;
constexpr int32_t kDefaultWebProfileSettingsLocation = 1;

}  // namespace

TPlxSetupResult CPlxClientSetup::GetUserAccountSettings(const Guid& user, std::u16string& name, std::string& password,
                                                        int32_t& rights, int32_t& location) {
  const auto guard = LockSetup();
  const TPlxRegNode* record = FindNode(user);
  if (record == nullptr) return srUserNotFound;
  if (record->FindValue("Name") == nullptr || record->FindValue("Password") == nullptr) return srMissing;
  std::u16string stored_name = record->ReadWideStringValue("Name");
  std::string stored_password;
  record->ReadString("Password", stored_password);
  const int32_t stored_rights = record->ReadInt32("UserRights", &kDefaultRights);
  const int32_t stored_location = record->ReadInt32("WebProfileSettingsLocation", &kDefaultWebProfileSettingsLocation);
  name = std::move(stored_name);
  password = std::move(stored_password);
  rights = stored_rights;
  location = stored_location;
  return srOk;
}

TPlxSetupResult CPlxClientSetup::GetBlockedAlarmSettings(const Guid& user, const Guid& alarm) {
  return FindBlockingEntry(user, alarm, "Alarms", "Alarm", rkAlarm) != nullptr ? srOk : srMissing;
}

TPlxSetupResult CPlxClientSetup::GetBlockedOutputSettings(const Guid& user, const Guid& output) {
  return FindBlockingEntry(user, output, "Outputs", "Output", rkOutput) != nullptr ? srOk : srMissing;
}
