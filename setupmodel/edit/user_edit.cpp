#include "setupmodel/edit/user_edit.h"

#include <vector>

#include "base/md5.h"
#include "setupmodel/general_user.h"
#include "setupmodel/users.h"

namespace {

// Names the protected look-up of the right profile; never made.
struct TUserAccess : CGeneralUser {
  using CGeneralUser::LookUpRightProfile;
};

}  // namespace

namespace TUserEdit {

std::string PasswordDigest(std::string_view password) {
  TMD5Result result;
  return MD5Text(result, password.data(), password.size());
}

void SetPassword(CGeneralUser& user, std::string_view password) {
  TUserValues values = user.Values();
  values.Password = PasswordDigest(password);
  user.TakeValues(values);
  user.ComputeChecksum();
}

void SetRightProfile(CGeneralUser& user, int32_t profileId) {
  TUserValues values = user.Values();
  values.RightProfileID = profileId;
  user.TakeValues(values);
  void (CGeneralUser::*lookUp)() = &TUserAccess::LookUpRightProfile;
  (user.*lookUp)();
}

void AddSecondUser(CSecondUserList& list, CGeneralUser& user) {
  auto* entry = new CSecondUser(user.GetUserID());
  entry->Bind(&user);
  CAutoLock<CSecondUserList> lock(list);
  list.Add(entry);
}

void RemoveSecondUserEntry(CSecondUserList& list, CSecondUser* entry) {
  CAutoLock<CSecondUserList> lock(list);
  if (entry != nullptr && list.RemoveElement(entry)) entry->Release();
}

int RemoveSecondUser(CSecondUserList& list, const CGeneralUser& user) {
  CAutoLock<CSecondUserList> lock(list);
  std::vector<CSecondUser*> gone;
  list.ForEach([&](CSecondUser* entry) {
    if (entry->GetUser() == &user || entry->GetUserID() == user.GetUserID()) gone.push_back(entry);
  });
  for (CSecondUser* entry : gone) RemoveSecondUserEntry(list, entry);
  return static_cast<int>(gone.size());
}

void DropSecondUser(CSecondUser& entry) { entry.Bind(nullptr); }

}  // namespace TUserEdit
