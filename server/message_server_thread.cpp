#include "server/message_server_thread.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "messages/command_message.h"
#include "base/command_telegrams.h"
#include "base/debug_out.h"
#include "base/handshake_records.h"
#include "base/multi_lock.h"
#include "messages/message_queue.h"
#include "base/processor_exception.h"
#include "base/qsmii_buf.h"
#include "base/qsmii_komm.h"
#include "base/telegram_frame.h"
#include "messages/query_messages.h"
#include "messages/shared_frame_telegram.h"
#include "server/client_list.h"
#include "server/dispatch/mq_list.h"
#include "server/dispatch/setup_binding.h"
#include "server/global_vars.h"
#include "server/hop_trace.h"
#include "server/internet_server.h"
#include "server/server_thread.h"
#include "server/udp/udp_telegrams.h"
#include "setupmodel/login_user.h"

using TaviAPI_Namespace::CCommandMessage;
using TaviAPI_Namespace::CCommandShutdown;
using TaviAPI_Namespace::CDataBaseAnswer;
using TaviAPI_Namespace::CStateAnswer;
using TaviAPI_Namespace::AppendSharedTelegram;
using TaviAPI_Namespace::CTaviMessage;
using TaviAPI_Namespace::PrepareSharedTelegram;

namespace {

std::atomic<int32_t> g_liveBackChannels{0};
std::atomic<int32_t> g_livePerPort[4] = {};

void LogCount(const char* kind, const char* kind_msg, int32_t port_kind) {
  DebugOut("NUMBER OF %s:  [ ->  %d  <- ]", kind_msg, g_livePerPort[port_kind].load());
  DebugOut("WAITING FOR %s SERVER MESSAGE: ...", kind);
}

}  // namespace

int32_t CMessageServerThread::LiveCount() { return g_liveBackChannels.load(); }

CMessageServerThread::CMessageServerThread(const TAcceptedSocket& socket, TaviServerGlobalVarsRef& globals,
                                           int32_t port_kind, CSenderPool& senders)
    : m_globals(globals), m_socket(socket), m_portKind(port_kind), m_senders(senders) {
  g_liveBackChannels.fetch_add(1);
  g_livePerPort[port_kind].fetch_add(1);
  IncrementSessionThreadCount();
}

CMessageServerThread::~CMessageServerThread() {
  try {
    if (m_infoBlock != nullptr) m_infoBlock->Release();
    if (m_socket.socket >= 0) close(m_socket.socket);
  } catch (...) {
    DebugOutError("UNHANDLED EXCEPTION in ~CMessageServerThread");
  }
}

void CMessageServerThread::Launch() {
  if (!StartThread(false, true)) {
    DebugOutError("CMessageServerThread: cannot start the back-channel thread\n");
    CountEnd();
    Release();
  }
}

void CMessageServerThread::CountEnd() {
  g_liveBackChannels.fetch_sub(1);
  g_livePerPort[m_portKind].fetch_sub(1);
  DecrementSessionThreadCount();
}

int CMessageServerThread::EndThread(int result) {
  // A channel handed to the sender pool ends there.
  if (!m_handedOver) CountEnd();
  return CSocketListThread::EndThread(result);
}

void CMessageServerThread::OnTerminate() {
  CSocketListThread::OnTerminate();
  m_stopAsked.store(true);
  Wake();
}

void CMessageServerThread::MessageConnectionLost() { DebugOutNotice("CONNECTION TO MESSAGE CLIENT LOST"); }

void CMessageServerThread::Execute() {
  DebugOut("NEUEN MESSAGE-SERVER Thread started... ");
  DebugOut("THREAD ID: %d", GetNumber());
  DebugOut("START OF BACKCHANNEL LOGIN - NUMBER BACKCH: %d", g_liveBackChannels.load());
  try {
    BeforeBackChannelLogin();
  } catch (...) {
  }
  m_connection = std::make_unique<CInternetServer>(true, GetNumber(), 0, 0);
  CInternetServer& connection = *m_connection;
  if (BackChannelLogin(connection)) {
    try {
      AfterBackChannelLogin();
    } catch (...) {
    }
    // The queue is registered before the client hears that its back channel
    // stands, so nothing sent to it right after the confirmation is lost.
    if (!LinkToSession()) {
      ConfirmBackChannelLogin(connection, false);
    } else {
      RegisterQueue();
      if (ConfirmBackChannelLogin(connection, true)) {
        // The send loop runs on a sender thread; this thread ends.
        m_handedOver = true;
        StayRegisteredAfterExit();
        if (m_senders.Adopt(*this)) return;
        // Without a running pool the channel ends here.
        m_handedOver = false;
        Finish();
        LeaveRegister();
        return;
      }
      Unlink();
    }
  }
  Close();
}

void CMessageServerThread::Finish() {
  Unlink();
  Close();
}

void CMessageServerThread::Close() {
  try {
    m_connection->TcpDisconnect();
  } catch (...) {
  }
  try {
    AfterBackChannel();
  } catch (...) {
  }
}

bool CMessageServerThread::BackChannelLogin(CInternetServer& connection) {
  return Guarded(connection, [&] {
    connection.Attach(m_socket);
    m_socket.socket = INVALID_SOCKET_HANDLE;
    uint32_t command = 0;
    bool request = false;
    if (connection.WaitForCommand(command, request, LOGIN_TIMEOUT_SECONDS) != WAIT_COMMAND_OK ||
        command != CMD_BACKCHANNEL_LOGIN) {
      DebugOutNotice("WRONG CONNECT2 COMMAND");
      connection.TcpDisconnect();
      return false;
    }
    CCMD_BackChannelLogin_Params params;
    if (ReadBackChannelLogin(connection.GetReceiveBuffer(), params) != 0) {
      connection.TcpDisconnect();
      return false;
    }
    DebugOutTrace("RECEIVED CONNECT2 COMMAND CHECKING...");
    m_sessionId = params.m_sessionNumber;
    bool accepted =
        params.m_sessionDigest.Length() > 0 && CheckThreadIdentity(m_sessionId, params.m_sessionDigest.Text());
    if (accepted) {
      // Only the client of the session, on the back-channel port of the
      // session's own port (its right decides what it may receive), and only once.
      CSocketListThread* thread = nullptr;
      accepted = GetSocketThread(m_sessionId, thread);
      if (accepted) {
        auto* session = dynamic_cast<CServerThread*>(thread);
        accepted = session != nullptr && session->GetPortKind() == m_portKind &&
                   session->ClaimBackChannel(connection.GetPeerAddressText());
        thread->Release();
      }
    }
    if (!accepted) {
      SendErrorReply(connection, 0, 0, "BACKCHANNEL LOGIN FAILED");
      DebugOutError("!! BACKCHANNEL LOGIN FAILED !!");
      connection.TcpDisconnect();
      return false;
    }
    return true;
  });
}

bool CMessageServerThread::ConfirmBackChannelLogin(CInternetServer& connection, bool linked) {
  return Guarded(connection, [&] {
    if (!linked) {
      SendErrorReply(connection, 0, 0, "BACKCHANNEL LOGIN FAILED");
      connection.TcpDisconnect();
      return false;
    }
    ReplyBackChannelLogin(connection);
    DebugOutTrace("BACKCHANNEL ACCEPTED AND INSTALLED");
    return true;
  });
}

bool CMessageServerThread::Guarded(CInternetServer& connection, const std::function<bool()>& step) {
  try {
    return step();
  } catch (const CIPConnectionException& error) {
    if (!IsStopRequested()) {
      DebugOutNotice(error.Direction() == CONNECTION_DIRECTION_RECEIVE ? "Error on receive:" : "Error on send: ");
      DebugOutNotice("WSERROR: %s", error.Message());
    }
  } catch (const EProcessorException& error) {
    DebugOutError("Exception in CMSGSVRTHR in Thread %s of Type: %s", GetName().c_str(), error.Message());
  } catch (const char* text) {
    DebugOutNotice("Exception: %s", text);
  } catch (...) {
    DebugOutError("UNHANDLED EXCEPTION IN CMSGSVRTHR");
  }
  try {
    connection.TcpDisconnect();
  } catch (...) {
  }
  return false;
}

bool CMessageServerThread::LinkToSession() {
  CSocketListThread* thread = nullptr;
  if (!LinkBackChannel(this, m_sessionId) || !GetSocketThread(m_sessionId, thread)) {
    DebugOutError("#### NOT LINKED TO MAIN THREAD, EXIT ####");
    return false;
  }
  SetMainThreadNumber(m_sessionId);
  auto* session = dynamic_cast<CServerThread*>(thread);
  CSocketThreadInfoBlock* block = session != nullptr ? session->AcquireInfoBlock() : nullptr;
  DebugOut("MAINTHREAD: %0x, SERVERTHREAD: %0x, INFOBLOCK: %0x",
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(thread)),
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)),
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(block)));
  thread->Release();
  if (block == nullptr) {
    DebugOutError("#### NOT LINKED TO MAIN THREAD, EXIT ####");
    UnlinkBackChannel(this, m_sessionId);
    return false;
  }
  // The session may have registered its client after the login check looked.
  CClientRecordHold record;
  if (FindClientInAnyList(record, m_sessionId)) record->SetBackChannelId(GetNumber());
  CAutoCriticalSection lock(m_lock);
  m_infoBlock = block;
  m_queue = &block->GetQueue();
  return true;
}

void CMessageServerThread::RegisterQueue() {
  m_replySession = GetMQList().Register(*m_queue);
  if (m_infoBlock != nullptr && m_replySession != 0) {
    // The second user of a two-user login and what the session was opened with.
    GetMQList().SetSecondUser(m_replySession, m_infoBlock->GetName());
    TSessionLoginInfo info;
    info.Number = m_infoBlock->GetValue();
    info.Host = m_infoBlock->GetAddress();
    info.Text = m_infoBlock->GetName();
    GetMQList().SetLoginInfo(m_replySession, info);
  }
  // A setup update moves a session to the id its user has in the new setup:
  // the user and its id are read, and the session added, under the setup lock.
  CAutoMultiLock setup_lock(m_globals.GetSetupLock());
  CGeneralUser* user = m_infoBlock != nullptr ? m_infoBlock->AcquireUser() : nullptr;
  if (user == nullptr || m_replySession == 0) {
    if (user != nullptr) user->Release();
    return;
  }
  m_replyUser = user->GetUserID();
  user->Release();
  GetSetupLogins().AddSession(m_replyUser, m_replySession);
}

void CMessageServerThread::Unlink() {
  if (m_replyUser != 0) GetSetupLogins().RemoveSession(m_replyUser, m_replySession);
  GetMQList().Unregister(*m_queue);
  UnlinkBackChannel(this, m_sessionId);
  CSocketThreadInfoBlock* block = nullptr;
  {
    CAutoCriticalSection lock(m_lock);
    block = m_infoBlock;
    m_infoBlock = nullptr;
    m_queue = nullptr;
  }
  block->DetachFromUser();
  block->Release();
}

// ---- the send loop, on the sender thread

void CMessageServerThread::OnWake() {
  std::lock_guard<std::mutex> serving(m_serveLock);
  if (m_ended) return;
  if (!m_started) {
    m_started = true;
    m_lastSent = SteadyMs();
    m_queue->SetConsumerWake(this);
    m_queue->SetDirectConsumer(this);
  }
  if (m_stopAsked.load()) {
    End();
    return;
  }
  // A changed interval pings at once a channel that waits idle for messages;
  // a busy one pings one interval after it last sent.
  if (m_queue->TakeTimeoutChange())
    m_pingAtOnce = m_phase == EPhase::kSending && m_taken.Empty() && m_outgoing.Empty();
  Run();
}

void CMessageServerThread::OnSocket(uint32_t /*events*/) {
  std::lock_guard<std::mutex> serving(m_serveLock);
  if (!m_ended) Run();
}

void CMessageServerThread::OnDeadline() {
  std::lock_guard<std::mutex> serving(m_serveLock);
  if (m_ended) return;
  // While an answer is awaited the deadline is its time-out, else the ping's.
  if (m_phase != EPhase::kSending && m_answerDue >= 0) {
    Guard([this] {
      m_connection->ReceiveTimedOut(m_answers);
      Answered(true);
    });
  }
  Run();
}

void CMessageServerThread::OnPoolStop() {
  std::lock_guard<std::mutex> serving(m_serveLock);
  End();
}

bool CMessageServerThread::TryReserve() {
  if (!m_serveLock.try_lock()) {
    hoptrace::StampServe(hoptrace::kHeld);
    return false;
  }
  // Only an idle channel: its pings, answers and time-out changes stay with
  // the sender thread.
  if (m_started && !m_ended && !m_stopAsked.load() && m_phase == EPhase::kSending && m_taken.Empty() &&
      m_outgoing.Empty() && !m_pingAtOnce && !m_queue->TimeoutChangePending())
    return true;
  m_serveLock.unlock();
  hoptrace::StampServe(hoptrace::kNotIdle);
  return false;
}

bool CMessageServerThread::Serve(CBlockMessageQueue& queue) {
  std::lock_guard<std::mutex> serving(m_serveLock, std::adopt_lock);
  try {
    if (!queue.TakeFew(m_taken, CBlockMessageQueue::kServeAtMost)) {
      hoptrace::StampServe(hoptrace::kTakeRefused);
      return false;
    }
    EncodeTaken();
    if (m_phase != EPhase::kSending || !m_taken.Empty() || !WriteOutgoing()) {
      hoptrace::StampServe(hoptrace::kPartialWrite);
      return false;
    }
  } catch (...) {
    // A failed connection ends on the sender thread, which meets the failure again.
    return false;
  }
  m_lastSent = SteadyMs();
  m_pingAtOnce = false;
  return true;
}

void CMessageServerThread::Run() {
  Guard([this] {
    while (!m_ended && (m_phase == EPhase::kSending ? Serve() : AwaitAnswer())) {
    }
  });
}

template <class Step>
void CMessageServerThread::Guard(Step step) {
  try {
    step();
    return;
  } catch (const CIPConnectionException&) {
    // The disconnect's exchange may fail without ending the channel.
    if (m_phase != EPhase::kDisconnectAnswer) {
      ConnectionLost();
      return;
    }
  } catch (...) {
    DebugOutError("EXCEPTION IS MESSAGE THREAD");
    if (m_phase != EPhase::kDisconnectAnswer) return;
  }
  Disconnected(WAIT_COMMAND_FAILED);
  Run();
}

bool CMessageServerThread::Serve() {
  bool took = false;
  for (;;) {
    if (!WriteOutgoing()) {
      Watch(m_connection->GetHandle(), EPOLLOUT);
      return false;
    }
    if (m_taken.Empty()) {
      if (!m_queue->TakeMessages(m_taken)) break;
      took = true;
    }
    EncodeTaken();
    if (m_phase != EPhase::kSending) return true;
  }
  Unwatch();
  if (took) {
    m_lastSent = SteadyMs();
    // A changed interval finds something sent: the next ping is one interval away.
    m_pingAtOnce = false;
  }
  return PingWhenDue();
}

void CMessageServerThread::Unwatch() {
  if (m_connection->GetHandle() < 0) {
    ForgetWatch();
  } else {
    Watch(-1, 0);
  }
}

bool CMessageServerThread::WriteOutgoing() {
  CInternetServer& connection = *m_connection;
  if (!m_outgoing.WriteOut([&connection](const iovec* pieces, int32_t count) {
        return connection.TrySendGather(pieces, count);
      }))
    return false;
  hoptrace::Stamp(hoptrace::kWritten);
  return true;
}

void CMessageServerThread::EncodeTaken() {
  while (!m_taken.Empty() && m_outgoing.Size() < kOutgoingLimit) {
    // The messages were made and stamped on other cores: the next ones are
    // on their way here while this one is encoded.
    if (m_taken.Size() > kPrefetchAhead) __builtin_prefetch(m_taken[kPrefetchAhead].Message);
    // What was queued before a disconnect goes out before it.
    if (!m_outgoing.Empty() && IsDisconnect(*m_taken[0].Message)) return;
    BlockMessageEntry entry = m_taken.PopFront();
    SendQueued(entry);
    if (m_phase != EPhase::kSending) return;
  }
}

bool CMessageServerThread::IsDisconnect(CTaviMessage& message) {
  if (message.GetKind() != TaviAPI_Namespace::TAVI_KIND_COMMAND) return false;
  auto* command = dynamic_cast<CCommandMessage*>(&message);
  return command != nullptr && command->GetCommand() == TaviAPI_Namespace::COMMAND_DISCONNECT;
}

bool CMessageServerThread::PingWhenDue() {
  const int32_t interval = m_queue->GetWaitTimeout();
  const int64_t due = interval == compat::kInfinite ? -1 : m_lastSent + interval;
  if (!m_pingAtOnce && (due < 0 || due > SteadyMs())) {
    SetDeadline(due);
    return false;
  }
  m_pingAtOnce = false;
  Ask(CMD_ALIVE_CHECK, EPhase::kPingAnswer);
  return true;
}

void CMessageServerThread::Ask(uint32_t command, EPhase phase) {
  m_phase = phase;
  m_answerDue = -1;
  SetDeadline(-1);
  CQSMIIBuf& buffer = m_connection->GetSendBuffer();
  buffer.StartCommand(command, true);
  buffer.Seal();
  const uint8_t* frame = buffer.FrameData();
  m_outgoing.Append(frame, buffer.GetLength() + telegram::kFrameOverhead);
  buffer.Clear();
}

bool CMessageServerThread::AwaitAnswer() {
  if (m_answerDue < 0) {
    if (!WriteOutgoing()) {
      Watch(m_connection->GetHandle(), EPOLLOUT);
      return false;
    }
    // The answer has HANDSHAKE_REPLY_TIMEOUT_SECONDS from the request's last byte.
    m_answerDue = SteadyMs() + HANDSHAKE_REPLY_TIMEOUT_SECONDS * 1000;
    SetDeadline(m_answerDue);
    Watch(m_connection->GetHandle(), EPOLLIN);
  }
  if (!m_connection->TryReceive(m_answers)) return false;
  Answered(false);
  return true;
}

void CMessageServerThread::Answered(bool timed_out) {
  const EPhase phase = m_phase;
  if (phase == EPhase::kDisconnectAnswer) {
    Disconnected(timed_out ? WAIT_COMMAND_TIMEOUT : DisconnectAnswer(m_connection->GetReceiveBuffer()));
    return;
  }
  m_phase = EPhase::kSending;
  m_answerDue = -1;
  SetDeadline(-1);
  Unwatch();
  if (CheckAliveAnswer(m_connection->GetReceiveBuffer()) != 0) {
    DebugOutWarning("PING FAILED");
    ConnectionLost();
    return;
  }
  // The next ping one interval after this one's answer.
  m_lastSent = SteadyMs();
}

void CMessageServerThread::Disconnected(int32_t result) {
  m_phase = EPhase::kSending;
  m_answerDue = -1;
  SetDeadline(-1);
  Unwatch();
  // The disconnect closes the connection itself: what follows fails on it and
  // ends the channel.
  try {
    m_connection->Abort();
  } catch (...) {
  }
  if (result != 0) {
    const char* address = m_infoBlock != nullptr ? m_infoBlock->GetAddress().c_str() : "";
    DebugOutError("SENDING DISCONNECT SIGNAL FAILED TO CLIENT %16s  PORT %d", address, m_portKind);
  }
}

void CMessageServerThread::ConnectionLost() {
  DebugOutWarning("DoMessageServer: Connection lost");
  try {
    MessageConnectionLost();
  } catch (...) {
  }
  End();
}

void CMessageServerThread::End() {
  if (m_ended) return;
  m_ended = true;
  // No wake-up reaches the channel from here on.
  m_queue->SetConsumerWake(nullptr);
  m_queue->SetDirectConsumer(nullptr);
  Unwatch();
  SetDeadline(-1);
  m_taken.Clear();
  Finish();
  CountEnd();
  // The pool's reference outlives the register's.
  Leave();
  LeaveRegister();
}

void CMessageServerThread::SendQueued(BlockMessageEntry& entry) {
  struct Sending {
    BlockMessageEntry*& slot;
    ~Sending() { slot = nullptr; }
  } sending{m_sending = &entry};
  try {
    CTaviMessage& message = *entry.Message;
    hoptrace::Stamp(hoptrace::kEncoded, &message);
    if (!SendNotification(*m_connection, message) && !SendPortMessage(*m_connection, message, entry.Recipient))
      DebugOutWarning("UNKNOWN MESSAGE RECEIVED [%04d]", message.GetKind());
  } catch (const CIPConnectionException&) {
    throw;
  } catch (...) {
    // One message's failure costs only that message.
    DebugOutError("EXCEPTION IS MESSAGE THREAD");
  }
}

TaviAPI_Namespace::CTaviMessage** CMessageServerThread::TakeHolder(CTaviMessage& message) {
  // The queued entry's reference may go with the bytes when they are the entry's.
  return m_sending != nullptr && m_sending->Message == &message ? &m_sending->Message : nullptr;
}

void CMessageServerThread::Emit(CInternetServer& connection, CCMD_Base_Params& telegram) {
  AppendCommand(connection.GetSendBuffer(), telegram, m_outgoing.Own());
  m_outgoing.Commit();
}

void CMessageServerThread::EmitShared(CInternetServer& connection, CCMD_TaviMessage_Params& telegram,
                                      CTaviMessage& message, int64_t recipient) {
  // Only a message somebody else still holds is sent again.
  if (message.RefCount() > 1) {
    PrepareSharedTelegram(message, recipient);
    if (m_outgoing.AppendShared(message, recipient, TakeHolder(message))) return;
  }
  Emit(connection, telegram);
}

bool CMessageServerThread::SendNotification(CInternetServer& connection, CTaviMessage& message) {
  if (message.GetKind() != TaviAPI_Namespace::TAVI_KIND_COMMAND) return false;
  auto* command = dynamic_cast<CCommandMessage*>(&message);
  if (command == nullptr) return false;
  switch (command->GetCommand()) {
    case TaviAPI_Namespace::COMMAND_SETUP_CHANGED: {
      CCMD_TaviSetupModified telegram;
      Emit(connection, telegram);
      return true;
    }
    case TaviAPI_Namespace::COMMAND_SHUTDOWN: {
      auto* shutdown = dynamic_cast<CCommandShutdown*>(command);
      const uint64_t low = shutdown != nullptr ? static_cast<uint32_t>(shutdown->GetTimeout()) : 0;
      const uint64_t high = shutdown != nullptr ? static_cast<uint32_t>(shutdown->GetValue()) : 0;
      CCMD_TaviServerWantsShutdown telegram(static_cast<int64_t>(low | (high << 32)));
      Emit(connection, telegram);
      return true;
    }
    case TaviAPI_Namespace::COMMAND_DISCONNECT:
      // What was queued before has gone out (EncodeTaken); the answer is
      // waited for without blocking the sender thread.
      Ask(CMD_DISCONNECT, EPhase::kDisconnectAnswer);
      return true;
    case TaviAPI_Namespace::COMMAND_NOTIFY_CLIENT_INFO: {
      auto* info = dynamic_cast<TaviAPI_Namespace::CCommandNotifyClientInfo*>(command);
      CCMD_TaviUDPGetClientInfo telegram;
      if (info != nullptr) {
        telegram.Address = info->GetAddress();
        telegram.Port = info->GetValue();
      }
      Emit(connection, telegram);
      return true;
    }
    case TaviAPI_Namespace::COMMAND_SET_MASTER_SERVER: {
      auto* master = dynamic_cast<TaviAPI_Namespace::CCommandSetMasterServer*>(command);
      CCMD_TaviUDPSetMasterServer telegram;
      telegram.MasterName = master != nullptr ? master->GetServerName() : "";
      telegram.WithFlag = false;
      Emit(connection, telegram);
      return true;
    }
    default:
      return false;
  }
}

bool CMessageServerThread::SendMessageTelegram(CInternetServer& connection, CTaviMessage& message, int64_t entry_value,
                                               bool with_actions) {
  switch (message.GetKind()) {
    case TaviAPI_Namespace::TAVI_KIND_ACTION: {
      if (!with_actions) return true;
      // The telegram another channel made is copied without making one here.
      if (m_outgoing.AppendShared(message, entry_value, TakeHolder(message))) return true;
      CCMD_TaviAction telegram(&message, entry_value);
      EmitShared(connection, telegram, message, entry_value);
      return true;
    }
    case TaviAPI_Namespace::TAVI_KIND_ACTIVITY: {
      if (!with_actions) return true;
      if (m_outgoing.AppendShared(message, entry_value, TakeHolder(message))) return true;
      CCMD_TaviActivity telegram(&message, entry_value);
      EmitShared(connection, telegram, message, entry_value);
      return true;
    }
    case TaviAPI_Namespace::TAVI_KIND_DATABASE_ANSWER: {
      if (!with_actions) return true;
      auto* answer = dynamic_cast<CDataBaseAnswer*>(&message);
      CCMD_TaviDataBaseAnswer telegram(&message, answer != nullptr ? answer->GetQueryId() : 0);
      Emit(connection, telegram);
      return true;
    }
    case TaviAPI_Namespace::TAVI_KIND_STATE_ANSWER: {
      auto* answer = dynamic_cast<CStateAnswer*>(&message);
      CCMD_TaviStateAnswer telegram(&message, answer != nullptr ? answer->GetQueryHandle() : 0);
      Emit(connection, telegram);
      return true;
    }
    default:
      return false;
  }
}

CUserPortMessageServerThread::CUserPortMessageServerThread(const TAcceptedSocket& socket,
                                                           TaviServerGlobalVarsRef& globals,
                                                           CSenderPool& senders)
    : CMessageServerThread(socket, globals, PORT_KIND_USER, senders) {
  Launch();
}

bool CUserPortMessageServerThread::SendPortMessage(CInternetServer& connection, CTaviMessage& message,
                                                   int64_t entry_value) {
  return SendMessageTelegram(connection, message, entry_value, true);
}

void CUserPortMessageServerThread::AfterBackChannelLogin() { LogCount("USER", "USERMSG", PORT_KIND_USER); }

CDevicePortMessageServerThread::CDevicePortMessageServerThread(const TAcceptedSocket& socket,
                                                               TaviServerGlobalVarsRef& globals,
                                                           CSenderPool& senders)
    : CMessageServerThread(socket, globals, PORT_KIND_DEVICE, senders) {
  Launch();
}

bool CDevicePortMessageServerThread::SendPortMessage(CInternetServer& connection, CTaviMessage& message,
                                                     int64_t entry_value) {
  return SendMessageTelegram(connection, message, entry_value, true);
}

void CDevicePortMessageServerThread::AfterBackChannelLogin() { LogCount("DEVICE", "DEVICEMSG", PORT_KIND_DEVICE); }

CSetupPortMessageServerThread::CSetupPortMessageServerThread(const TAcceptedSocket& socket,
                                                             TaviServerGlobalVarsRef& globals,
                                                           CSenderPool& senders)
    : CMessageServerThread(socket, globals, PORT_KIND_SETUP, senders) {
  Launch();
}

bool CSetupPortMessageServerThread::SendPortMessage(CInternetServer& connection, CTaviMessage& message,
                                                    int64_t entry_value) {
  return SendMessageTelegram(connection, message, entry_value, false);
}

void CSetupPortMessageServerThread::AfterBackChannelLogin() { LogCount("SETUP", "SETUPMSG", PORT_KIND_SETUP); }
