// CDispatchUser: a user, client or device interface as the dispatcher sees it:
// the open sessions (by session id) under which it is logged in and the
// delivery of messages to them, and the configured side (name, kind, rights,
// links), which the setup's user classes answer.
//
// CDispatchUserList: what the dispatcher needs of the setup's user list: lookups
// by id and by name, and a walk under the list's lock, over which the group
// sends are built.
//
// Lock order: the user list, then a user's session list.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "base/critical_section.h"
#include "base/reference_object.h"
#include "messages/action.h"
#include "messages/tavi_message.h"
#include "server/dispatch/mq_list.h"
#include "server/dispatch/reply_address.h"
#include "setupmodel/general_user.h"
#include "setupmodel/interface_setup.h"


// Rights of a user as such.
enum class TUserRight : int32_t {
  DirectMessages,   // may send messages with a recipient
  SystemActions,    // "Special actions"
  DatabaseQuery,    // may query the database (kinds 13 and 14 excepted)
  DatabaseAllQueries,
};

// Rights on one resource by its global number; number 0 always passes.
enum class TResourceRight : int32_t {
  VideoInput = 0,
  PTZHead = 1,
  VideoSensor = 2,
  VideoOutput = 3,
  OutputContact = 4,
};

class CDispatchUser : public CReferenceObject {
 public:
  CDispatchUser() = default;
  ~CDispatchUser() override;
  CDispatchUser(const CDispatchUser&) = delete;
  CDispatchUser& operator=(const CDispatchUser&) = delete;

  // --- configured side ---
  virtual int64_t GetUserID() const = 0;
  virtual int32_t GetUserKind() const = 0;
  virtual const std::string& GetUserName() const = 0;
  virtual const std::string& GetFullName() const { return EmptyText(); }
  virtual const std::string& GetDescription() const { return EmptyText(); }
  // "AccessProfile".
  virtual int32_t GetAccessProfile() const { return 0; }
  // Client type of a client (kind 3): 1 the I/O program, 3 a keyboard client.
  virtual int32_t GetClientType() const { return 0; }
  // Interface type of a device interface (kind 2); 0 for other kinds.
  virtual int32_t GetInterfaceType() const { return 0; }
  // "Enabled" of the user, client or interface.
  virtual bool IsUserEnabled() const { return true; }
  // A client that counts as present without a session ("Virtual").
  virtual bool IsVirtualClient() const { return false; }
  // The client that a device interface belongs to; null for other kinds.
  virtual CDispatchUser* GetClientLogin() const { return nullptr; }
  // The record's checksum matches.
  virtual bool IsIntact() const { return true; }
  // The stored password digest (32 hexadecimal characters), empty when none.
  virtual std::string GetPasswordDigest() const { return std::string(); }
  virtual bool HasRight(TUserRight /*right*/) const { return false; }
  // By the active right profile; number 0 always passes.
  virtual bool MayUse(TResourceRight right, int32_t number) const;
  // Matrix keyboards: the keyboard's local number of a monitor or camera,
  // false when it holds no link for it; its own camera list in list order;
  // its "Protocol" setting.
  virtual bool FindLocalVideoOutput(int32_t /*global*/, int32_t& /*local*/) const { return false; }
  virtual bool FindLocalVideoInput(int32_t /*global*/, int32_t& /*local*/) const { return false; }
  virtual std::vector<int32_t> GetKeyboardVideoInputs() const { return {}; }
  virtual int32_t GetKeyboardProtocol() const { return 0; }
  // The keyboard's monitor links to enabled monitors in list order: (local, global).
  virtual std::vector<std::pair<int32_t, int32_t>> GetKeyboardVideoOutputs() const { return {}; }
  // The active right profile: restore (or no profile) brings back the
  // configured one, else profile holds.
  virtual void SetActiveRightProfile(class CRightProfile* /*profile*/, bool /*restore*/) {}
  // A device interface turns its activity into an action through its
  // translator (reference for the caller); null when it cannot.
  virtual TaviAPI_Namespace::CAction* TranslateActivity(TaviAPI_Namespace::CActivity* /*activity*/) {
    return nullptr;
  }

  // --- runtime side ---
  // Appends a reference to the back channel of every open session (a device
  // interface without sessions of its own: its client's), addressed to the
  // user when the message has no recipient. The message itself is not
  // changed, so one message can go to many users. Releases the caller's
  // reference.
  virtual void Send(TaviAPI_Namespace::CTaviMessage* message);
  // The sessions Send reaches, with the recipient of their entries, appended
  // to deliveries in the order Send appends to them.
  void AddDeliveries(const TaviAPI_Namespace::CTaviMessage& message, std::vector<CMQList::TDelivery>& deliveries);
  // The same for the one session, when it is the user's.
  virtual void SendToSession(TSessionID session, TaviAPI_Namespace::CTaviMessage* message);
  // Takes every session off the list and sends each a disconnect command.
  void DisconnectAll();

  // The sessions Send reaches, each with this user's id (the recipient of
  // their entries for a message without one).
  void AddSessions(std::vector<CMQList::TDelivery>& sessions) { AddDeliveriesAs(GetUserID(), sessions); }

  void AddSession(TSessionID session);
  bool RemoveSession(TSessionID session);
  // Grows whenever a session of any user opens, ends or moves.
  static uint64_t SessionChanges() { return s_sessionChanges.load(std::memory_order_acquire); }
  int32_t SessionCount() const;
  // The session at a position in list order, 0 outside.
  TSessionID SessionAt(int32_t index) const;
  // Moves every session of old_user to this user.
  void TakeOverSessions(CDispatchUser& old_user);

  bool IsVirtualLogin() const { return m_virtualLogin.load(); }
  void SetVirtualLogin(bool on) { m_virtualLogin.store(on); }
  // Logged in: the virtual-login flag or at least one open session.
  bool IsLoggedIn() const { return IsVirtualLogin() || SessionCount() > 0; }

 protected:
  static const std::string& EmptyText();
  // Send with the recipient that the sessions' entries carry.
  void SendAs(TaviAPI_Namespace::CTaviMessage* message, int64_t recipient);
  void AddDeliveriesAs(int64_t recipient, std::vector<CMQList::TDelivery>& deliveries);

 private:
  static void SessionsChanged() { s_sessionChanges.fetch_add(1, std::memory_order_acq_rel); }

  mutable CXCriticalSection m_sessionLock;
  std::vector<TSessionID> m_sessions;
  std::atomic<bool> m_virtualLogin{false};
  static inline std::atomic<uint64_t> s_sessionChanges{0};
};

class CDispatchUserList {
 public:
  virtual ~CDispatchUserList() = default;

  // Borrowed pointers, valid while the setup lives; null when none.
  virtual CDispatchUser* FindByAddress(int64_t id) = 0;
  // Without regard to case.
  virtual CDispatchUser* FindByName(const std::string& name) = 0;
  virtual void Lock() = 0;
  virtual void Unlock() = 0;
  virtual int32_t Count() = 0;
  // In list order; only under the lock.
  virtual CDispatchUser* At(int32_t index) = 0;

  // Each takes its own reference per user and leaves the caller's reference
  // with the caller.
  // Internal command to every user of kind 1, 3 and 4.
  void SendCommandToClients(TaviAPI_Namespace::CTaviMessage* command);
  // Users of kind 1 and 4.
  void SendToUsers(TaviAPI_Namespace::CTaviMessage* message);
  // Interfaces of interface type 2.
  void SendToTaviComClients(TaviAPI_Namespace::CTaviMessage* message);
  // Both groups as asked, in one walk (a session gets the message once either way).
  void SendToUsersAndTaviComClients(TaviAPI_Namespace::CTaviMessage* message, bool users, bool taviCom);
  // Disconnect command to every client (kind 3).
  void DisconnectClients(TaviAPI_Namespace::CTaviMessage* command);

  // True when the users of the list and their configured side stay as they
  // are for the list's life (a setup's list): a group send then keeps whom it
  // reached for the next one while no session opened, ended or moved.
  virtual bool MembersFixed() const { return false; }

  template <class Fn>
  void ForEachUser(Fn&& fn) {
    Lock();
    try {
      for (int32_t i = 0, n = Count(); i < n; ++i) {
        if (CDispatchUser* user = At(i)) fn(*user);
      }
    } catch (...) {
      Unlock();
      throw;
    }
    Unlock();
  }

 private:
  // Fills the deliveries under the list's lock and sends the message to them.
  template <class Fill>
  void SendLocked(TaviAPI_Namespace::CTaviMessage* message, Fill fill);
  template <class Pred>
  void SendWhere(TaviAPI_Namespace::CTaviMessage* message, Pred pred);

  // The sessions the users and TaviCom group sends reach (by the groups
  // asked: users 1, TaviCom clients 2, both 3), each with its user's id, and
  // the session changes they were found at; under the list's lock.
  struct TGroupReach {
    uint64_t Changes = ~uint64_t{0};
    std::vector<CMQList::TDelivery> Sessions;
  };
  TGroupReach m_reach[4];
};

// The user whose session list holds the session; null when none.
CDispatchUser* FindSessionUser(CDispatchUserList& users, TSessionID session);
// The second user of a session that two users logged in; null when none.
CDispatchUser* FindSecondUser(CDispatchUserList& users, TSessionID session);
