#include "setupmodel/user_list.h"

#include <algorithm>
#include <iterator>

#include "setupmodel/client_setup.h"
#include "setupmodel/user_settings.h"
#include "setupmodel/users.h"

CUserList::CUserList(CServerSetupObject* setup) : m_setup(setup) {
  Insert(new CSysAdmin(setup, DefaultSysAdminDigest()));
}

CUserList::CUserList() = default;

CUserList::~CUserList() { CUserList::Clear(); }

bool CUserList::Insert(CGeneralUser* user) {
  if (m_loading) {
    try {
      m_loaded.push_back(user);
    } catch (...) {
      return false;
    }
  } else if (Add(user) < 0) {
    return false;
  }
  m_byId[user->GetUserID()] = user;
  m_byName[FoldedUserName(user->GetName())] = user;
  return true;
}

void CUserList::Unindex(CGeneralUser* user) {
  const auto id = m_byId.find(user->GetUserID());
  if (id != m_byId.end() && id->second == user) m_byId.erase(id);
  const auto name = m_byName.find(FoldedUserName(user->GetName()));
  if (name != m_byName.end() && name->second == user) m_byName.erase(name);
}

int32_t CUserList::PositionOf(const CGeneralUser* user) const {
  int32_t lo = 0;
  int32_t hi = Count();
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo) / 2;
    if (Less(Get(mid), user))
      lo = mid + 1;
    else
      hi = mid;
  }
  return Get(lo) == user ? lo : Find(user);
}

void CUserList::SortInLoaded() {
  if (m_loaded.empty()) return;
  if (!AddAll(m_loaded.data(), static_cast<int32_t>(m_loaded.size()))) {
    for (CGeneralUser* user : m_loaded) Add(user);
  }
  m_loaded.clear();
}

bool CUserList::CanAddUser(const CGeneralUser* user) {
  CAutoLock<CUserList> lock(*this);
  return IsValidUserID(user->GetUserID()) && FindByID(user->GetUserID()) == nullptr &&
         FindByName(user->GetName()) == nullptr;
}

bool CUserList::AddUser(CGeneralUser* user, bool releaseOnRefusal) {
  CAutoLock<CUserList> lock(*this);
  if (CanAddUser(user) && Insert(user)) return true;
  if (releaseOnRefusal) user->Release();
  return false;
}

CGeneralUser* CUserList::FindByID(int64_t id) {
  CAutoLock<CUserList> lock(*this);
  const auto found = m_byId.find(id);
  return found != m_byId.end() && found->second->GetUserID() == id ? found->second : nullptr;
}

CGeneralUser* CUserList::FindByName(std::string_view name) {
  CAutoLock<CUserList> lock(*this);
  const auto found = m_byName.find(FoldedUserName(name));
  return found != m_byName.end() && UserNamesEqual(found->second->GetName(), name) ? found->second : nullptr;
}

int32_t CUserList::IndexOfID(int64_t id) {
  CAutoLock<CUserList> lock(*this);
  SortInLoaded();
  CGeneralUser* user = FindByID(id);
  return user != nullptr ? PositionOf(user) : -1;
}

CSysAdmin* CUserList::GetSysAdmin() {
  CAutoLock<CUserList> lock(*this);
  CGeneralUser* first = Get(0);
  return first != nullptr && first->GetKind() == USER_KIND_SYSADMIN ? static_cast<CSysAdmin*>(first) : nullptr;
}

int64_t CUserList::NextFreeID() {
  CAutoLock<CUserList> lock(*this);
  SortInLoaded();
  if (Count() == 0) return 1;
  return static_cast<int64_t>(static_cast<uint64_t>(Get(Count() - 1)->GetUserID()) + 1);
}

bool CUserList::RemoveUser(CGeneralUser* user) {
  CAutoLock<CUserList> lock(*this);
  const auto loaded = std::find(m_loaded.rbegin(), m_loaded.rend(), user);
  if (loaded != m_loaded.rend()) {
    m_loaded.erase(std::next(loaded).base());
  } else {
    const int32_t index = PositionOf(user);
    if (index < 0) return false;
    RemoveAt(index);
  }
  Unindex(user);
  user->Release();
  return true;
}

bool CUserList::RenameUser(CGeneralUser* user, std::string_view name) {
  CAutoLock<CUserList> lock(*this);
  if (user == nullptr || FindByID(user->GetUserID()) != user) return false;
  CGeneralUser* holder = FindByName(name);
  if (holder != nullptr && holder != user) return false;
  Unindex(user);
  TUserValues values = user->Values();
  values.Name = std::string(name);
  user->TakeValues(values);
  m_byId[user->GetUserID()] = user;
  m_byName[FoldedUserName(user->GetName())] = user;
  return true;
}

int32_t CUserList::Clear() {
  int32_t n = 0;
  // Taken out before they are released: a release that looks at the list
  // finds neither the user nor its index entries.
  while (!m_loaded.empty()) {
    CGeneralUser* user = m_loaded.back();
    m_loaded.pop_back();
    Unindex(user);
    user->Release();
    ++n;
  }
  while (CGeneralUser* user = TakeOne()) {
    Unindex(user);
    user->Release();
    ++n;
  }
  return n;
}

void CUserList::Load(const TQsmRegNode& users, const TQsmRegNode& clients) {
  CAutoLock<CUserList> lock(*this);
  // The users (and the interfaces their clients add) are sorted in once.
  struct TLoading {
    CUserList& List;
    explicit TLoading(CUserList& list) : List(list) { List.m_loading = true; }
    ~TLoading() {
      List.m_loading = false;
      List.SortInLoaded();
    }
  } loading(*this);
  const size_t entries = static_cast<size_t>(Count()) + static_cast<size_t>(users.ChildCount());
  m_byId.reserve(entries);
  m_byName.reserve(entries);
  m_loaded.reserve(static_cast<size_t>(users.ChildCount()));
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
  SortInLoaded();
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
  SortInLoaded();
  for (int32_t i = 0; i < Count(); ++i) Get(i)->ResolveReferences();
}

void CUserList::ReleaseAll() {
  CAutoLock<CUserList> lock(*this);
  SortInLoaded();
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
