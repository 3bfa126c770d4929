#include "setupmodel/lock_order.h"

#include "setupmodel/server_setup.h"
#include "setupmodel/user_list.h"
#include "setupmodel/users.h"

TSecondUserListLock::TSecondUserListLock(CServerSetupObject* setup, CSecondUserList& list)
    : m_users(setup != nullptr ? &setup->Users() : nullptr), m_list(list) {
  if (m_users != nullptr) m_users->Lock();
  m_list.Lock();
}

TSecondUserListLock::~TSecondUserListLock() {
  m_list.Unlock();
  if (m_users != nullptr) m_users->Unlock();
}
