#include "setupmodel/user_list.h"

#include "setupmodel/client_setup.h"
#include "setupmodel/user_settings.h"
#include "setupmodel/users.h"

CUserList::CUserList(CServerSetupObject* setup) : m_setup(setup) {
  Add(new CSysAdmin(setup, DefaultSysAdminDigest()));
}

CUserList::CUserList() = default;

bool CUserList::CanAddUser(const CGeneralUser* user) {
  CAutoLock<CUserList> lock(*this);
  return IsValidUserID(user->GetUserID()) && FindByID(user->GetUserID()) == nullptr &&
         FindByName(user->GetName()) == nullptr;
}

bool CUserList::AddUser(CGeneralUser* user, bool releaseOnRefusal) {
  CAutoLock<CUserList> lock(*this);
  if (CanAddUser(user) && Add(user) >= 0) return true;
  if (releaseOnRefusal) user->Release();
  return false;
}

CGeneralUser* CUserList::FindByID(int64_t id) {
  CAutoLock<CUserList> lock(*this);
  for (int32_t i = 0; i < Count(); ++i) {
    if (Get(i)->GetUserID() == id) return Get(i);
  }
  return nullptr;
}

CGeneralUser* CUserList::FindByName(std::string_view name) {
  CAutoLock<CUserList> lock(*this);
  for (int32_t i = 0; i < Count(); ++i) {
    if (UserNamesEqual(Get(i)->GetName(), name)) return Get(i);
  }
  return nullptr;
}

int32_t CUserList::IndexOfID(int64_t id) {
  CAutoLock<CUserList> lock(*this);
  for (int32_t i = 0; i < Count(); ++i) {
    if (Get(i)->GetUserID() == id) return i;
  }
  return -1;
}

CSysAdmin* CUserList::GetSysAdmin() {
  CAutoLock<CUserList> lock(*this);
  CGeneralUser* first = Get(0);
  return first != nullptr && first->GetKind() == USER_KIND_SYSADMIN ? static_cast<CSysAdmin*>(first) : nullptr;
}

int64_t CUserList::NextFreeID() {
  CAutoLock<CUserList> lock(*this);
  if (Count() == 0) return 1;
  return static_cast<int64_t>(static_cast<uint64_t>(Get(Count() - 1)->GetUserID()) + 1);
}

bool CUserList::RemoveUser(CGeneralUser* user) {
  CAutoLock<CUserList> lock(*this);
  const int32_t index = Find(user);
  if (index < 0) return false;
  RemoveAt(index);
  user->Release();
  return true;
}

void CUserList::Load(const TQsmRegNode& users, const TQsmRegNode& clients) {
  CAutoLock<CUserList> lock(*this);
  ForEachChildNode(users, [&](const TQsmRegNode& child) {
    CGeneralUser* user = CreateUserFromNode(m_setup, child, &clients, &users);
    if (user == nullptr) return;
    auto* client = user->GetKind() == USER_KIND_CLIENT ? static_cast<CKC0_SO_Client*>(user) : nullptr;
    if (AddUser(user, false)) return;
    // A refused client takes its interfaces, which joined this list while the
    // client was read, out with it.
    if (client != nullptr) client->WithdrawInterfaces(*this);
    user->Release();
  });
}

void CUserList::Save(TQsmRegNode& users, TQsmRegNode& clients) {
  CAutoLock<CUserList> lock(*this);
  for (int32_t i = 0; i < Count(); ++i) {
    CGeneralUser* user = Get(i);
    if (user->GetKind() == USER_KIND_SYSADMIN) continue;
    TQsmRegNode* node = users.OpenKey(user->GetName(), true);
    if (node != nullptr) user->Save(*node);
    if (user->GetKind() == USER_KIND_CLIENT) static_cast<CKC0_SO_Client*>(user)->SaveClientPart(clients);
  }
}

void CUserList::ResolveAll() {
  CAutoLock<CUserList> lock(*this);
  for (int32_t i = 0; i < Count(); ++i) Get(i)->ResolveReferences();
}

void CUserList::ReleaseAll() {
  CAutoLock<CUserList> lock(*this);
  for (int32_t i = 0; i < Count(); ++i) Get(i)->ReleaseReferences();
}

CGeneralUser* CreateUserFromNode(CServerSetupObject* setup, const TQsmRegNode& node, const TQsmRegNode* clients,
                                 const TQsmRegNode* users) {
  int32_t type = 0;
  if (!node.ReadInt("Type", type)) return nullptr;
  if (type == USER_KIND_OPERATOR) return CUser::CreateUser(setup, node);
  if (type == USER_KIND_CLIENT) return CreateClient(setup, &node, clients, users);
  return nullptr;
}
