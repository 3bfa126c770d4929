#include "io/interface_thread.h"

#include "compat/wait.h"

using TaviAPI_Namespace::CTaviMessage;

void TInterfaceSendThread::Execute() {
  while (!IsStopRequested()) {
    const int index = compat::WaitAny({GetStopEvent(), m_queue.GetEvent()}, compat::kInfinite);
    if (index != 1) break;
    CTaviMessage* message = nullptr;
    if (!m_queue.WaitForMessage(message) || message == nullptr) continue;
    try {
      m_owner->HandleServerMessage(message);
    } catch (...) {
    }
    message->Release();
  }
}

TInterfaceThread::TInterfaceThread(CTaviIOClientLink* client, int64_t interface_id)
    : m_client(client), m_sendThread(new TInterfaceSendThread(this)), m_interfaceId(interface_id) {}

TInterfaceThread::~TInterfaceThread() {
  if (m_sendThread == nullptr) return;
  EndSendThread();
  m_sendThread->Release();
  m_sendThread = nullptr;
}

void TInterfaceThread::StartSendThread() {
  if (m_sendThread == nullptr) return;
  m_sendThread->AddRef();
  if (!m_sendThread->StartThread()) m_sendThread->Release();
}

void TInterfaceThread::StopSendThread(int timeout_ms) {
  if (m_sendThread != nullptr) m_sendThread->TerminateAndWaitForEnd(timeout_ms);
}

void TInterfaceThread::EndSendThread() {
  if (m_sendThread != nullptr && m_sendThread->IsRunning()) m_sendThread->TerminateAndWaitForEnd(compat::kInfinite);
}

void TInterfaceThread::PostServerMessage(CTaviMessage* message) {
  if (m_sendThread == nullptr || message == nullptr) return;
  message->AddRef();
  m_sendThread->Queue().AddMessage(message);
}

bool TInterfaceThread::SendToServer(CTaviMessage* message) {
  if (message == nullptr) return false;
  message->SetSender(m_interfaceId);
  return m_client->SendMessage(message);
}

bool IsTimeElapsed(TQsmNativeDateTime& stamp, int64_t ms, bool update) {
  const TQsmNativeDateTime now = GetCurrentTimeStamp();
  const int64_t nowMs = static_cast<int64_t>(now.Date) * kMillisecondsPerDay + now.Time;
  const int64_t point = nowMs - ms;
  const int64_t stampMs = static_cast<int64_t>(stamp.Date) * kMillisecondsPerDay + stamp.Time;
  if (stampMs >= point) return false;
  if (update) stamp = now;
  return true;
}
