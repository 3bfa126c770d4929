// The client lists: one process-wide list per client port (user, device,
// setup) of the sessions logged in there. An entry holds one reference to a
// shared record, which the session and any finder hold as well.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "base/ptr_vector.h"
#include "base/reference_object.h"

// States of a record.
constexpr int32_t CLIENT_STATE_REGISTERED = 1;
constexpr int32_t CLIENT_STATE_ENDED = 2;
constexpr int32_t CLIENT_STATE_REMOVING = 3;

// Port kinds of the sessions.
constexpr int32_t PORT_KIND_USER = 1;
constexpr int32_t PORT_KIND_SETUP = 2;
constexpr int32_t PORT_KIND_DEVICE = 3;

// No limit for the number of clients of a port.
constexpr int32_t CLIENT_LIMIT_NONE = -1;

class CClientListEntryRef : public CReferenceObject {
 public:
  CClientListEntryRef(const char* name, const char* address, int32_t session_id, int64_t user_id);

  const std::string& GetName() const { return m_name; }
  const std::string& GetAddress() const { return m_address; }
  int32_t GetSessionId() const { return m_sessionId; }
  int64_t GetUserId() const { return m_userId; }
  int32_t GetState() const { return m_state.load(); }
  void SetState(int32_t state) { m_state.store(state); }
  int32_t GetBackChannelId() const { return m_backChannelId.load(); }
  void SetBackChannelId(int32_t id) { m_backChannelId.store(id); }

 private:
  std::string m_name;
  std::string m_address;
  int32_t m_sessionId;
  int64_t m_userId;
  std::atomic<int32_t> m_state{CLIENT_STATE_REGISTERED};
  std::atomic<int32_t> m_backChannelId{0};
};

// A list entry: holds one reference to its record.
class CClientListEntry {
 public:
  explicit CClientListEntry(CClientListEntryRef* record) : m_record(record) {}
  ~CClientListEntry() { m_record->Release(); }
  CClientListEntry(const CClientListEntry&) = delete;
  CClientListEntry& operator=(const CClientListEntry&) = delete;

  CClientListEntryRef* GetRecord() const { return m_record; }

 private:
  CClientListEntryRef* m_record;
};

class CServerSingleClientList : public CTPtrVector<CClientListEntry, 4, 8> {};

// A counted hold on a record (null when empty).
class CClientRecordHold {
 public:
  CClientRecordHold() = default;
  ~CClientRecordHold() { Reset(nullptr); }
  CClientRecordHold(const CClientRecordHold&) = delete;
  CClientRecordHold& operator=(const CClientRecordHold&) = delete;
  // Takes a new reference to record and releases the one held before.
  void Reset(CClientListEntryRef* record);
  CClientListEntryRef* Get() const { return m_record; }
  CClientListEntryRef* operator->() const { return m_record; }
  explicit operator bool() const { return m_record != nullptr; }

 private:
  CClientListEntryRef* m_record = nullptr;
};

CServerSingleClientList& GetUserPortClients();
CServerSingleClientList& GetDevicePortClients();
CServerSingleClientList& GetSetupPortClients();
// The list of a port kind, or null for an unknown kind.
CServerSingleClientList* GetPortClients(int32_t port_kind);

// Appends a new entry and hands back its record (the entry's reference only).
CClientListEntryRef* AddClient(CServerSingleClientList& list, const char* name, const char* address, int32_t session_id,
                               int64_t user_id);
// Removes the first entry with the session id; false when none matched.
bool RemoveClient(CServerSingleClientList& list, int32_t session_id);
bool FindClient(CServerSingleClientList& list, CClientRecordHold& record, int32_t session_id);
// The device-port list, then the user-port list, then the setup-port list.
bool FindClientInAnyList(CClientRecordHold& record, int32_t session_id);
int32_t CountClients(CServerSingleClientList& list);

// The limits of the three ports (all CLIENT_LIMIT_NONE).
int32_t GetClientLimit(int32_t port_kind);
bool IsUserPortFull();
bool IsDevicePortFull();
bool IsSetupPortFull();
