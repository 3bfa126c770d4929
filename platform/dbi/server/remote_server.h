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
  // How long Disconnect without a limit waits for queued packets to be written.
  static constexpr int32_t kUnlimitedSendWaitMs = 5000;

  explicit TPlxRemoteServer(const std::u16string& alias);
  ~TPlxRemoteServer() override;

  // TDBIServerInterface. The data set and the packet are remote ones on this
  // server; there are no setup objects yet.
  Zantor::ReferencePointer<TPlxDataSet> CreateDataSet() override;
  Zantor::ReferencePointer<TPlxDataPacket> CreateDataPacket() override;
  Zantor::ReferencePointer<CPlxClientSetup> CreateClientSetup(const char* name) override;
  // Commands 103 and 1; a record size of 4 or less does nothing.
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

  // The commands of group 1 (remote_commands.h). Parameter errors are raised
  // before anything is sent; item callbacks get a null item before the
  // request and then each item, on the calling thread.
  void Ping(int32_t size) override;
  void CheckDirectoryAccess(TPlxDirectoryAccess* record) override;
  void DbeFileOperation(TPlxFileOperationResult* result, TPlxStatisticsCallback* callback, int32_t operation,
                        const Zantor::Guid* identifier, const std::u16string& text, int64_t value, int32_t p1,
                        int32_t p2) override;
  void GetRingBufferStatistics(int32_t* out1, int32_t* out2, int32_t* out3, int64_t* out4,
                               TPlxStatisticsCallback* callback, int32_t p1, int32_t p2, int64_t p3) override;
  // Command 6 from version 304 on; before, command 106 with the list as a
  // mask and the items widened.
  void GetRingBufferStatisticsEx(int32_t* out1, int32_t* out2, int32_t* out3, int64_t* out4,
                                 TPlxStatisticsCallback* callback, int32_t p1, int32_t count, const int32_t* list,
                                 int32_t p2) override;
  void GetMediaChannelStatistics(TPlxStatisticsCallback* callback, int64_t* out, int32_t count,
                                 const int64_t* list) override;
  void DbeSetArchiveLevel(int32_t count, const TDbeSetArchiveLevelDesc* items) override;
  // The answer's bytes, registered in TDBIBufferList; null for none.
  const void* GetLocalMachineInfo(int32_t kind, int32_t* size) override;
  // At most kLocalMachineDataLimit bytes go.
  void SendLocalMachineData(int32_t kind, int32_t size, const void* data, int32_t* out) override;
  // Version 304 and above; batches of at most 128 items (remote_vca.cpp).
  void StoreVCAData(TPlxVCAData* items, int32_t count, uint8_t want_results, uint8_t text_encoding) override;
  // Sends the blocks of the local file that the server lacks (remote_file_transfer.cpp).
  void TransferFile(const std::u16string& local_path, const Zantor::Guid& identifier,
                    const std::u16string& name) override;
  void FileGroupOperation(const Zantor::Guid& identifier, int32_t value) override;
  // Command 7: the server's records for the value and the identifier (null:
  // zero bytes).
  void QueryRecords(TPlxStatisticsCallback* callback, int32_t value, const Zantor::Guid* identifier);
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
  // Stops the connect thread (time-out), writes out what is queued on the
  // logged-in connection (time-out, kUnlimitedSendWaitMs for -1), resets,
  // aborts and hangs up the link.
  void Disconnect(int32_t timeout_ms) override;

  // Makes the connection the logged-in one; 0.
  int32_t AcceptLogin(const Zantor::ReferencePointer<Zantor::Client::ClientConnection>& connection,
                      const Zantor::Guid& user_id, int32_t command_version, bool async, bool internal_switch);
  // The connect result of a login result code (0 accepts the connection).
  int32_t ApplyLoginResult(const Zantor::ReferencePointer<Zantor::Client::ClientConnection>& connection,
                           const Zantor::LoginResult& result);
  // Clears the login state, drops the pending connection and closes the
  // logged-in one, each after what it queued is written (up to `send_wait_ms`).
  void ResetConnection(int32_t send_wait_ms = Zantor::Client::ClientConnection::kSendTimeoutMs);
  // Makes a connection the peer opened towards a listener the logged-in one;
  // id, value and byte are the peer's identity. 0, or 307 (nothing changed)
  // while another server object holds the one place kept for byte 3; this
  // object holds it until it is destroyed.
  int32_t AttachConnection(const Zantor::ReferencePointer<Zantor::Client::ClientConnection>& connection,
                           const Zantor::Guid& id, uint32_t value, uint8_t byte, bool async, bool internal_switch);
  uint32_t PeerValue();
  uint8_t PeerByte();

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
  uint32_t peer_value_ = 0;
  uint8_t peer_byte_ = 0;
  Zantor::ReferencePointer<TRemoteConnectThread> thread_;
};
