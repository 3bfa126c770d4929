// User accounts and their second users.
#include <string>
#include <vector>

#include "platform/dbi/registry/setup/common_registry.h"
#include "platform/dbi/registry/setup/setup_markers.h"

using Zantor::Guid;
using Zantor::TPlxRegNode;

namespace {

constexpr const char* kUserListPath = "/System/UserList";
constexpr const char* kSecondUserList = "SecondUserList";

// At most 256 bytes, each from 0x20 to 0x7F taken as a signed byte, so
// control characters and every byte from 0x80 up are refused. Empty is valid.
bool IsValidPassword(const char* password) {
  if (password == nullptr) return false;
  constexpr size_t kMaxBytes = 256;
  for (size_t i = 0; password[i] != '\0'; ++i) {
    if (i == kMaxBytes) return false;
    const auto byte = static_cast<signed char>(password[i]);
    if (byte < 0x20) return false;
  }
  return true;
}

}  // namespace

bool CPlxCommonRegistry::GetUserAccount(const char16_t* name, Guid& user) {
  const auto guard = LockSetup();
  const TPlxRegNode* found = FindSubNodeByText(name, kUserListPath, "Name");
  if (found == nullptr) return false;
  user = found->NodeGuid();
  return true;
}

TPlxSetupResult CPlxCommonRegistry::SetUserAccountSettings(Guid& user, const char16_t* name, const char* password,
                                                           int32_t rights,
                                                           const int32_t* web_profile_settings_location) {
  if (!IsValidWideText(name) || !IsValidPassword(password)) return srInvalidText;
  if (user == ProtectedUserGuid && (rights & 1) == 0) return srProtectedUserRights;
  const auto guard = LockSetup();
  TPlxRegNode* record = OpenRecord(user, kUserListPath);
  if (record == nullptr) return srUserNotFound;
  record->WriteWideString("Name", name);
  record->WriteString("Password", password);
  record->WriteInt32("UserRights", rights);
  if (web_profile_settings_location != nullptr) {
    record->WriteInt32("WebProfileSettingsLocation", *web_profile_settings_location);
  }
  record->GetSubNode(kSecondUserList, true);
  return srOk;
}

TPlxSetupResult CPlxCommonRegistry::SetSecondUser(const Guid& user, const Guid& second_user) {
  const auto guard = LockSetup();
  TPlxRegNode* record = FindNode(user);
  TPlxRegNode* second = FindNode(second_user);
  if (record == nullptr || second == nullptr) return srUserNotFound;
  if (record == second) return srOwnSecondUser;
  record->GetSubNode(kSecondUserList, true)->CreateLink(second->Name(), second, Zantor::pliStrictIntegrity);
  return srOk;
}

TPlxSetupResult CPlxCommonRegistry::DeleteSecondUser(const Guid& user, const Guid& second_user) {
  const auto guard = LockSetup();
  const TPlxRegNode* record = FindNode(user);
  if (record == nullptr) return srUserNotFound;
  TPlxRegNode* list = record->FindSubNode(kSecondUserList);
  if (list == nullptr) return srMissing;
  std::vector<std::string> names;
  for (int32_t i = 0; i < list->ValueCount(); ++i) {
    const Zantor::TPlxRegBase* value = list->Value(i);
    if (value->Type() != Zantor::ntLinkPliStrictIntegrity) continue;
    if (static_cast<const Zantor::TPlxRegLink*>(value)->Target() == second_user) names.emplace_back(value->Name());
  }
  for (const std::string& name : names) list->DeleteValue(name.c_str());
  return names.empty() ? srMissing : srOk;
}
