// A client of the session ports for tests and benchmarks in the server's own
// process: a loopback connection with our telegram buffer, the login and the
// back-channel login, and a server of listen ports on ports the system picks.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "base/handshake_records.h"
#include "base/ip_connection.h"
#include "base/md5.h"
#include "server/global_vars.h"
#include "server/internet_server.h"
#include "server/sender_pool.h"
#include "server/setup_handler_object.h"
#include "server/wait_threads.h"

namespace session_test {

inline constexpr char kDefaultDigest[] = "7f31c0e95b2d8a4617c3e0b9d5a28f14";

// The listen-port and setup sub-objects of a server on ports the system picks.
class CPortServer {
 public:
  CPortServer() {
    TServerPorts ports;
    for (int32_t& port : ports.Port) port = 0;
    ports.Udp = 0;
    m_setup = new CServerSetupHandlerObject(m_globals);
    m_globals.m_setupHandler = m_setup;
    m_waits = new CServerWaitThreads(m_globals, ports);
    m_waits->SetStopDelays(2000, 0, 0);
    m_globals.m_waitThreads = m_waits;
    int32_t state = 0;
    m_waits->Start(4000, state);
  }
  ~CPortServer() {
    int32_t state = 0;
    m_waits->Stop(4000, state);
    m_setup->Stop(4000, state);
  }
  int32_t Port(int32_t kind) const { return m_waits->GetListeningPort(kind); }
  TaviServerGlobalVars& Globals() { return m_globals; }
  // The sender threads that serve the back channels.
  CSenderPool& Senders() { return *m_waits->GetSenderPool(); }

 private:
  TaviServerGlobalVars m_globals;
  CServerSetupHandlerObject* m_setup;
  CServerWaitThreads* m_waits;
};

// One client connection.
class CClient {
 public:
  explicit CClient(int32_t port) : m_connection(false, 0) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd);
      return;
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    TAcceptedSocket record;
    record.socket = fd;
    m_connection.Attach(record);
  }
  bool Connected() const { return m_connection.IsConnected(); }
  CIPConnection& Connection() { return m_connection; }

  // The single-user login: 0 with the session id and key, or the error code.
  int32_t Login(const char* user, const char* digest) {
    const int32_t asked = AskToLogIn(user);
    return asked != 0 ? asked : Answer(digest);
  }
  // The connect request: 0 with the challenge kept, or the error code.
  int32_t AskToLogIn(const char* user) {
    CQSMIIBuf& out = m_connection.GetSendBuffer();
    out.Clear();
    out.StartCommand(CMD_CONNECT_REQ, true);
    CCMD_ConnectReq_Params request;
    request.m_userName = user;
    request.m_interfaceVersion = 1;
    request.Write(out);
    m_connection.Transact();
    CCMD_ConnectReq_Result challenge;
    if (challenge.Read(m_connection) != 0) return challenge.m_errorCode != 0 ? challenge.m_errorCode : -1;
    m_challenge = challenge.m_challenge.Text();
    return 0;
  }
  // The response to the kept challenge: 0 with the session id and key, or the error code.
  int32_t Answer(const char* digest) {
    char response[33];
    ComputeLoginResponse(digest, m_challenge.c_str(), response);
    CQSMIIBuf& out = m_connection.GetSendBuffer();
    out.Clear();
    out.StartCommand(CMD_CONNECT, true);
    CCMD_Connect_Params connect;
    connect.m_response = response;
    connect.Write(out);
    m_connection.Transact();
    CCMD_Connect_Result result;
    if (result.Read(m_connection) != 0) return result.m_errorCode != 0 ? result.m_errorCode : -1;
    m_session = result.m_sessionNumber;
    TMD5Result key;
    m_key = MD5Text(key, response);
    return 0;
  }
  int32_t Session() const { return m_session; }
  const std::string& Key() const { return m_key; }

  // The back-channel login on this connection: 0 when accepted.
  int32_t BackChannelLogin(const std::string& key, int32_t session) {
    CQSMIIBuf& out = m_connection.GetSendBuffer();
    out.Clear();
    out.StartCommand(CMD_BACKCHANNEL_LOGIN, true);
    CCMD_BackChannelLogin_Params login;
    login.m_sessionDigest = key.c_str();
    login.m_sessionNumber = session;
    login.Write(out);
    m_connection.Transact();
    CCMD_Connect2_Result result;
    return result.Read(m_connection);
  }

 private:
  CIPConnection m_connection;
  int32_t m_session = 0;
  std::string m_key;
  std::string m_challenge;
};

}  // namespace session_test
