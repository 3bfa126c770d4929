// The connect thread of a remote server: optional dial-up, the client
// connection and the login, with progress 0 to 4.
#include "framework/base/exception.h"
#include "framework/comm/communication_thread.h"
#include "platform/dbi/server/remote_login.h"
#include "platform/dbi/server/remote_server.h"

using Zantor::ReferencePointer;
using Zantor::ScopedLock;
using Zantor::Client::ClientConnection;

namespace {

enum Progress : uint64_t { kStarted = 1, kConnecting = 2, kLoggingIn = 3, kSteps = 4 };

}  // namespace

TRemoteConnectThread::TRemoteConnectThread(TPlxRemoteServer& server)
    : TCustomConnectThread("TRemoteConnectThread"), server_(server) {}

void TRemoteConnectThread::Execute() {
  try {
    Connect(server_);
  } catch (...) {
    SetOpening({});
    if (!StopRequested()) SetResult(kConnectRemoteError);
  }
}

void TRemoteConnectThread::Connect(TPlxRemoteServer& server) {
  SetProgressMax(kSteps);
  server.ResetConnection();
  dial_error_ = 0;
  dial_state_ = kDialDisconnected;
  countdown_ = 0;
  if (StopRequested()) return;
  SetProgressPosition(kStarted);

  const TPlxRemoteServer::Parameters parameters = server.CopyParameters();
  std::u16string host = parameters.host;
  if (parameters.dial) {
    try {
      server.link_.DialWithRedial(this);
    } catch (const Zantor::ZantorException& e) {
      dial_error_ = static_cast<uint32_t>(e.ErrorCode());
      if (!StopRequested()) SetResult(kConnectDialFailed);
      return;
    }
    if (StopRequested()) {
      server.link_.Abort();
      return;
    }
    if (host.empty()) {
      std::u16string local;
      server.link_.GetPppIpProjection(server.link_.Handle(), local, host);
    }
  }

  SetProgressPosition(kConnecting);
  const ReferencePointer<ClientConnection> connection =
      ClientConnection::ConnectToServer(host, static_cast<Zantor::CryptAlgorithm>(parameters.algorithm));
  if (connection->GetFailure() != ClientConnection::Failure::kNone || !connection->IsConnected()) {
    if (!StopRequested()) SetResult(kConnectTcpFailed);
    return;
  }
  SetOpening(connection);
  if (StopRequested()) {
    CloseAfterStop(server, *connection);
    return;
  }

  SetProgressPosition(kLoggingIn);
  const bool login = !parameters.first.name.empty();
  std::u16string random;
  Zantor::LoginResult result;
  if (login) {
    LoginRequest request(parameters.tp, parameters.bandwidth, parameters.timeout_ms);
    request.first.name = parameters.first.name;
    DecodePassword(parameters.first.password, parameters.first.key, request.first.password);
    request.second.name = parameters.second.name;
    DecodePassword(parameters.second.password, parameters.second.key, request.second.password);
    result = LoginWithRandomString(connection, request);
  } else {
    random = RequestLoginRandomString(connection, parameters.timeout_ms);
  }
  SetOpening({});
  if (StopRequested()) {
    CloseAfterStop(server, *connection);
    return;
  }
  if (!login) {
    server.SetPending(connection, random);
    SetResult(kConnectWithoutLogin);
    SetProgressComplete();
    return;
  }
  const int32_t connected = server.ApplyLoginResult(connection, result);
  if (connected != kConnectOk) connection->Disconnect();
  SetResult(connected);
  if (connected == kConnectOk) SetProgressComplete();
}

void TRemoteConnectThread::CloseAfterStop(TPlxRemoteServer& server, ClientConnection& connection) {
  SetOpening({});
  connection.Disconnect();
  server.link_.Abort();
}

void TRemoteConnectThread::SetOpening(const ReferencePointer<ClientConnection>& connection) {
  ScopedLock guard(opening_lock_);
  opening_ = connection;
}

void TRemoteConnectThread::Abort() {
  server_.link_.Abort();
  ReferencePointer<Zantor::CommunicationThread> communication;
  {
    ScopedLock guard(opening_lock_);
    if (opening_) communication = opening_->GetThread();
  }
  // The connection's own thread ends it, and with it any request waiting on it.
  if (communication) communication->Stop();
}

void TRemoteConnectThread::OnConnectionState(bool, int32_t state) { dial_state_ = state; }

void TRemoteConnectThread::OnRedialCountdown(int32_t seconds) { countdown_ = seconds; }
