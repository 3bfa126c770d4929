#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "framework/base/critical_section.h"
#include "framework/base/guid.h"
#include "framework/base/login_exchange.h"
#include "framework/base/reference.h"
#include "framework/comm/client_connection.h"
#include "platform/dbi/server/connect_thread.h"
#include "platform/dbi/server/password_secrets.h"
#include "platform/dbi/server/plx_server.h"
#include "platform/dbi/server/ras.h"

// The server object of a platform server on the network: its connect
// parameters, the connect thread that dials when asked, opens the client
// connection and logs in, the explicit login of a connection made without
// user, and the logged-in connection's state.

class TPlxRemoteServer;

inline constexpr char kPlxDbiRegistryPath[] = "SOFTWARE\\Quandrel\\Plx\\DBI";

// The encryption algorithm of a connect: the given one, or for 0 the value
// "TcpCryptAlgorithm" of HKLM kPlxDbiRegistryPath; outside 1 to 3 it is 2.
int32_t ResolveConnectAlgorithm(int32_t given);

class TRemoteConnectThread : public TCustomConnectThread, public Zantor::RasConnectionProgress {
 public:
  static constexpr int32_t kDialDisconnected = 8193;

  explicit TRemoteConnectThread(TPlxRemoteServer& server);

  void Execute() override;
  // Aborts and hangs up the dial-up link and ends the connection being made,
  // so that a dial or a login wait in progress ends at once.
  void Abort() override;

  void OnConnectionState(bool from_queue, int32_t state) override;
  void OnRedialCountdown(int32_t seconds) override;

  // The dial-up record of the latest run: last state, redial countdown in
  // seconds, error code of a failed dial.
  int32_t DialState() const { return dial_state_.load(); }
  int32_t RedialCountdown() const { return countdown_.load(); }
  uint32_t DialError() const { return dial_error_.load(); }

 private:
  void Connect(TPlxRemoteServer& server);
  // Ends `connection` and the dial-up link after a stop request.
  void CloseAfterStop(TPlxRemoteServer& server, Zantor::Client::ClientConnection& connection);
  void SetOpening(const Zantor::ReferencePointer<Zantor::Client::ClientConnection>& connection);

  TPlxRemoteServer& server_;
  Zantor::CriticalSection opening_lock_{1000};
  Zantor::ReferencePointer<Zantor::Client::ClientConnection> opening_;
  std::atomic<int32_t> dial_state_{kDialDisconnected};
  std::atomic<int32_t> countdown_{0};
  std::atomic<uint32_t> dial_error_{0};
};

class TPlxRemoteServer : public TPlxServer {
 public:
  static constexpr int32_t kDefaultLoginTimeoutMs = 15000;
  static constexpr int32_t kNoKeepAlive = -1;
  // Login results of Login without a pending connection.
  static constexpr int32_t kLoginAlreadyLoggedIn = 51;
  static constexpr size_t kLoginPasswordLimit = 4096;

  explicit TPlxRemoteServer(const std::u16string& alias);
  ~TPlxRemoteServer() override;

  // TDBIServerInterface; the data objects and records are not served yet.
  Zantor::ReferencePointer<TPlxDataSet> CreateDataSet() override;
  Zantor::ReferencePointer<TPlxDataPacket> CreateDataPacket() override;
  Zantor::ReferencePointer<CPlxClientSetup> CreateClientSetup(const char* name) override;
  void GetServerInfo(TPlxServerInfo* record) override;
  void GetDateTimeInfo(TPlxDateTimeInfo* record) override;
  // The user id of the login; true when it is not all zero.
  bool GetMainUserID(Zantor::Guid& out) override;
  // Requires Connected: the peer of the logged-in connection is this machine.
  bool IsLocalConnection() override;
  bool IsLocalServer() override { return false; }

  void RaiseNotConnected() override;
  bool SupportsInternalSwitch() override;
  int32_t GetServerCommandVersion() override;
  void SetOptions(int32_t) override {}
  void LimitBandwidth(int32_t) override {}
  // Texts copied (null as empty), entropy copied or read as a text, the dial
  // records handed to the dial-up link. Nothing is sent.
  void SetConnectParams(const TPlxServerConnectParams* parameters, int32_t algorithm,
                        uintptr_t calling_module) override;
  int32_t Login(const TPlxServerLoginParams* parameters) override;
  std::u16string GetLoginRandomString() override;
  TPlxServer* GetRemoteServer(int32_t minimum_command_version) override {
    return RemoteServerOfVersion(minimum_command_version);
  }
  // State 2 of the logged-in connection; reason its state, or -1 without one.
  bool Connected(int32_t* reason) override;
  // Stops the connect thread (time-out), resets, aborts and hangs up the link.
  void Disconnect(int32_t timeout_ms) override;

  // Makes the connection the logged-in one; 0.
  int32_t AcceptLogin(const Zantor::ReferencePointer<Zantor::Client::ClientConnection>& connection,
                      const Zantor::Guid& user_id, int32_t command_version, bool async, bool internal_switch);
  // The connect result of a login result code (0 accepts the connection).
  int32_t ApplyLoginResult(const Zantor::ReferencePointer<Zantor::Client::ClientConnection>& connection,
                           const Zantor::LoginResult& result);
  // Clears the login state, drops the pending connection and closes the logged-in one.
  void ResetConnection();

  bool AsyncRequests();
  std::u16string Host();
  // The calling module of the latest SetConnectParams.
  uintptr_t CallingModule();
  Zantor::RasConnection& DialLink() { return link_; }
  TRemoteConnectThread& RemoteConnectThread() { return *thread_; }

 private:
  friend class TRemoteConnectThread;

  struct User {
    std::u16string name;
    WipedBytes password;  // encoded form
    WipedBytes key;       // entropy
  };
  // What a connect uses, copied by the thread at its start.
  struct Parameters {
    std::u16string host;
    std::u16string tp;
    int32_t timeout_ms = 0;
    int32_t bandwidth = 0;
    User first;
    User second;
    int32_t algorithm = 2;
    bool dial = false;
    uintptr_t calling_module = 0;
  };

  Parameters CopyParameters();
  // Keeps a connection made without login.
  void SetPending(const Zantor::ReferencePointer<Zantor::Client::ClientConnection>& connection,
                  const std::u16string& random);

  Zantor::CriticalSection lock_{1000};
  Parameters parameters_;
  Zantor::RasConnection link_;
  Zantor::ReferencePointer<Zantor::Client::ClientConnection> pending_;
  std::u16string random_;
  Zantor::Guid user_id_{};
  int32_t command_version_ = 0;
  bool async_ = false;
  bool internal_switch_ = false;
  Zantor::ReferencePointer<TRemoteConnectThread> thread_;
};
