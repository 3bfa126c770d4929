#include "server/message_server_thread.h"

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <vector>

#include "messages/command_message.h"
#include "base/command_telegrams.h"
#include "base/debug_out.h"
#include "base/handshake_records.h"
#include "messages/message_queue.h"
#include "base/processor_exception.h"
#include "base/qsmii_buf.h"
#include "base/telegram_frame.h"
#include "messages/query_messages.h"
#include "server/client_list.h"
#include "server/dispatch/mq_list.h"
#include "server/dispatch/setup_binding.h"
#include "server/internet_server.h"
#include "server/server_thread.h"
#include "server/udp/udp_telegrams.h"
#include "setupmodel/login_user.h"

using TaviAPI_Namespace::CCommandMessage;
using TaviAPI_Namespace::CCommandShutdown;
using TaviAPI_Namespace::CDataBaseAnswer;
using TaviAPI_Namespace::CSharedFrame;
using TaviAPI_Namespace::CStateAnswer;
using TaviAPI_Namespace::CTaviMessage;

namespace {

std::atomic<int32_t> g_liveBackChannels{0};
std::atomic<int32_t> g_livePerPort[4] = {};

// The clock of the queue's wait time-out.
int64_t SteadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void LogCount(const char* kind, const char* kind_msg, int32_t port_kind) {
  DebugOut("NUMBER OF %s:  [ ->  %d  <- ]", kind_msg, g_livePerPort[port_kind].load());
  DebugOut("WAITING FOR %s SERVER MESSAGE: ...", kind);
}

}  // namespace

int32_t CMessageServerThread::LiveCount() { return g_liveBackChannels.load(); }

CMessageServerThread::CMessageServerThread(const TAcceptedSocket& socket, TaviServerGlobalVarsRef& globals,
                                           int32_t port_kind)
    : m_globals(globals), m_socket(socket), m_portKind(port_kind) {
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
  CountEnd();
  return CSocketListThread::EndThread(result);
}

void CMessageServerThread::OnTerminate() {
  CSocketListThread::OnTerminate();
  CAutoCriticalSection lock(m_lock);
  if (m_queue != nullptr) m_queue->GetEvent().Set();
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
  CInternetServer connection(true, GetNumber(), 0, 0);
  if (BackChannelLogin(connection)) {
    try {
      AfterBackChannelLogin();
    } catch (...) {
    }
    // The queue is registered before the client hears that its back channel
    // stands, so nothing sent to it right after the confirmation is lost.
    if (LinkToSession()) {
      RegisterQueue();
      if (ConfirmBackChannelLogin(connection, true)) {
        try {
          SendLoop(connection);
        } catch (...) {
        }
      }
      Unlink();
    } else {
      ConfirmBackChannelLogin(connection, false);
    }
  }
  try {
    connection.TcpDisconnect();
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
  if (IsStopRequested()) m_queue->GetEvent().Set();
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

void CMessageServerThread::SendLoop(CInternetServer& connection) {
  {
    CAutoCriticalSection lock(m_lock);
    m_connection = &connection;
  }
  m_queue->SetDirectConsumer(this);
  // However the loop ends: no serve runs or starts once this is done.
  struct EndServes {
    CMessageServerThread& thread;
    ~EndServes() {
      thread.m_queue->SetDirectConsumer(nullptr);
      CAutoCriticalSection lock(thread.m_lock);
      thread.m_connection = nullptr;
    }
  } end_serves{*this};
  // Swapped with the queue's ring at each take; emptied before the next.
  CRingQueue<BlockMessageEntry> taken;
  for (;;) {
    taken.Clear();
    m_queue->WaitReady(GetStopEvent().fd());
    if (IsStopRequested()) return;
    bool lost = false;
    try {
      CAutoCriticalSection lock(m_lock);
      // Taken under the lock only: a serve cannot overtake what is taken here.
      const bool any = m_queue->TakeMessages(taken);
      if (any || !m_outgoing.empty()) {
        while (!taken.Empty()) {
          BlockMessageEntry entry = taken.PopFront();
          SendQueued(connection, entry);
          entry = BlockMessageEntry();
          if (m_outgoing.size() >= kOutgoingLimit) FlushOutgoing(connection);
        }
        FlushOutgoing(connection);
      } else if (!ServedLately() && CheckAlive(connection) != 0) {
        DebugOutWarning("PING FAILED");
        lost = true;
      }
    } catch (const CIPConnectionException&) {
      lost = true;
    } catch (...) {
      DebugOutError("EXCEPTION IS MESSAGE THREAD");
    }
    if (lost) {
      DebugOutWarning("DoMessageServer: Connection lost");
      MessageConnectionLost();
      return;
    }
  }
}

bool CMessageServerThread::TryReserve() {
  if (!m_lock.TryEnter()) return false;
  if (m_connection == nullptr || !m_outgoing.empty()) {
    m_lock.Leave();
    return false;
  }
  return true;
}

bool CMessageServerThread::Serve(CBlockMessageQueue& queue) {
  bool done = false;
  try {
    if (queue.TakeFew(m_served, CBlockMessageQueue::kServeAtMost)) {
      while (!m_served.Empty()) {
        BlockMessageEntry entry = m_served.PopFront();
        SendQueued(*m_connection, entry);
      }
      done = TrySendOutgoing();
      m_lastServed.store(SteadyMilliseconds(), std::memory_order_relaxed);
    }
  } catch (...) {
    // What was taken and not written is lost as a failed send would lose it.
    m_served.Clear();
  }
  m_lock.Leave();
  return done;
}

bool CMessageServerThread::TrySendOutgoing() {
  if (m_outgoing.empty()) return true;
  const int32_t size = static_cast<int32_t>(m_outgoing.size());
  const int32_t sent = m_connection->TrySendStream(m_outgoing.data(), size);
  if (sent == size) {
    m_outgoing.clear();
    return true;
  }
  // The rest goes first when the thread sends next; an error shows there too.
  if (sent > 0) m_outgoing.erase(m_outgoing.begin(), m_outgoing.begin() + sent);
  return false;
}

bool CMessageServerThread::ServedLately() const {
  const int32_t timeout = m_queue->GetWaitTimeout();
  if (timeout == compat::kInfinite) return false;
  return SteadyMilliseconds() - m_lastServed.load(std::memory_order_relaxed) < timeout;
}

void CMessageServerThread::SendQueued(CInternetServer& connection, BlockMessageEntry& entry) {
  try {
    CTaviMessage& message = *entry.Message;
    if (!SendNotification(connection, message) && !SendPortMessage(connection, message, entry.Recipient))
      DebugOutWarning("UNKNOWN MESSAGE RECEIVED [%04d]", message.GetKind());
  } catch (const CIPConnectionException&) {
    throw;
  } catch (...) {
    // One message's failure costs only that message.
    DebugOutError("EXCEPTION IS MESSAGE THREAD");
  }
}

void CMessageServerThread::Emit(CInternetServer& connection, CCMD_Base_Params& telegram) {
  AppendCommand(connection.GetSendBuffer(), telegram, m_outgoing);
}

void CMessageServerThread::EmitShared(CInternetServer& connection, CCMD_TaviMessage_Params& telegram,
                                      CTaviMessage& message, int64_t recipient) {
  CSharedFrame& shared = message.GetSharedFrame();
  if (const CSharedFrame::TFrame* frame = shared.Find(telegram.GetId())) {
    // Another recipient's copy differs only in the recipient it names.
    const bool same = frame->Recipient == recipient;
    if (same || (recipient != 0 && frame->RecipientAt >= 0)) {
      const size_t start = m_outgoing.size();
      m_outgoing.insert(m_outgoing.end(), frame->Bytes.begin(), frame->Bytes.end());
      if (!same) {
        const uint64_t value = static_cast<uint64_t>(recipient);
        telegram::PutLE32(m_outgoing.data() + start + frame->RecipientAt, static_cast<uint32_t>(value));
        telegram::PutLE32(m_outgoing.data() + start + frame->RecipientAt + 4, static_cast<uint32_t>(value >> 32));
      }
      return;
    }
  }
  const size_t start = m_outgoing.size();
  if (AppendCommand(connection.GetSendBuffer(), telegram, m_outgoing) != 0) return;
  // Only a message somebody else still holds can be sent again.
  if (message.RefCount() <= 1) return;
  auto frame = std::make_unique<CSharedFrame::TFrame>();
  frame->Command = telegram.GetId();
  frame->Recipient = recipient;
  // An override of 0 leaves the message's own recipient: no other value is made by patching.
  frame->RecipientAt = recipient != 0 ? telegram.GetRecipientFrameOffset() : -1;
  frame->Bytes.assign(m_outgoing.begin() + static_cast<std::ptrdiff_t>(start), m_outgoing.end());
  shared.Keep(std::move(frame));
}

void CMessageServerThread::FlushOutgoing(CInternetServer& connection) {
  if (m_outgoing.empty()) return;
  try {
    connection.SendFrames(m_outgoing.data(), static_cast<int32_t>(m_outgoing.size()));
  } catch (...) {
    m_outgoing.clear();
    throw;
  }
  m_outgoing.clear();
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
      // What was queued before goes out before the disconnect and its answer.
      FlushOutgoing(connection);
      if (SendDisconnect(connection) != 0) {
        const char* address = m_infoBlock != nullptr ? m_infoBlock->GetAddress().c_str() : "";
        DebugOutError("SENDING DISCONNECT SIGNAL FAILED TO CLIENT %16s  PORT %d", address, m_portKind);
      }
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
      CCMD_TaviAction telegram(&message, entry_value);
      EmitShared(connection, telegram, message, entry_value);
      return true;
    }
    case TaviAPI_Namespace::TAVI_KIND_ACTIVITY: {
      if (!with_actions) return true;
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
                                                           TaviServerGlobalVarsRef& globals)
    : CMessageServerThread(socket, globals, PORT_KIND_USER) {
  Launch();
}

bool CUserPortMessageServerThread::SendPortMessage(CInternetServer& connection, CTaviMessage& message,
                                                   int64_t entry_value) {
  return SendMessageTelegram(connection, message, entry_value, true);
}

void CUserPortMessageServerThread::AfterBackChannelLogin() { LogCount("USER", "USERMSG", PORT_KIND_USER); }

CDevicePortMessageServerThread::CDevicePortMessageServerThread(const TAcceptedSocket& socket,
                                                               TaviServerGlobalVarsRef& globals)
    : CMessageServerThread(socket, globals, PORT_KIND_DEVICE) {
  Launch();
}

bool CDevicePortMessageServerThread::SendPortMessage(CInternetServer& connection, CTaviMessage& message,
                                                     int64_t entry_value) {
  return SendMessageTelegram(connection, message, entry_value, true);
}

void CDevicePortMessageServerThread::AfterBackChannelLogin() { LogCount("DEVICE", "DEVICEMSG", PORT_KIND_DEVICE); }

CSetupPortMessageServerThread::CSetupPortMessageServerThread(const TAcceptedSocket& socket,
                                                             TaviServerGlobalVarsRef& globals)
    : CMessageServerThread(socket, globals, PORT_KIND_SETUP) {
  Launch();
}

bool CSetupPortMessageServerThread::SendPortMessage(CInternetServer& connection, CTaviMessage& message,
                                                    int64_t entry_value) {
  return SendMessageTelegram(connection, message, entry_value, false);
}

void CSetupPortMessageServerThread::AfterBackChannelLogin() { LogCount("SETUP", "SETUPMSG", PORT_KIND_SETUP); }
