#include "server/dispatch/login_user.h"

#include <algorithm>

#include "base/command_message.h"
#include "server/dispatch/mq_list.h"

using TaviAPI_Namespace::CCommandDisconnect;
using TaviAPI_Namespace::CTaviMessage;

CLoginUser::~CLoginUser() = default;

const std::string& CLoginUser::EmptyText() {
  static const std::string empty;
  return empty;
}

bool CLoginUser::MayUse(TResourceRight /*right*/, int32_t number) const { return number == 0; }

void CLoginUser::Send(CTaviMessage* message) {
  if (message == nullptr) return;
  if (message->GetRecipient() == 0) message->SetRecipient(GetUserID());
  // A device interface without sessions of its own is reached through its client's.
  if (CLoginUser* client = GetClientLogin(); client != nullptr && client != this && SessionCount() == 0) {
    client->Send(message);
    return;
  }
  {
    CAutoCriticalSection lock(m_sessionLock);
    for (TSessionID session : m_sessions) {
      message->AddRef();
      GetMQList().SendTo(message, session);
    }
  }
  message->Release();
}

void CLoginUser::SendToSession(TSessionID session, CTaviMessage* message) {
  if (message == nullptr) return;
  if (message->GetRecipient() == 0) message->SetRecipient(GetUserID());
  {
    CAutoCriticalSection lock(m_sessionLock);
    if (std::find(m_sessions.begin(), m_sessions.end(), session) != m_sessions.end()) {
      message->AddRef();
      GetMQList().SendTo(message, session);
    }
  }
  message->Release();
}

void CLoginUser::DisconnectAll() {
  CAutoCriticalSection lock(m_sessionLock);
  std::vector<TSessionID> sessions;
  sessions.swap(m_sessions);
  for (TSessionID session : sessions) GetMQList().SendTo(new CCommandDisconnect(), session);
}

void CLoginUser::AddSession(TSessionID session) {
  CAutoCriticalSection lock(m_sessionLock);
  if (std::find(m_sessions.begin(), m_sessions.end(), session) == m_sessions.end()) m_sessions.push_back(session);
}

bool CLoginUser::RemoveSession(TSessionID session) {
  CAutoCriticalSection lock(m_sessionLock);
  auto it = std::find(m_sessions.begin(), m_sessions.end(), session);
  if (it == m_sessions.end()) return false;
  m_sessions.erase(it);
  return true;
}

int32_t CLoginUser::SessionCount() const {
  CAutoCriticalSection lock(m_sessionLock);
  return static_cast<int32_t>(m_sessions.size());
}

TSessionID CLoginUser::SessionAt(int32_t index) const {
  CAutoCriticalSection lock(m_sessionLock);
  if (index < 0 || index >= static_cast<int32_t>(m_sessions.size())) return 0;
  return m_sessions[static_cast<size_t>(index)];
}

void CLoginUser::TakeOverSessions(CLoginUser& old_user) {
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
void CLoginUserList::SendWhere(CTaviMessage* message, Pred pred) {
  if (message == nullptr) return;
  ForEachUser([&](CLoginUser& user) {
    if (!pred(user)) return;
    message->AddRef();
    user.Send(message);
  });
}

void CLoginUserList::SendCommandToClients(CTaviMessage* command) {
  SendWhere(command, [](CLoginUser& u) {
    const int32_t kind = u.GetUserKind();
    return kind == USER_KIND_USER || kind == USER_KIND_CLIENT || kind == USER_KIND_ADMINISTRATOR;
  });
}

void CLoginUserList::SendToUsers(CTaviMessage* message) {
  SendWhere(message, [](CLoginUser& u) {
    const int32_t kind = u.GetUserKind();
    return kind == USER_KIND_USER || kind == USER_KIND_ADMINISTRATOR;
  });
}

void CLoginUserList::SendToTaviComClients(CTaviMessage* message) {
  SendWhere(message, [](CLoginUser& u) {
    return u.GetUserKind() == USER_KIND_INTERFACE && u.GetInterfaceType() == INTERFACE_TYPE_TAVICOM;
  });
}

void CLoginUserList::DisconnectClients(CTaviMessage* command) {
  SendWhere(command, [](CLoginUser& u) { return u.GetUserKind() == USER_KIND_CLIENT; });
}

CLoginUser* FindSessionUser(CLoginUserList& users, TSessionID session) {
  if (session == 0) return nullptr;
  CLoginUser* found = nullptr;
  users.ForEachUser([&](CLoginUser& user) {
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

CLoginUser* FindSecondUser(CLoginUserList& users, TSessionID session) {
  std::string name;
  if (!GetMQList().GetSecondUser(session, name) || name.empty()) return nullptr;
  return users.FindByName(name);
}
