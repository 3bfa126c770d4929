// The order of the setup model's list locks, in the server and the setup
// program alike.
//
// A thread that holds the lock of one of these lists takes the lock of
// another only when that one's kind comes later here:
//
//   1. the setup's user list (CServerSetupObject::Users)
//   2. a client's interface list (CKC0_SO_Client::Interfaces)
//   3. a user's second-user list (CUser::SecondUsers)
//
// Resource lists: a local list before its parent (resource_list.h).
//
// Two lists of one kind (a profile's list and the dialog's working copy of
// it, a list of the setup in force and the same list of the setup that
// replaces it) are taken together with std::scoped_lock, which never waits
// for one while it holds the other. A list being destroyed is no longer
// reachable from other threads; what its destruction locks is left out.
#pragma once

class CServerSetupObject;
class CSecondUserList;
class CUserList;

// Holds the setup's user list (when there is a setup), then a second-user
// list: the look-ups of users under the list's lock keep the order.
class TSecondUserListLock {
 public:
  TSecondUserListLock(CServerSetupObject* setup, CSecondUserList& list);
  ~TSecondUserListLock();
  TSecondUserListLock(const TSecondUserListLock&) = delete;
  TSecondUserListLock& operator=(const TSecondUserListLock&) = delete;

 private:
  CUserList* m_users;
  CSecondUserList& m_list;
};
