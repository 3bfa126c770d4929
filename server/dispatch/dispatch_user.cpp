#include "server/dispatch/dispatch_user.h"

#include <algorithm>

#include "messages/command_message.h"
#include "server/dispatch/mq_list.h"

using TaviAPI_Namespace::CCommandDisconnect;
using TaviAPI_Namespace::CTaviMessage;

CDispatchUser::~CDispatchUser() = default;

namespace {
// The sessions of one send, kept from one send to the next so that a
// distribution allocates nothing.
std::vector<CMQList::TDelivery>& Deliveries() {
  thread_local std::vector<CMQList::TDelivery> deliveries;
  deliveries.clear();
  return deliveries;
}
}  // namespace

const std::string& CDispatchUser::EmptyText() {
  static const std::string empty;
  return empty;
}

bool CDispatchUser::MayUse(TResourceRight /*right*/, int32_t number) const { return number == 0; }

void CDispatchUser::Send(CTaviMessage* message) {
  if (message == nullptr) return;
  SendAs(message, message->GetRecipient() != 0 ? message->GetRecipient() : GetUserID());
}

void CDispatchUser::AddDeliveries(const CTaviMessage& message, std::vector<CMQList::TDelivery>& deliveries) {
  AddDeliveriesAs(message.GetRecipient() != 0 ? message.GetRecipient() : GetUserID(), deliveries);
}

void CDispatchUser::AddDeliveriesAs(int64_t recipient, std::vector<CMQList::TDelivery>& deliveries) {
  {
    CAutoCriticalSection lock(m_sessionLock);
    if (!m_sessions.empty()) {
      for (TSessionID session : m_sessions) deliveries.push_back({session, recipient});
      return;
    }
  }
  // A device interface without sessions of its own is reached through its client's.
  if (CDispatchUser* client = GetClientLogin(); client != nullptr && client != this) {
    client->AddDeliveriesAs(recipient, deliveries);
  }
}

void CDispatchUser::SendAs(CTaviMessage* message, int64_t recipient) {
  std::vector<CMQList::TDelivery>& deliveries = Deliveries();
  AddDeliveriesAs(recipient, deliveries);
  GetMQList().SendToEach(message, deliveries);
}

void CDispatchUser::SendToSession(TSessionID session, CTaviMessage* message) {
  if (message == nullptr) return;
  const int64_t recipient = message->GetRecipient() != 0 ? message->GetRecipient() : GetUserID();
  {
    CAutoCriticalSection lock(m_sessionLock);
    if (std::find(m_sessions.begin(), m_sessions.end(), session) != m_sessions.end()) {
      message->AddRef();
      GetMQList().SendTo(message, session, recipient);
    }
  }
  message->Release();
}

void CDispatchUser::DisconnectAll() {
  CAutoCriticalSection lock(m_sessionLock);
  std::vector<TSessionID> sessions;
  sessions.swap(m_sessions);
  SessionsChanged();
  for (TSessionID session : sessions) GetMQList().SendTo(new CCommandDisconnect(), session);
}

void CDispatchUser::AddSession(TSessionID session) {
  CAutoCriticalSection lock(m_sessionLock);
  if (std::find(m_sessions.begin(), m_sessions.end(), session) == m_sessions.end()) m_sessions.push_back(session);
  SessionsChanged();
}

bool CDispatchUser::RemoveSession(TSessionID session) {
  CAutoCriticalSection lock(m_sessionLock);
  auto it = std::find(m_sessions.begin(), m_sessions.end(), session);
  if (it == m_sessions.end()) return false;
  m_sessions.erase(it);
  SessionsChanged();
  return true;
}

int32_t CDispatchUser::SessionCount() const {
  CAutoCriticalSection lock(m_sessionLock);
  return static_cast<int32_t>(m_sessions.size());
}

TSessionID CDispatchUser::SessionAt(int32_t index) const {
  CAutoCriticalSection lock(m_sessionLock);
  if (index < 0 || index >= static_cast<int32_t>(m_sessions.size())) return 0;
  return m_sessions[static_cast<size_t>(index)];
}

void CDispatchUser::TakeOverSessions(CDispatchUser& old_user) {
  if (&old_user == this) return;
  std::vector<TSessionID> moved;
  {
    CAutoCriticalSection lock(old_user.m_sessionLock);
    moved.swap(old_user.m_sessions);
  }
  CAutoCriticalSection lock(m_sessionLock);
  for (TSessionID session : moved) {
    if (std::find(m_sessions.begin(), m_sessions.end(), session) == m_sessions.end()) m_sessions.push_back(session);
  }
  SessionsChanged();
}

template <class Fill>
void CDispatchUserList::SendLocked(CTaviMessage* message, Fill fill) {
  if (message == nullptr) return;
  // The sessions of all users first, then one pass over the queue list, still
  // under the user list's lock.
  std::vector<CMQList::TDelivery>& deliveries = Deliveries();
  Lock();
  try {
    fill(deliveries);
    if (!deliveries.empty()) {
      message->AddRef();
      GetMQList().SendToEach(message, deliveries);
    }
  } catch (...) {
    Unlock();
    throw;
  }
  Unlock();
}

template <class Pred>
void CDispatchUserList::SendWhere(CTaviMessage* message, Pred pred) {
  SendLocked(message, [&](std::vector<CMQList::TDelivery>& deliveries) {
    for (int32_t i = 0, n = Count(); i < n; ++i) {
      if (CDispatchUser* user = At(i); user != nullptr && pred(*user)) user->AddDeliveries(*message, deliveries);
    }
  });
}

void CDispatchUserList::SendCommandToClients(CTaviMessage* command) {
  SendWhere(command, [](CDispatchUser& u) {
    const int32_t kind = u.GetUserKind();
    return kind == USER_KIND_OPERATOR || kind == USER_KIND_CLIENT || kind == USER_KIND_SYSADMIN;
  });
}

namespace {
bool IsUser(CDispatchUser& u) {
  const int32_t kind = u.GetUserKind();
  return kind == USER_KIND_OPERATOR || kind == USER_KIND_SYSADMIN;
}

bool IsTaviComClient(CDispatchUser& u) {
  return u.GetUserKind() == USER_KIND_INTERFACE && u.GetInterfaceType() == INTERFACE_TAVICOM;
}
}  // namespace

void CDispatchUserList::SendToUsers(CTaviMessage* message) { SendWhere(message, IsUser); }

void CDispatchUserList::SendToTaviComClients(CTaviMessage* message) { SendWhere(message, IsTaviComClient); }

void CDispatchUserList::SendToUsersAndTaviComClients(CTaviMessage* message, bool users, bool taviCom) {
  if (!users && !taviCom) return;
  const auto wanted = [users, taviCom](CDispatchUser& u) {
    return (users && IsUser(u)) || (taviCom && IsTaviComClient(u));
  };
  if (!MembersFixed()) {
    SendWhere(message, wanted);
    return;
  }
  SendLocked(message, [&](std::vector<CMQList::TDelivery>& deliveries) {
    // Whom the groups reach is walked for again only after sessions changed;
    // a change during the walk makes the next send walk again.
    TGroupReach& reach = m_reach[(users ? 1 : 0) | (taviCom ? 2 : 0)];
    const uint64_t changes = CDispatchUser::SessionChanges();
    if (reach.Changes != changes) {
      reach.Sessions.clear();
      for (int32_t i = 0, n = Count(); i < n; ++i) {
        if (CDispatchUser* user = At(i); user != nullptr && wanted(*user)) user->AddSessions(reach.Sessions);
      }
      reach.Changes = changes;
    }
    const int64_t recipient = message->GetRecipient();
    for (const CMQList::TDelivery& session : reach.Sessions)
      deliveries.push_back({session.Session, recipient != 0 ? recipient : session.Recipient});
  });
}

void CDispatchUserList::DisconnectClients(CTaviMessage* command) {
  SendWhere(command, [](CDispatchUser& u) { return u.GetUserKind() == USER_KIND_CLIENT; });
}

CDispatchUser* FindSessionUser(CDispatchUserList& users, TSessionID session) {
  if (session == 0) return nullptr;
  CDispatchUser* found = nullptr;
  users.ForEachUser([&](CDispatchUser& user) {
    if (found != nullptr) return;
    for (int32_t i = 0, n = user.SessionCount(); i < n; ++i) {
      if (user.SessionAt(i) == session) {
        found = &user;
        return;
      }
    }
  });
  return found;
}

CDispatchUser* FindSecondUser(CDispatchUserList& users, TSessionID session) {
  // Asked for every action: most servers have no session with a second user.
  CMQList& list = GetMQList();
  if (!list.AnySecondUser()) return nullptr;
  std::string name;
  if (!list.GetSecondUser(session, name) || name.empty()) return nullptr;
  return users.FindByName(name);
}
