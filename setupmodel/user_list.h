// CUserList: every user of a setup (operators, the administrator, device clients
// and their interfaces), sorted by user id; found by id and by name without
// regard to case. Ids below 2 and repeated ids or names are refused.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/sorted_ptr_vector.h"
#include "setupmodel/general_user.h"

class CSysAdmin;

// Names compared without regard to case (a-z only).
bool UserNamesEqual(std::string_view a, std::string_view b);
// Ids below 2 (negative, 0 or 1) are no user ids.
inline bool IsValidUserID(int64_t id) { return id >= 2; }

class CUserList : public CTSortedRefPtrVector<CGeneralUser, 16, 16> {
 public:
  // The list of a setup, holding the built-in administrator with the preset
  // administrator digest (a server setting).
  explicit CUserList(CServerSetupObject* setup);
  // An empty list without administrator (a client's interface list).
  CUserList();
  ~CUserList() override = default;

  bool Less(const CGeneralUser* a, const CGeneralUser* b) const override { return a->GetUserID() < b->GetUserID(); }

  bool CanAddUser(const CGeneralUser* user);
  // Takes over the caller's reference when it returns true; otherwise releases
  // it when asked to.
  bool AddUser(CGeneralUser* user, bool releaseOnRefusal);
  // Borrowed pointers (no reference added), or none.
  CGeneralUser* FindByID(int64_t id);
  CGeneralUser* FindByName(std::string_view name);
  int32_t IndexOfID(int64_t id);
  CSysAdmin* GetSysAdmin();
  // 1 for an empty list, else the largest id plus one.
  virtual int64_t NextFreeID();
  // Takes the user out and releases the list's reference; false when absent.
  bool RemoveUser(CGeneralUser* user);

  // Builds a user from every child node of "Users" (needs both nodes).
  void Load(const TQsmRegNode& users, const TQsmRegNode& clients);
  // Writes every user but the administrator; clients also below "Clients".
  void Save(TQsmRegNode& users, TQsmRegNode& clients);
  void ResolveAll();
  void ReleaseAll();

  CServerSetupObject* Setup() const { return m_setup; }

  // fn(CGeneralUser&) for every user in list order, under the lock.
  template <typename Fn>
  void ForEachUser(Fn fn) {
    CAutoLock<CUserList> lock(*this);
    for (int32_t i = 0; i < Count(); ++i) fn(*Get(i));
  }

 protected:
  CServerSetupObject* m_setup = nullptr;
};

// The user of one "Users" entry: "Type" 1 an operator, 3 a device client with its
// interfaces; anything else none.
CGeneralUser* CreateUserFromNode(CServerSetupObject* setup, const TQsmRegNode& node, const TQsmRegNode* clients,
                                 const TQsmRegNode* users);
