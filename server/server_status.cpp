#include "server/server_status.h"

bool CWaitThreadEntry::WaitForStart(int32_t timeout_ms) {
  if (GetState() != WAIT_STATE_CREATED) return true;
  event.Wait(timeout_ms);
  event.Reset();
  return GetState() != WAIT_STATE_CREATED;
}

void CServerStatus::Reset() {
  for (CWaitThreadEntry& entry : m_entries) {
    entry.SetState(WAIT_STATE_CREATED);
    entry.event.Reset();
  }
}
