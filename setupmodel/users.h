// Operators with their second users, and the built-in system administrator.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/ptr_vector.h"
#include "setupmodel/general_user.h"

class CUser;

// A second user of an operator: the configured id and, once bound, the user.
class CSecondUser : public CReferenceObject {
 public:
  explicit CSecondUser(int64_t id) : m_userId(id) {}
  ~CSecondUser() override;

  int64_t GetUserID() const { return m_userId; }
  CGeneralUser* GetUser() const { return m_user; }
  // Holds a reference to user (none unbinds).
  void Bind(CGeneralUser* user);

 private:
  int64_t m_userId;
  CGeneralUser* m_user = nullptr;
};

// The second users of one operator, in insertion order; one reference per entry.
class CSecondUserList : public CTRefPtrVector<CSecondUser, 16, 16> {
 public:
  explicit CSecondUserList(CUser* owner) : m_owner(owner) {}

  CSecondUser* FindByID(int64_t id);
  // The first entry whose bound user has that name (any case); unbound entries
  // never match.
  CSecondUser* FindByName(std::string_view name);
  // Reads the children of "SecondUsers" in stored order; a child without
  // "UserID" or with an id already listed is skipped.
  void Load(const TQsmRegNode& node);
  // Writes "1", "2", ... with "UserID" and "Richtig" (bound when written).
  void Save(TQsmRegNode& node);
  // Binds every entry to the operator of its id in the setup (not the owner).
  void Bind(CServerSetupObject* setup);
  void Unbind();

 private:
  CUser* m_owner;
};

class CUser : public CGeneralUser {
 public:
  CUser(CServerSetupObject* setup, int64_t id, std::string name, std::string password, std::string checksum,
        std::string fullName, std::string description, int32_t rightProfileId, int32_t accessProfile);
  ~CUser() override;

  // Builds an operator from a "Users" entry (its values, flags, priority and
  // second users); the checksum is verified.
  static CUser* CreateUser(CServerSetupObject* setup, const TQsmRegNode& node);

  void ResolveReferences() override;
  void ReleaseReferences() override;
  void Save(TQsmRegNode& node) override;

  CSecondUserList& SecondUsers() { return m_secondUsers; }

 private:
  CSecondUserList m_secondUsers{this};
};

class CSysAdmin : public CGeneralUser {
 public:
  static constexpr int64_t kUserID = 1;
  static constexpr const char* kName = "Sysadmin";
  static constexpr const char* kNodeName = "SysAdmin";

  // Throws the text "SysAdmin CANNOT be used without ServerObject" without a setup.
  CSysAdmin(CServerSetupObject* setup, std::string passwordDigest);

  void ResolveReferences() override {}
  void ReleaseReferences() override {}
  // Creates "SysAdmin" below node and writes the administrator into it.
  void Save(TQsmRegNode& node) override;
  // Reads "SysAdmin" below node when it holds both "Password" and "Checksum".
  void LoadSysAdmin(const TQsmRegNode& node);
};
