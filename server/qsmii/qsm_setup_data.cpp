/*
 * Copies the enabled part of the server setup into plain records and keeps a started flag for each
 * event type id. Collect appends one record per enabled server; records are then borrowed by
 * server id or moved out, and a moved record takes its ownership with it. When a server's event
 * list is replaced, the flags cross to the new list by id, so a renamed event type keeps its
 * state.
 */
#include "server/qsmii/qsm_setup_data.h"

#include <strings.h>

#include "setupmodel/server_setup.h"

bool QsmIIC_EventSetupDataList::Add(int32_t id, std::string name) {
  QsmIIC_EventSetupData data;
  data.EventTypeID = id;
  data.Name = std::move(name);
  // emplace leaves an existing entry untouched: adding 7 "Other" after 7 "Fire" returns false and
  // keeps "Fire".
  return m_items.emplace(id, std::move(data)).second;
}

bool QsmIIC_EventSetupDataList::FindIdByName(const std::string& name, int32_t& id) const {
  // The map is walked in ascending id order, so of two ids with the same name the lower one wins.
  // On a miss, id keeps the caller's value.
  for (const auto& [key, item] : m_items) {
    if (strcasecmp(item.Name.c_str(), name.c_str()) == 0) {
      id = key;
      return true;
    }
  }
  return false;
}

void QsmIIC_EventSetupDataList::SetStarted(int32_t id, bool started) {
  auto it = m_items.find(id);
  if (it != m_items.end()) it->second.Started = started ? 1 : 0;
}

bool QsmIIC_EventSetupDataList::IsStarted(int32_t id) const {
  auto it = m_items.find(id);
  return it != m_items.end() && it->second.Started != 0;
}

void QsmIIC_EventSetupDataList::ClearStarted() {
  for (auto& [key, item] : m_items) item.Started = 0;
}

void QsmIIC_EventSetupDataList::TakeOverFlags(const QsmIIC_EventSetupDataList& other) {
  // An id that other lacks reads as not started, so a newly configured event type begins at 0.
  for (auto& [key, item] : m_items) item.Started = other.IsStarted(key) ? 1 : 0;
}

bool QsmIIC_ServerSetupData::Differs(const QsmIIC_ServerSetupData& other) const {
  return ServerID != other.ServerID || Name != other.Name || Password != other.Password;
}

QsmIIC_ServerSetupData* QsmIIC_SetupDataList::Find(int32_t serverId) {
  for (auto& item : m_items) {
    if (item->ServerID == serverId) return item.get();
  }
  return nullptr;
}

std::unique_ptr<QsmIIC_ServerSetupData> QsmIIC_SetupDataList::Take(int32_t serverId) {
  for (auto it = m_items.begin(); it != m_items.end(); ++it) {
    if ((*it)->ServerID != serverId) continue;
    std::unique_ptr<QsmIIC_ServerSetupData> data = std::move(*it);
    m_items.erase(it);
    return data;
  }
  return nullptr;
}

std::vector<std::unique_ptr<QsmIIC_ServerSetupData>> QsmIIC_SetupDataList::TakeAll() {
  std::vector<std::unique_ptr<QsmIIC_ServerSetupData>> all;
  all.swap(m_items);
  return all;
}

void QsmIIC_SetupAgent::Collect(QsmIIC_SetupDataList& list) {
  m_setup.QsmIIServers.ForEach([&list](CQsmIIServer& server) {
    if (!server.IsEnabled()) return;
    auto data = std::make_unique<QsmIIC_ServerSetupData>();
    data->ServerID = server.GetServerID();
    data->Name = server.GetName();
    data->Password = server.GetPassword();
    server.EventTypes().ForEach([&data](CQsmIIEventTyp& type) {
      if (type.IsEnabled()) data->Events.Add(type.GetEventTypeID(), type.GetEventName());
    });
    list.Add(std::move(data));
  });
}
