// What the sessions need of the configured users and of the current setup,
// in one place: the user list of the running setup, the kinds and flags of
// users and clients, second users, and the delivery of messages to the
// connections under which a user is logged in.
#pragma once

#include <cstdint>

#include "messages/tavi_message.h"
#include "setupmodel/client_setup.h"

class CGeneralUser;
class CReferenceObject;
class CSocketThreadInfoBlock;
class CUserList;
class TaviServerGlobalVarsRef;

// The user list of the current setup (call with the setup lock held), or null.
CUserList* GetCurrentUserList(TaviServerGlobalVarsRef& globals);
// The user of that name in any letter case (no reference added), or null.
CGeneralUser* FindListUser(CUserList& list, const char* name);

// Holds a user list's own lock for a scope.
class CUserListLock {
 public:
  explicit CUserListLock(CUserList* list);
  ~CUserListLock();
  CUserListLock(const CUserListLock&) = delete;
  CUserListLock& operator=(const CUserListLock&) = delete;

 private:
  CUserList* m_list;
};

int32_t UserKind(const CGeneralUser& user);
const char* UserName(const CGeneralUser& user);
// A client (kind 3): its client type (1 I/O, 3 keyboard), else 0.
int32_t ClientType(const CGeneralUser& user);
bool IsClientEnabled(const CGeneralUser& user);
bool IsClientVirtual(const CGeneralUser& user);
bool IsClientChanged(const CGeneralUser& user);
// An operator with at least one second user.
bool HasSecondUsers(CGeneralUser& user);
// The name is one of the operator's second users (any letter case).
bool IsSecondUserOf(CGeneralUser& first, const char* name);

// A message without a recipient is addressed to the user first; one reference
// goes into each connection's queue; the caller's reference is released.
void SendMessageToUser(CGeneralUser& user, TaviAPI_Namespace::CTaviMessage* message);
// The same for one of the user's connections.
void SendMessageToConnection(CGeneralUser& user, CSocketThreadInfoBlock* block,
                             TaviAPI_Namespace::CTaviMessage* message);
// Each connection leaves the user's list, loses its user and receives a
// disconnect command. Returns how many.
int32_t DisconnectUser(CGeneralUser& user);
// Moves the connections and the login flag of the old user object to the new
// one (each connection then refers to the new user and keeps the new user's
// setup generation alive, when one is given).
void UpdateLoginInfo(CGeneralUser& new_user, CGeneralUser& old_user, CReferenceObject* generation = nullptr);
