#include "setupmodel/users.h"

#include "base/exception.h"
#include "setupmodel/lock_order.h"
#include "setupmodel/ptr_vector_walk.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/setup_values.h"
#include "setupmodel/user_list.h"

namespace {
int FoldNameChar(char c) { return std::toupper(static_cast<unsigned char>(c)); }

bool SameNameAnyCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldNameChar(a[i]) != FoldNameChar(b[i])) return false;
  }
  return true;
}
}  // namespace

bool UserNamesEqual(std::string_view a, std::string_view b) { return SameNameAnyCase(a, b); }

std::string FoldedUserName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = static_cast<char>(FoldNameChar(c));
  return folded;
}

// ---- CSecondUser ----

CSecondUser::~CSecondUser() { Bind(nullptr); }

void CSecondUser::Bind(CGeneralUser* user) {
  if (user != nullptr) user->AddRef();
  CGeneralUser* old = m_user;
  m_user = user;
  if (old != nullptr) old->Release();
}

// ---- CSecondUserList ----

CSecondUser* CSecondUserList::FindByID(int64_t id) {
  CAutoLock<CSecondUserList> lock(*this);
  return FindInOrder(*this, [id](CSecondUser* entry) { return entry->GetUserID() == id; });
}

CSecondUser* CSecondUserList::FindByName(std::string_view name) {
  CAutoLock<CSecondUserList> lock(*this);
  return FindInOrder(*this, [name](CSecondUser* entry) {
    return entry->GetUser() != nullptr && UserNamesEqual(entry->GetUser()->GetName(), name);
  });
}

void CSecondUserList::Load(const TQsmRegNode& node) {
  CAutoLock<CSecondUserList> lock(*this);
  ForEachChildNode(node, [this](const TQsmRegNode& child) {
    int64_t id = 0;
    if (!child.ReadInt64("UserID", id) || FindByID(id) != nullptr) return;
    Add(new CSecondUser(id));
  });
}

void CSecondUserList::Save(TQsmRegNode& node) {
  CAutoLock<CSecondUserList> lock(*this);
  int n = 1;
  ForEach([&](CSecondUser* entry) {
    TQsmRegNode* child = node.OpenKey(ListChildName(n++), true);
    if (child == nullptr) return;
    child->WriteInt64("UserID", entry->GetUserID());
    child->WriteBool("Richtig", entry->GetUser() != nullptr);
  });
}

void CSecondUserList::Bind(CServerSetupObject* setup) {
  TSecondUserListLock lock(setup, *this);
  ForEach([&](CSecondUser* entry) {
    CGeneralUser* user = setup != nullptr ? setup->Users().FindByID(entry->GetUserID()) : nullptr;
    if (user != nullptr && user->GetKind() == USER_KIND_OPERATOR && user != m_owner)
      entry->Bind(user);
    else
      entry->Bind(nullptr);
  });
}

void CSecondUserList::Unbind() {
  CAutoLock<CSecondUserList> lock(*this);
  ForEach([](CSecondUser* entry) { entry->Bind(nullptr); });
}

// ---- CUser ----

CUser::CUser(CServerSetupObject* setup, int64_t id, std::string name, std::string password, std::string checksum,
             std::string fullName, std::string description, int32_t rightProfileId, int32_t accessProfile)
    : CGeneralUser(setup, id, std::move(name), std::move(password), std::move(checksum), std::move(fullName),
                   std::move(description), rightProfileId, accessProfile, USER_KIND_OPERATOR) {}

CUser::~CUser() { m_secondUsers.Unbind(); }

CUser* CUser::CreateUser(CServerSetupObject* setup, const TQsmRegNode& node) {
  TUserValues v;
  v.Read(node);
  auto* user = new CUser(setup, v.UserID, v.Name, v.Password, v.Checksum, v.FullName, v.Description,
                         v.RightProfileID, v.AccessProfile);
  const bool valid = user->IsChecksumValid();
  user->TakeValues(v);
  user->SetChecksumValid(valid);
  if (const TQsmRegNode* second = node.OpenKey("SecondUsers")) user->m_secondUsers.Load(*second);
  return user;
}

void CUser::ResolveReferences() {
  m_secondUsers.Bind(GetSetup());
  LookUpRightProfile();
}

void CUser::ReleaseReferences() {
  m_secondUsers.Unbind();
  ReleaseRightProfile();
}

void CUser::Save(TQsmRegNode& node) {
  CGeneralUser::Save(node);
  if (m_secondUsers.Count() == 0) return;
  if (TQsmRegNode* second = node.OpenKey("SecondUsers", true)) m_secondUsers.Save(*second);
}

// ---- CSysAdmin ----

namespace {
CServerSetupObject* RequireSetup(CServerSetupObject* setup) {
  if (setup == nullptr) throw "SysAdmin CANNOT be used without ServerObject";
  return setup;
}
}  // namespace

CSysAdmin::CSysAdmin(CServerSetupObject* setup, std::string passwordDigest)
    : CGeneralUser(RequireSetup(setup), kUserID, kName, std::move(passwordDigest), "System Administrator",
                   "System Administrator", -1, -1, USER_KIND_SYSADMIN) {}

void CSysAdmin::Save(TQsmRegNode& node) {
  TQsmRegNode* own = node.OpenKey(kNodeName, true);
  if (own == nullptr) return;
  own->WriteString("Password", GetPassword());
  own->WriteString("Checksum", GetChecksum());
  own->WriteString("Fullname", GetFullName());
  own->WriteString("Description", GetDescription());
  own->WriteBool("Modified", IsModified());
  own->WriteBool("Configured", IsConfigured());
}

void CSysAdmin::LoadSysAdmin(const TQsmRegNode& node) {
  const TQsmRegNode* own = node.OpenKey(kNodeName);
  if (own == nullptr || !own->ValueExists("Password") || !own->ValueExists("Checksum")) return;
  std::string password;
  std::string checksum;
  if (!own->ReadString("Password", password, SETUP_TEXT_MAX) || !own->ReadString("Checksum", checksum, SETUP_TEXT_MAX))
    return;
  SetAccessProfile(-1);
  SetPassword(std::move(password));
  SetChecksum(std::move(checksum));
  SetChecksumValid(VerifyChecksum());
  std::string text;
  if (own->ReadString("Fullname", text, SETUP_TEXT_MAX)) SetFullName(text);
  if (own->ReadString("Description", text, SETUP_TEXT_MAX)) SetDescription(text);
  bool modified = IsModified();
  bool configured = IsConfigured();
  own->ReadBool("Modified", modified);
  own->ReadBool("Configured", configured);
  SetFlags(modified, configured);
}
