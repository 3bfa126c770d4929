// CUserList: every user of a setup (operators, the administrator, device clients
// and their interfaces), sorted by user id; found by id and by name without
// regard to case. Ids below 2 and repeated ids or names are refused.
//
// An index by id and by folded name answers the look-ups; every change of the
// list (add, remove, rename, clear) keeps it, under the list's lock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/sorted_ptr_vector.h"
#include "setupmodel/general_user.h"

class CSysAdmin;

// Names compared without regard to case (a-z only).
bool UserNamesEqual(std::string_view a, std::string_view b);
// The name as UserNamesEqual compares it: two names are equal when their folded
// forms are.
std::string FoldedUserName(std::string_view name);
// Ids below 2 (negative, 0 or 1) are no user ids.
inline bool IsValidUserID(int64_t id) { return id >= 2; }

class CUserList : public CTSortedRefPtrVector<CGeneralUser, 16, 16> {
  using Base = CTSortedRefPtrVector<CGeneralUser, 16, 16>;

 public:
  // The list of a setup, holding the built-in administrator with the preset
  // administrator digest (a server setting).
  explicit CUserList(CServerSetupObject* setup);
  // An empty list without administrator (a client's interface list).
  CUserList();
  ~CUserList() override;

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
  // Gives a listed user another name (its checksum is left as it is, as with
  // every edit); false when the user is not in this list or another user holds
  // the name in any case. A listed user is renamed here only.
  bool RenameUser(CGeneralUser* user, std::string_view name);
  // Releases every user; returns how many there were.
  int32_t Clear() override;

  // Builds a user from every child node of "Users" (needs both nodes). The users
  // it adds join the list's order once, at its end.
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
    SortInLoaded();
    for (int32_t i = 0; i < Count(); ++i) fn(*Get(i));
  }

 protected:
  // Users that a running Load added join the order (Count and Get see them).
  void SortInLoaded();

  CServerSetupObject* m_setup = nullptr;

 private:
  // Changes go through the index.
  using Base::Add;
  using Base::AddAll;
  using Base::Remove;
  using Base::RemoveAll;
  using Base::RemoveAt;

  // Adds an accepted user to the order (or to the running load's users) and
  // to the index; false when that failed.
  bool Insert(CGeneralUser* user);
  void Unindex(CGeneralUser* user);
  // The position of a user in the order; -1 when absent.
  int32_t PositionOf(const CGeneralUser* user) const;

  std::unordered_map<int64_t, CGeneralUser*> m_byId;
  std::unordered_map<std::string, CGeneralUser*> m_byName;  // by FoldedUserName
  std::vector<CGeneralUser*> m_loaded;                      // added by the running Load, not yet in the order
  bool m_loading = false;
};

// The user of one "Users" entry: "Type" 1 an operator, 3 a device client with its
// interfaces; anything else none.
CGeneralUser* CreateUserFromNode(CServerSetupObject* setup, const TQsmRegNode& node, const TQsmRegNode* clients,
                                 const TQsmRegNode* users);
