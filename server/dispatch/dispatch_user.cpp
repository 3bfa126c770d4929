#include "server/dispatch/dispatch_user.h"

#include <algorithm>

#include "messages/command_message.h"
#include "server/dispatch/mq_list.h"

using TaviAPI_Namespace::CCommandDisconnect;
using TaviAPI_Namespace::CTaviMessage;

CDispatchUser::~CDispatchUser() = default;

const std::string& CDispatchUser::EmptyText() {
  static const std::string empty;
  return empty;
}

bool CDispatchUser::MayUse(TResourceRight /*right*/, int32_t number) const { return number == 0; }

void CDispatchUser::Send(CTaviMessage* message) {
  if (message == nullptr) return;
  SendAs(message, message->GetRecipient() != 0 ? message->GetRecipient() : GetUserID());
}

void CDispatchUser::SendAs(CTaviMessage* message, int64_t recipient) {
  // A device interface without sessions of its own is reached through its client's.
  if (CDispatchUser* client = GetClientLogin(); client != nullptr && client != this && SessionCount() == 0) {
    client->SendAs(message, recipient);
    return;
  }
  {
    CAutoCriticalSection lock(m_sessionLock);
    if (!m_sessions.empty()) {
      for (size_t i = 0; i + 1 < m_sessions.size(); ++i) {
        message->AddRef();
        GetMQList().SendTo(message, m_sessions[i], recipient);
      }
      // The last session takes the caller's reference.
      GetMQList().SendTo(message, m_sessions.back(), recipient);
      return;
    }
  }
  message->Release();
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
  for (TSessionID session : sessions) GetMQList().SendTo(new CCommandDisconnect(), session);
}

void CDispatchUser::AddSession(TSessionID session) {
  CAutoCriticalSection lock(m_sessionLock);
  if (std::find(m_sessions.begin(), m_sessions.end(), session) == m_sessions.end()) m_sessions.push_back(session);
}

bool CDispatchUser::RemoveSession(TSessionID session) {
  CAutoCriticalSection lock(m_sessionLock);
  auto it = std::find(m_sessions.begin(), m_sessions.end(), session);
  if (it == m_sessions.end()) return false;
  m_sessions.erase(it);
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
}

template <class Pred>
void CDispatchUserList::SendWhere(CTaviMessage* message, Pred pred) {
  if (message == nullptr) return;
  ForEachUser([&](CDispatchUser& user) {
    if (!pred(user)) return;
    message->AddRef();
    user.Send(message);
  });
}

void CDispatchUserList::SendCommandToClients(CTaviMessage* command) {
  SendWhere(command, [](CDispatchUser& u) {
    const int32_t kind = u.GetUserKind();
    return kind == USER_KIND_OPERATOR || kind == USER_KIND_CLIENT || kind == USER_KIND_SYSADMIN;
  });
}

void CDispatchUserList::SendToUsers(CTaviMessage* message) {
  SendWhere(message, [](CDispatchUser& u) {
    const int32_t kind = u.GetUserKind();
    return kind == USER_KIND_OPERATOR || kind == USER_KIND_SYSADMIN;
  });
}

void CDispatchUserList::SendToTaviComClients(CTaviMessage* message) {
  SendWhere(message, [](CDispatchUser& u) {
    return u.GetUserKind() == USER_KIND_INTERFACE && u.GetInterfaceType() == INTERFACE_TAVICOM;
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
  std::string name;
  if (!GetMQList().GetSecondUser(session, name) || name.empty()) return nullptr;
  return users.FindByName(name);
}
