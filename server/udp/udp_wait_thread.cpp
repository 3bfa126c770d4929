#include "server/udp/udp_wait_thread.h"

#include <algorithm>

#include "messages/command_message.h"
#include "base/debug_out.h"
#include "base/ip_connection.h"
#include "base/multi_lock.h"
#include "base/qsmii_buf.h"
#include "compat/clock.h"
#include "compat/wait.h"
#include "messages/actions/act_system.h"
#include "server/global_vars.h"
#include "server/udp/udp_server_list.h"
#include "server/udp/udp_status_lists.h"
#include "server/udp/udp_telegrams.h"
#include "server/udp/udp_user_commands.h"

using TaviAPI_Namespace::CActDisconnectUser;
using TaviAPI_Namespace::CCommandNotifyClientInfo;

namespace {

constexpr uint64_t kNotifyIntervalMs = 1000;
constexpr int32_t kShutdownPollMs = 20;

TQsmNativeDateTime ServerStartTime(TaviServerGlobalVarsRef& globals) {
  if (auto* vars = dynamic_cast<TaviServerGlobalVars*>(&globals)) return vars->GetServerStartTime();
  return TQsmNativeDateTime{};
}

}  // namespace

bool IsUnicastSource(uint32_t address) {
  if (address == 0 || address == 0xFFFFFFFFu || (address >> 28) == 0xE) return false;
  const std::vector<uint32_t> broadcasts = DirectedBroadcastAddresses();
  return std::find(broadcasts.begin(), broadcasts.end(), address) == broadcasts.end();
}

TUDPWaitThread::TUDPWaitThread(int32_t port, TaviServerGlobalVarsRef& globals, CWaitThreadEntry& entry)
    : CSocketListThread(true), m_port(port), m_globals(globals), m_entry(entry) {
  DisplayName() = "SVR: UDP";
  StartThread(false, true);
}

void TUDPWaitThread::OnTerminate() {
  CSocketListThread::OnTerminate();
  CSocket::KillSocketsOfOwner(GetNumber());
}

bool TUDPWaitThread::WaitForDatagram(int fd) {
  while (!IsStopRequested()) {
    const int ready = compat::WaitAny({GetWakeEvent(), compat::Waitable::Readable(fd)}, compat::kInfinite);
    if (ready == 1) return !IsStopRequested();
    if (ready != compat::kWaitTimeout) return false;
  }
  return false;
}

void TUDPWaitThread::Execute() {
  bool failed = false;
  try {
    CIPConnection receiver(false, GetNumber());
    CIPConnection sender(false, GetNumber());
    const bool bound = receiver.BindUdp(m_port);
    if (bound) m_boundPort.store(receiver.GetLocalPort());
    DebugOutTrace("Waiting for UDP packets on port: %d...\n", m_port);
    m_entry.SetState(WAIT_STATE_LISTENING);
    m_entry.Signal();
    bool received = false;
    while (!IsStopRequested()) {
      m_entry.SetState(WAIT_STATE_WAITING);
      TUDPReceive got = TUDPReceive::Telegram;
      try {
        if (!bound) throw CUDPException("UDP BIND FAILURE", receiver.GetLastError(), CONNECTION_DIRECTION_RECEIVE,
                                        m_port, &receiver);
        if (!WaitForDatagram(receiver.GetHandle())) break;
        got = ReceiveUDPTelegram(receiver, m_port);
      } catch (const CUDPException&) {
        if (IsStopRequested() || SocketThreadsShuttingDown()) break;
        DebugOutError("UDP EXCEPTION...\n");
        if (!received) {
          DebugOutError("ERROR IN UDP WAIT THREAD\n");
          failed = true;
          break;
        }
        continue;
      }
      if (SocketThreadsShuttingDown()) {
        while (!IsStopRequested()) GetWakeEvent().Wait(kShutdownPollMs);
        break;
      }
      if (got == TUDPReceive::WrongFrame) {
        DebugOutWarning("WRONG UDP PACKET FROM %s\n", receiver.GetPeerAddressText());
        CountDropped(receiver);
        continue;
      }
      received = true;
      if (got == TUDPReceive::Unreadable) {
        DebugOutError("DO WHILE EXCEPTION IN UDP WAIT THREAD\n");
        CountDropped(receiver);
        continue;
      }
      m_entry.SetState(WAIT_STATE_ACCEPTED);
      try {
        HandleTelegram(receiver, sender);
      } catch (const CUDPException&) {
        DebugOut("CUDPException:DO WHILE EXCEPTION IN UDP WAIT THREAD\n");
        CountDropped(receiver);
      } catch (const CIPConnectionException&) {
        DebugOut("CIPConnectionException:DO WHILE EXCEPTION IN UDP WAIT THREAD\n");
        CountDropped(receiver);
      } catch (...) {
        DebugOutError("DO WHILE EXCEPTION IN UDP WAIT THREAD\n");
        CountDropped(receiver);
      }
    }
  } catch (...) {
    if (!IsStopRequested()) {
      DebugOutError("EXCEPTION TCP/IP UDP WAIT - THREAD\n");
      failed = true;
    }
  }
  m_entry.SetState(failed ? WAIT_STATE_FAILED : WAIT_STATE_STOPPED);
  m_entry.Signal();
  DebugOutNotice("UDP SERVER WAIT THREAD TERMINATED\n");
}

void TUDPWaitThread::CountDropped(CIPConnection& receiver) {
  const int32_t dropped = m_droppedDatagrams.fetch_add(1) + 1;
  DebugOut("UDP PACKET FROM %s DROPPED (%d so far)\n", receiver.GetPeerAddressText(), dropped);
}

void TUDPWaitThread::HandleTelegram(CIPConnection& receiver, CIPConnection& sender) {
  const char* from = receiver.GetPeerAddressText();
  DebugOut("UDP PACKET RECEIVED FROM IP: %s\n", from);
  CQSMIIBuf& buffer = receiver.GetReceiveBuffer();
  int32_t code = 0;
  if (buffer.GetLength() < 4 || buffer.ReadRawInt32(code) != 0) {
    DebugOutWarning("WRONG UDP PACKET FROM %s\n", from);
    return;
  }
  switch (static_cast<uint32_t>(code) & telegram::kCommandMask) {
    case CMD_UDP_SERVERALIVE:
      HandleServerAlive(buffer);
      return;
    case CMD_UDP_GETSERVERINFO:
      HandleGetServerInfo(buffer, receiver.GetPeerAddress(), from, sender);
      return;
    case CMD_UDP_DISCONNECTUSER:
      HandleDisconnectUser(buffer);
      return;
    case CMD_UDP_SETMASTERSERVER:
      HandleSetMasterServer(buffer);
      return;
    default:
      DebugOut("UNKNOWN UDP COMMAND\n");
      return;
  }
}

void TUDPWaitThread::HandleServerAlive(CQSMIIBuf& buffer) {
  CCMD_TaviUDPServerAlive alive;
  if (alive.Read(buffer) != 0) {
    DebugOutError("UDP_SERVERALIVE: %d, %s\n", alive.Master, alive.HostName.c_str());
    return;
  }
  GetUDPServerList().ServerAliveReceived(alive);
}

bool TUDPWaitThread::MayNotifyClients() {
  const uint64_t now = compat::TickCount64();
  if (m_notified && now - m_lastNotification < kNotifyIntervalMs) {
    const int32_t skipped = m_skippedNotifications.fetch_add(1) + 1;
    DebugOut("UDP_GETSERVERINFO: client notification left out (%d so far)\n", skipped);
    return false;
  }
  m_notified = true;
  m_lastNotification = now;
  return true;
}

void TUDPWaitThread::HandleGetServerInfo(CQSMIIBuf& buffer, uint32_t from, const char* from_text,
                                         CIPConnection& sender) {
  CCMD_TaviUDPGetServerInfo request;
  if (request.Read(buffer) != 0) return;
  if (!IsUnicastSource(from)) {
    DebugOutWarning("UDP_GETSERVERINFO FROM %s DROPPED: NO UNICAST SOURCE\n", from_text);
    return;
  }
  if (request.ReplyPort <= 0 || request.ReplyPort > 65535) {
    DebugOutWarning("UDP_GETSERVERINFO FROM %s DROPPED: REPLY PORT %d\n", from_text, request.ReplyPort);
    return;
  }
  if (request.NotifyClients != 0 && MayNotifyClients()) {
    CAutoMultiLock lock(m_globals.GetSetupLock());
    SendCommandToClientUsers(m_globals, new CCommandNotifyClientInfo(from_text, request.ReplyPort));
  }
  TUDPServerInformation& own = GetUDPServerInformation();
  CCMD_TaviUDPServerInfo answer;
  answer.HostName = own.HostName();
  answer.Guid = own.Guid();
  answer.Master = own.IsMaster() ? 1 : 0;
  answer.VersionFlag = request.VersionFlag;
  answer.ListsFlag = request.ListsFlag;
  if (answer.VersionFlag != 0) answer.StartTime = ServerStartTime(m_globals);
  if (answer.ListsFlag != 0) {
    answer.IOClients.Entries = GetUDPIOClientList().Copy();
    answer.PlavikServers.Entries = GetUDPPlavikServerList().Copy();
    answer.MrvServers.Entries = GetUDPMrvServerList().Copy();
    answer.RedundancyServers.Entries = GetUDPServerList().Copy();
  }
  CQSMIIBuf& out = sender.GetSendBuffer();
  out.StartCommand(answer.GetId(), false);
  answer.Write(out);
  try {
    sender.UdpSend(from_text, request.ReplyPort);
  } catch (const CUDPException&) {
    out.Clear();
  }
}

void TUDPWaitThread::HandleDisconnectUser(CQSMIIBuf& buffer) {
  CCMD_TaviUDPDisconnectUser request;
  if (request.Read(buffer) != 0) return;
  DebugOutNotice("UDP_DISCONNECTUSER: %s\n", request.UserName.c_str());
  int64_t admin_id = 0;
  bool accepted;
  {
    CAutoMultiLock lock(m_globals.GetSetupLock());
    accepted = CheckUDPAdmin(m_globals, request.AdminName, request.AdminDigest, &admin_id);
  }
  if (!accepted) {
    DebugOutWarning("UDP_DISCONNECTUSER INVALID ADMIN: %s\n", request.AdminName.c_str());
    return;
  }
  DebugOutNotice("UDP_DISCONNECTUSER: %s\n", request.UserName.c_str());
  m_globals.Dispatch(new CActDisconnectUser(0, request.UserName.c_str(), admin_id, request.Text.c_str()));
}

void TUDPWaitThread::HandleSetMasterServer(CQSMIIBuf& buffer) {
  CCMD_TaviUDPSetMasterServer request;
  if (request.Read(buffer) != 0) return;
  DebugOutNotice("UDP_SETMASTERSERVER: %s\n", request.MasterName.c_str());
  CAutoMultiLock lock(m_globals.GetSetupLock());
  if (!CheckUDPAdmin(m_globals, request.UserName, request.Digest, nullptr)) {
    DebugOutWarning("UDP_SETMASTERSERVER INVALID ADMIN: %s\n", request.UserName.c_str());
    return;
  }
  ChangeMaster(m_globals, request.MasterName, request.DisconnectIOClients != 0);
}
