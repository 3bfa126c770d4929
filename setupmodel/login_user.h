// The login state of a user: the connections under which it is logged in.
//
// CSocketThreadInfoBlock ties one client connection to its user and to the
// queue of its back channel; the session thread and the back-channel thread
// share it by reference count, and the user's block list holds one more
// reference while the connection is logged in. CLoginUser is the part of every
// user (CGeneralUser) that keeps those blocks and delivers messages to them.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "base/critical_section.h"
#include "messages/message_queue.h"
#include "base/ptr_vector.h"
#include "base/reference_object.h"

class CGeneralUser;

class CSocketThreadInfoBlock : public CReferenceObject {
 public:
  // The queue is named from the user's name and the address; the block takes
  // a reference to the user when there is one.
  CSocketThreadInfoBlock(int32_t queue_value, int32_t value, const char* name, const char* address,
                         CGeneralUser* user);
  ~CSocketThreadInfoBlock() override;

  // Releases the current user and takes a reference to the new one.
  void SetUser(CGeneralUser* user);
  // Takes the block out of its user's block list and releases the user.
  void DetachFromUser();
  void ReleaseUser();
  // The user with one reference for the caller, or null.
  CGeneralUser* AcquireUser();
  // Calls read(user) under the block's lock while it has a user, false when it
  // has none. The block's own reference keeps the user alive, so the user's
  // count, which other threads read beside it, is not touched.
  template <class Read>
  bool ReadUser(Read&& read) {
    CAutoCriticalSection lock(m_lock);
    if (m_user == nullptr) return false;
    read(static_cast<const CGeneralUser&>(*m_user));
    return true;
  }
  bool HasUser();

  // The setup generation the block's user belongs to: the block keeps it alive
  // (takes over the caller's reference; null drops the one held).
  void SetSetupGeneration(CReferenceObject* generation);

  CBlockMessageQueue& GetQueue() { return m_queue; }
  int32_t GetQueueValue() const { return m_queueValue; }
  int32_t GetValue() const { return m_value; }
  const std::string& GetName() const { return m_name; }
  const std::string& GetAddress() const { return m_address; }
  CXCriticalSection& GetLock() { return m_lock; }

  // Blocks alive in the process.
  static int32_t LiveCount();

 private:
  CXCriticalSection m_lock;
  CBlockMessageQueue m_queue;
  std::string m_name;
  std::string m_address;
  int32_t m_queueValue;
  int32_t m_value;
  CGeneralUser* m_user = nullptr;
  CReferenceObject* m_generation = nullptr;
};

// The blocks of a logged-in user; one reference per block.
class CSocketThreadInfoBlockList : public CTRefPtrVector<CSocketThreadInfoBlock, 8, 8> {};

class CLoginUser {
 public:
  CLoginUser() = default;
  virtual ~CLoginUser() = default;
  CLoginUser(const CLoginUser&) = delete;
  CLoginUser& operator=(const CLoginUser&) = delete;

  CSocketThreadInfoBlockList& GetInfoBlocks() { return m_blocks; }
  // Adds the block (with a reference of its own) under the list's lock.
  void AddInfoBlock(CSocketThreadInfoBlock* block);
  // Removes the block (releasing the list's reference); false when not listed.
  bool RemoveInfoBlock(CSocketThreadInfoBlock* block);
  int32_t GetInfoBlockCount();

  bool IsLoggedIn() const { return m_loggedIn.load(); }
  void SetLoggedIn(bool logged_in) { m_loggedIn.store(logged_in); }
  // Logged in by the flag or through at least one connection.
  bool HasLogin();

 private:
  CSocketThreadInfoBlockList m_blocks;
  std::atomic<bool> m_loggedIn{false};
};
