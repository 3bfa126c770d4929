#include "server/server_thread.h"

#include <unistd.h>

#include <cstring>

#include "base/basic_string.h"
#include "base/debug_out.h"
#include "base/exception.h"
#include "base/multi_lock.h"
#include "base/processor_exception.h"
#include "base/qsmii_buf.h"
#include "messages/actions/act_system.h"
#include "messages/message_queue.h"
#include "messages/query_messages.h"
#include "server/dispatch/mq_list.h"
#include "server/global_vars.h"
#include "server/server_identity.h"
#include "server/udp/udp_telegrams.h"
#include "setupmodel/general_user.h"
#include "setupmodel/login_user.h"

using TaviAPI_Namespace::CActUserLogin;
using TaviAPI_Namespace::CActUserLoginFailed;
using TaviAPI_Namespace::CActUserLogout;
using TaviAPI_Namespace::CDataBaseQuery;
using TaviAPI_Namespace::CStateQuery;
using TaviAPI_Namespace::CTaviMessage;

namespace {

std::atomic<int32_t> g_liveServerThreads{0};
std::atomic<int32_t> g_livePerPort[4] = {};
std::atomic<int32_t> g_loggedInPerPort[4] = {};

bool ValidPortKind(int32_t kind) { return kind >= PORT_KIND_USER && kind <= PORT_KIND_DEVICE; }

void LogConnectionFailure(const CIPConnectionException& error) {
  DebugOutNotice(error.Direction() == CONNECTION_DIRECTION_RECEIVE ? "Error on receive:" : "Error on send: ");
  DebugOutNotice("WSERROR: %s", error.Message());
}

}  // namespace

int32_t LoginKindCode(int32_t port_kind) {
  switch (port_kind) {
    case PORT_KIND_USER:
      return 0;
    case PORT_KIND_SETUP:
      return 1;
    case PORT_KIND_DEVICE:
      return 2;
    default:
      return -1;
  }
}

const char* PortKindName(int32_t port_kind) {
  switch (port_kind) {
    case PORT_KIND_USER:
      return "UserPort";
    case PORT_KIND_SETUP:
      return "SetupPort";
    case PORT_KIND_DEVICE:
      return "DevicePort";
    default:
      return nullptr;
  }
}

int32_t SessionLoginFailureReason(int32_t login_result) {
  return login_result == LOGIN_REFUSED ? 5 : LoginFailureReason(login_result);
}

int32_t LiveSessionThreads(int32_t port_kind) { return ValidPortKind(port_kind) ? g_livePerPort[port_kind].load() : 0; }

int32_t LoggedInSessions(int32_t port_kind) {
  return ValidPortKind(port_kind) ? g_loggedInPerPort[port_kind].load() : 0;
}

int32_t CServerThread::LiveCount() { return g_liveServerThreads.load(); }

CServerThread::CServerThread(const TAcceptedSocket& socket, int32_t port_kind, TaviServerGlobalVarsRef& globals)
    : m_globals(globals), m_socket(socket), m_portKind(port_kind) {
  g_liveServerThreads.fetch_add(1);
  if (ValidPortKind(port_kind)) g_livePerPort[port_kind].fetch_add(1);
  IncrementSessionThreadCount();
}

CServerThread::~CServerThread() {
  if (m_socket.socket >= 0) close(m_socket.socket);
}

void CServerThread::Launch() {
  if (!StartThread(false, true)) {
    DebugOutError("CServerThread: cannot start the session thread\n");
    CountEnd();
    Release();
  }
}

void CServerThread::CountEnd() {
  g_liveServerThreads.fetch_sub(1);
  if (ValidPortKind(m_portKind)) g_livePerPort[m_portKind].fetch_sub(1);
  DecrementSessionThreadCount();
}

int CServerThread::EndThread(int result) {
  CountEnd();
  return CSocketListThread::EndThread(result);
}

CSocketThreadInfoBlock* CServerThread::AcquireInfoBlock() {
  CAutoCriticalSection lock(m_lock);
  if (m_infoBlock != nullptr) m_infoBlock->AddRef();
  return m_infoBlock;
}

void CServerThread::SetInfoBlock(CSocketThreadInfoBlock* block) {
  CSocketThreadInfoBlock* old = nullptr;
  {
    CAutoCriticalSection lock(m_lock);
    old = m_infoBlock;
    m_infoBlock = block;
    if (ValidPortKind(m_portKind)) {
      if (old == nullptr && block != nullptr) g_loggedInPerPort[m_portKind].fetch_add(1);
      if (old != nullptr && block == nullptr) g_loggedInPerPort[m_portKind].fetch_sub(1);
    }
  }
  if (old != nullptr) old->Release();
}

bool CServerThread::ClaimBackChannel(const char* peer_address) {
  {
    CAutoCriticalSection lock(m_lock);
    if (m_infoBlock == nullptr) return false;
  }
  if (peer_address == nullptr || m_clientAddress != peer_address) return false;
  bool expected = false;
  return m_backChannelClaimed.compare_exchange_strong(expected, true);
}

void CServerThread::SetRefusal(int32_t code, const char* text) {
  m_refusalCode = code;
  m_refusalText = text != nullptr ? text : "";
}

bool CServerThread::CheckCountClients(int32_t /*client_value*/, CInternetServer& connection) {
  if (CheckPortAdmission()) return true;
  DebugOutTrace("CLIENT ACCESS DENIED BY SERVICE THREAD: %s", m_refusalText.c_str());
  connection.RefuseClient(m_refusalCode, LOGIN_ERROR_REFUSED_BY_PORT, m_refusalText.c_str());
  return false;
}

bool CServerThread::ExecuteAsyncCommand(CInternetServer&, uint32_t command, int64_t, bool) {
  DebugOutError("ASYNC COMMAND PROCESSING NOT AVAILABLE FOR CMD: [%04d]", static_cast<int32_t>(command));
  return false;
}

bool CServerThread::AnswerAsyncCommand(CInternetServer&, int64_t async_id, bool) {
  DebugOutError("ANSWER ASYNC COMMAND PROCESSING NOT AVAILABLE FOR CMD: [%04d]", static_cast<int32_t>(async_id));
  return false;
}

bool CServerThread::CancelAsyncCommand(CInternetServer&, int64_t async_id, bool) {
  DebugOutError("CANCEL ASYNC COMMAND PROCESSING NOT AVAILABLE FOR CMD: [%04d]", static_cast<int32_t>(async_id));
  return false;
}

void CServerThread::ConnectionLost() { DebugOutError("CONNECTION TO CLIENT LOST"); }

void CServerThread::Execute() {
  const char* port_name = PortKindName(m_portKind);
  if (port_name == nullptr) {
    DebugOutError("CSERVER THREAD: UNKNOWN CLIENT");
    throw "CServerThread: Unknown Client";
  }
  CInternetServer connection(true, GetNumber(), SERVER_INTERFACE_VERSION,
                             m_portKind == PORT_KIND_USER     ? 0
                             : m_portKind == PORT_KIND_DEVICE ? 1
                                                              : 2);
  connection.SetRequiredRight(GetRequiredRight());
  DebugOut("NEW SERVER THREAD STARTED... ");
  DebugOut("THREAD ID: %d", GetNumber());

  bool logged_in = false;
  bool registered = false;
  try {
    RunSession(connection, logged_in, registered);
  } catch (const CIPConnectionException& error) {
    if (IsStopRequested()) {
      DebugOutNotice("THREAD TERMINATED");
    } else {
      LogConnectionFailure(error);
      try {
        ConnectionLost();
      } catch (const std::exception& e) {
        DebugOutError("Exception in ConnectionLost in Thread %s of Type: %s", GetName().c_str(), e.what());
      } catch (...) {
        DebugOutError("Exception in ConnectionLost in Thread %s of Type: %s", GetName().c_str(), "unknown");
      }
    }
  } catch (const char* text) {
    DebugOutNotice("Exception: %s", text);
  } catch (const EProcessorException& error) {
    DebugOutError("Exception in MainLoop in Thread %s of Type: %s", GetName().c_str(), error.Message());
  } catch (...) {
  }
  ReleaseInfoBlock();

  try {
    connection.TcpDisconnect();
  } catch (const std::exception& e) {
    DebugOutError("Exception in Server.TcpDisconnect in Thread %s of Type: %s", GetName().c_str(), e.what());
  } catch (...) {
    DebugOutError("Exception in Server.TcpDisconnect in Thread %s of Type: %s", GetName().c_str(), "unknown");
  }
  if (registered) {
    try {
      UnregisterClient();
      AfterClientRemoved();
    } catch (const std::exception& e) {
      DebugOutError("Exception in Server.RemoveClientFromList in Thread %s of Type: %s", GetName().c_str(), e.what());
    } catch (...) {
      DebugOutError("Exception in Server.RemoveClientFromList in Thread %s of Type: %s", GetName().c_str(), "unknown");
    }
  }
  if (logged_in) DispatchLoginAction(CActUserLogout::TypeId);
  if (m_clientEntry) m_clientEntry->SetState(CLIENT_STATE_ENDED);
}

namespace {
constexpr int32_t kSessionReadAhead = 64 * 1024;
constexpr int32_t kWakeDispatcherEvery = 64;
}  // namespace

void CServerThread::RunSession(CInternetServer& connection, bool& logged_in, bool& registered) {
  connection.Attach(m_socket);
  m_socket.socket = INVALID_SOCKET_HANDLE;  // the connection owns it now
  // A client sending telegrams back to back costs one read for many.
  connection.SetReadAhead(kSessionReadAhead);
  m_clientAddress = connection.GetPeerAddressText();

  TLoginSession session(DisplayName(), SecondName(), IdentityText());
  m_loginResult = connection.Login(session, *this);
  m_sessionFlag = session.TwoUsers;
  DebugOut("-------- ANSWER: %d, INFOBLOCK: %0x, THIS: %0x", m_loginResult,
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(m_infoBlock)),
           static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)));
  CSocketThreadInfoBlock* block = AcquireInfoBlock();
  if (m_loginResult != LOGIN_OK || block == nullptr) {
    if (block != nullptr) block->Release();
    DebugOutNotice("ACCESS DENIED - SERVER THREAD STOPPED");
    m_loginFailed = true;
    DispatchLoginAction(CActUserLoginFailed::TypeId);
    return;
  }
  block->Release();
  m_userId.store(connection.GetUserId());
  RegisterClient();
  registered = true;
  logged_in = true;
  DispatchLoginAction(CActUserLogin::TypeId);
  try {
    BeforeMainLoop();
    try {
      CommandLoop(connection);
    } catch (...) {
      AfterMainLoop();
      throw;
    }
    AfterMainLoop();
  } catch (...) {
  }
}

void CServerThread::DispatchLoginAction(int32_t type) {
  const int32_t kind = LoginKindCode(m_portKind);
  const char* user = DisplayName().Text();
  const char* second = SecondName().Text();
  const char* host = m_clientAddress.c_str();
  CTaviMessage* action = nullptr;
  if (type == CActUserLogin::TypeId) {
    action = new CActUserLogin(kind, user, second, host);
  } else if (type == CActUserLogout::TypeId) {
    action = new CActUserLogout(kind, user, second, host);
  } else {
    action = new CActUserLoginFailed(kind, user, second, host, SessionLoginFailureReason(m_loginResult));
  }
  m_globals.Dispatch(action);
}

void CServerThread::RegisterClient() {
  CServerSingleClientList* list = GetPortClients(m_portKind);
  if (list == nullptr) throw "CSERVER_THREAD: UNKNOWN THREAD TYP";
  std::string address = m_clientAddress;
  if (address == "127.0.0.1") {
    CBasicString local;
    if (GetLocalAddressText(local)) address = local.Text();
  }
  CClientListEntryRef* record = AddClient(*list, DisplayName().Text(), address.c_str(), GetNumber(), m_userId.load());
  m_clientEntry.Reset(record);
  if (const int32_t back_channel = GetLinkedBackChannel(); back_channel != 0) record->SetBackChannelId(back_channel);
  record->SetState(CLIENT_STATE_REGISTERED);
}

void CServerThread::UnregisterClient() {
  CServerSingleClientList* list = GetPortClients(m_portKind);
  if (list == nullptr) throw "CSERVER_THREAD: UNKNOWN THREAD TYP";
  if (m_clientEntry) m_clientEntry->SetState(CLIENT_STATE_REMOVING);
  if (!RemoveClient(*list, GetNumber())) {
    static const char* const kNames[] = {"", "USERPORT", "SETUPPORT", "DEVICEPORT"};
    DebugOut("### REMOVING: WARNING %s THREAD NOT FOUND IN LIST ###", kNames[m_portKind]);
  }
}

void CServerThread::ReleaseInfoBlock() {
  CSocketThreadInfoBlock* block = AcquireInfoBlock();
  if (block == nullptr) return;
  block->DetachFromUser();
  block->Release();
  SetInfoBlock(nullptr);
}

void CServerThread::CommandLoop(CInternetServer& connection) {
  // Actions and activities read from what one receive brought wake the
  // dispatcher once, before the next receive or any other command; when it
  // waits idle, this thread runs its round instead.
  CWakeDeferral dispatcherWake;
  // They go into the dispatcher's queue together, under one hold of its lock.
  CQueueAddBatch dispatcherAdds;
  int32_t deferred = 0;
  while (!IsStopRequested()) {
    uint32_t command = 0;
    bool request = false;
    try {
      // The dispatcher starts on a long run of telegrams before its end.
      const bool drained = !connection.HasWholeFrameAhead();
      if (drained || ++deferred == kWakeDispatcherEvery) {
        if (drained) {
          // The sender's own copy of what it sent goes after the others'.
          CSocketThreadInfoBlock* block = AcquireInfoBlock();
          CMQList::CLastAtFlush own(block != nullptr ? GetMQList().GetSession(block->GetQueue()) : 0);
          if (block != nullptr) block->Release();
          CQueueAddBatch::Flush();
          m_globals.DispatchQueuedHere();
        }
        dispatcherWake.Flush();
        deferred = 0;
      }
      const int32_t status = connection.WaitForCommand(command, request, -1);
      if (status == WAIT_COMMAND_DISCONNECTED) {
        DebugOut(">>> CLIENT DISCONNECTED <<<");
        return;
      }
      if (status != WAIT_COMMAND_OK) continue;
      if (command != CMD_TAVIACTION && command != CMD_TAVIACTIVITY) dispatcherWake.Flush();
      if (command == CMD_ASYNC_COMMAND) {
        if (!ProcessAsyncCommand(connection)) {
          DebugOutError("PROCESS ASYNC COMMAND FAILED:   CMD: %x", command);
          ReplyCommandFailed(connection, request);
        }
      } else if (command == CMD_TAVIACTIVATESERVERPING) {
        SetPingInterval(connection);
      } else if (command == CMD_UDP_GETSESSIONGUID) {
        DebugOutNotice("PROCESS COMMAND CMD_UDP_GETSESSIONGUID");
        SendSessionGuid(connection);
      } else if (!ProcessCommand(connection, command, request)) {
        DebugOutError("PROCESS COMMAND FAILED:   CMD: %x", command);
        ReplyCommandFailed(connection, request);
      }
    } catch (const CIPConnectionException&) {
      return;
    } catch (...) {
      DebugOutNotice("### WARNING UNHANDLED CServerThread Exception in Thread %s ###", GetName().c_str());
    }
  }
}

bool CServerThread::ProcessAsyncCommand(CInternetServer& connection) {
  CQSMIIBuf& buffer = connection.GetReceiveBuffer();
  int64_t async_id = 0;
  int32_t qualifier = 0;
  if (buffer.ReadRawInt64(async_id) != 0 || buffer.ReadRawInt32(qualifier) != 0) return false;
  const bool flag = (static_cast<uint32_t>(qualifier) & REQUEST_FLAG) != 0;
  const uint32_t kind = static_cast<uint32_t>(qualifier) & ~REQUEST_FLAG;
  if (kind == CMD_ASYNC_EXECUTE) {
    int32_t command = 0;
    if (buffer.ReadRawInt32(command) != 0) return false;
    return ExecuteAsyncCommand(connection, static_cast<uint32_t>(command), async_id, flag);
  }
  if (kind == CMD_ASYNC_ANSWER || kind == CMD_ASYNC_CANCEL) {
    if (buffer.CheckConsumed(0) != 0) return false;
    return kind == CMD_ASYNC_ANSWER ? AnswerAsyncCommand(connection, async_id, flag)
                                    : CancelAsyncCommand(connection, async_id, flag);
  }
  DebugOutError("UNKNOWN ASYNC CMD QUALIFIER");
  return false;
}

void CServerThread::SetPingInterval(CInternetServer& connection) {
  CCMD_TaviActivateServerPing ping;
  if (ping.Read(connection.GetReceiveBuffer()) != 0) return;
  CSocketThreadInfoBlock* block = AcquireInfoBlock();
  if (block == nullptr) return;
  const uint32_t interval = ping.m_interval > 60000u ? 60000u : ping.m_interval;
  block->GetQueue().SetWaitTimeout(static_cast<int32_t>(interval));
  block->Release();
}

void CServerThread::CorrectSender(CTaviMessage& message) {
  CAutoMultiLock lock(m_globals.GetSetupLock());
  CSocketThreadInfoBlock* block = AcquireInfoBlock();
  const int64_t claimed = message.GetSender();
  int64_t sender = claimed;
  const bool known = block != nullptr && block->ReadUser([&sender](const CGeneralUser& user) {
    if (!user.IsID(sender)) sender = user.GetUserID();
  });
  if (!known) {
    message.SetSender(-1);
  } else {
    SetReplyAddress(&message, GetMQList().GetSession(block->GetQueue()));
    if (sender != claimed) {
      if (claimed != 0)
        DebugOutWarning("Faked message from %lld, trying to correct the sender id!", static_cast<long long>(sender));
      message.SetSender(sender);
    }
  }
  if (block != nullptr) block->Release();
}

CTaviMessage* CServerThread::ReadTelegramMessage(CInternetServer& connection, CCMD_TaviMessage_Params& command) {
  if (command.Read(connection.GetReceiveBuffer()) != 0) return nullptr;
  CTaviMessage* message = command.TakeMessage();
  if (message != nullptr) CorrectSender(*message);
  return message;
}

bool CServerThread::DispatchTelegram(CInternetServer& connection, CCMD_TaviMessage_Params& command, bool with_origin) {
  CTaviMessage* message = ReadTelegramMessage(connection, command);
  if (message == nullptr) return false;
  if (with_origin) {
    void* origin = message->GetInfoBlock();
    if (auto* query = dynamic_cast<CStateQuery*>(message)) query->SetAnswerTo(origin);
    if (auto* query = dynamic_cast<CDataBaseQuery*>(message)) query->SetAnswerTo(origin);
  }
  m_globals.Dispatch(message);
  return true;
}

bool CServerThread::DispatchNamedTelegram(CInternetServer& connection, CCMD_TaviMessage_Params& command,
                                          const CBasicString& name) {
  CTaviMessage* message = ReadTelegramMessage(connection, command);
  if (message == nullptr) return false;
  m_globals.DispatchToMessage(name.Text(), message);
  return true;
}

int32_t CServerThread::ProcessMessageTelegram(CInternetServer& connection, uint32_t command) {
  switch (command) {
    case CMD_TAVIACTION: {
      CCMD_TaviAction telegram;
      return DispatchTelegram(connection, telegram, false) ? 1 : 0;
    }
    case CMD_TAVIACTIVITY: {
      CCMD_TaviActivity telegram;
      return DispatchTelegram(connection, telegram, false) ? 1 : 0;
    }
    case CMD_TAVISTATEQUERY: {
      CCMD_TaviStateQuery telegram;
      return DispatchTelegram(connection, telegram, true) ? 1 : 0;
    }
    case CMD_TAVIDBQUERY: {
      CCMD_TaviDataBaseQuery telegram;
      return DispatchTelegram(connection, telegram, true) ? 1 : 0;
    }
    case CMD_TAVINAMEDACTION: {
      CCMD_TaviNamedAction telegram;
      return DispatchNamedTelegram(connection, telegram, telegram.GetCommandName()) ? 1 : 0;
    }
    case CMD_TAVINAMEDACTIVITY: {
      CCMD_TaviNamedActivity telegram;
      return DispatchNamedTelegram(connection, telegram, telegram.GetCommandName()) ? 1 : 0;
    }
    default:
      return -1;
  }
}

void CServerThread::SendSessionGuid(CInternetServer& connection) {
  const TServerIdentity& identity = GetOwnServerIdentity();
  CCMD_TaviUDPSessionGUID telegram;
  telegram.HostName = identity.HostName;
  std::copy(std::begin(identity.Guid), std::end(identity.Guid), telegram.Guid.begin());
  SendCommand(connection, telegram);
}
