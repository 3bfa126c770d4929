#include "server/client_list.h"

#include "base/debug_out.h"

namespace {

std::atomic<int32_t> g_recordsCreated{0};

bool IsFull(CServerSingleClientList& list, int32_t port_kind) {
  const int32_t limit = GetClientLimit(port_kind);
  return limit != CLIENT_LIMIT_NONE && CountClients(list) >= limit;
}

}  // namespace

CClientListEntryRef::CClientListEntryRef(const char* name, const char* address, int32_t session_id, int64_t user_id)
    : m_name(name != nullptr ? name : ""),
      m_address(address != nullptr ? address : ""),
      m_sessionId(session_id),
      m_userId(user_id) {}

void CClientRecordHold::Reset(CClientListEntryRef* record) {
  if (record != nullptr) record->AddRef();
  if (m_record != nullptr) m_record->Release();
  m_record = record;
}

CServerSingleClientList& GetUserPortClients() {
  static auto* list = new CServerSingleClientList;
  return *list;
}

CServerSingleClientList& GetDevicePortClients() {
  static auto* list = new CServerSingleClientList;
  return *list;
}

CServerSingleClientList& GetSetupPortClients() {
  static auto* list = new CServerSingleClientList;
  return *list;
}

CServerSingleClientList* GetPortClients(int32_t port_kind) {
  switch (port_kind) {
    case PORT_KIND_USER:
      return &GetUserPortClients();
    case PORT_KIND_SETUP:
      return &GetSetupPortClients();
    case PORT_KIND_DEVICE:
      return &GetDevicePortClients();
    default:
      return nullptr;
  }
}

CClientListEntryRef* AddClient(CServerSingleClientList& list, const char* name, const char* address, int32_t session_id,
                               int64_t user_id) {
  CAutoLock<CServerSingleClientList> lock(list);
  auto* record = new CClientListEntryRef(name, address, session_id, user_id);
  DebugOutNotice("LIST: %d\n", g_recordsCreated.fetch_add(1) + 1);
  list.Add(new CClientListEntry(record));
  DebugOutColor(DEBUGOUT_COLOR_GREEN, "\nNEW USER: %s  IP: %s\n\n", name != nullptr ? name : "",
                address != nullptr ? address : "");
  return record;
}

bool RemoveClient(CServerSingleClientList& list, int32_t session_id) {
  try {
    CAutoLock<CServerSingleClientList> lock(list);
    for (int32_t slot = list.First(), left = list.Count(); left > 0 && slot >= 0; --left, slot = list.Next(slot)) {
      CClientListEntry* entry = list.Get(slot);
      if (entry != nullptr && entry->GetRecord()->GetSessionId() == session_id) {
        list.Remove(slot);
        delete entry;
        return true;
      }
    }
  } catch (...) {
    DebugOut("EXCEPTION REMOVE CLIENT\n");
  }
  return false;
}

bool FindClient(CServerSingleClientList& list, CClientRecordHold& record, int32_t session_id) {
  CAutoLock<CServerSingleClientList> lock(list);
  for (int32_t slot = list.First(), left = list.Count(); left > 0 && slot >= 0; --left, slot = list.Next(slot)) {
    CClientListEntry* entry = list.Get(slot);
    if (entry != nullptr && entry->GetRecord()->GetSessionId() == session_id) {
      record.Reset(entry->GetRecord());
      return true;
    }
  }
  return false;
}

bool FindClientInAnyList(CClientRecordHold& record, int32_t session_id) {
  return FindClient(GetDevicePortClients(), record, session_id) ||
         FindClient(GetUserPortClients(), record, session_id) || FindClient(GetSetupPortClients(), record, session_id);
}

int32_t CountClients(CServerSingleClientList& list) {
  CAutoLock<CServerSingleClientList> lock(list);
  return list.Count();
}

int32_t GetClientLimit(int32_t /*port_kind*/) { return CLIENT_LIMIT_NONE; }

bool IsUserPortFull() { return IsFull(GetUserPortClients(), PORT_KIND_USER); }
bool IsDevicePortFull() { return IsFull(GetDevicePortClients(), PORT_KIND_DEVICE); }
bool IsSetupPortFull() { return IsFull(GetSetupPortClients(), PORT_KIND_SETUP); }
