#include "server/client_queue_list.h"

#include <algorithm>

using TaviAPI_Namespace::CTaviMessage;

int32_t CMQList::Register(CBlockMessageQueue& queue) {
  std::lock_guard<std::mutex> lock(m_lock);
  for (const TEntry& entry : m_entries) {
    if (entry.Queue == &queue) return entry.Token;
  }
  int32_t token = m_nextToken++;
  if (m_nextToken <= 0) m_nextToken = 1;
  m_entries.push_back({&queue, token});
  queue.SetRegistration(&queue);
  return token;
}

bool CMQList::Unregister(CBlockMessageQueue& queue) {
  std::lock_guard<std::mutex> lock(m_lock);
  auto found = std::find_if(m_entries.begin(), m_entries.end(), [&](const TEntry& e) { return e.Queue == &queue; });
  if (found == m_entries.end()) return false;
  m_entries.erase(found);
  queue.SetRegistration(nullptr);
  return true;
}

int32_t CMQList::GetToken(CBlockMessageQueue& queue) {
  std::lock_guard<std::mutex> lock(m_lock);
  for (const TEntry& entry : m_entries) {
    if (entry.Queue == &queue) return entry.Token;
  }
  return 0;
}

bool CMQList::PutMessage(int32_t token, CTaviMessage* message) {
  if (message == nullptr) return false;
  std::lock_guard<std::mutex> lock(m_lock);
  for (const TEntry& entry : m_entries) {
    if (entry.Token == token) {
      entry.Queue->AddMessage(message);
      return true;
    }
  }
  message->Release();
  return false;
}

int32_t CMQList::PostToAll(CTaviMessage* message) {
  if (message == nullptr) return 0;
  std::lock_guard<std::mutex> lock(m_lock);
  for (const TEntry& entry : m_entries) {
    message->AddRef();
    entry.Queue->AddMessage(message);
  }
  return static_cast<int32_t>(m_entries.size());
}

int32_t CMQList::Count() {
  std::lock_guard<std::mutex> lock(m_lock);
  return static_cast<int32_t>(m_entries.size());
}

CMQList& GetClientQueueList() {
  static auto* list = new CMQList;
  return *list;
}
