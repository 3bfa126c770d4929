// CServerThread: the session thread of one client connection on the user,
// setup or device port. It runs the login, registers the client, reads the
// client's command telegrams until the client goes away and hands every
// message to the server directory; at the end it unregisters the client and
// reports the logout. The port classes (port_server_threads.h) supply the
// command set of their port.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "base/command_telegrams.h"
#include "base/socket.h"
#include "base/socket_list_thread.h"
#include "server/client_list.h"
#include "server/internet_server.h"

namespace TaviAPI_Namespace {
class CTaviMessage;
}

class CSocketThreadInfoBlock;
class TaviServerGlobalVarsRef;

// Commands of the command loop.
constexpr uint32_t CMD_ASYNC_EXECUTE = 0x00FF0015;
constexpr uint32_t CMD_ASYNC_ANSWER = 0x00FF0016;
constexpr uint32_t CMD_ASYNC_CANCEL = 0x00FF0017;
constexpr uint32_t REQUEST_FLAG = 0x01000000;

// Login kind codes (first parameter of the login actions) by port kind.
int32_t LoginKindCode(int32_t port_kind);
// "UserPort", "SetupPort", "DevicePort"; null for another kind.
const char* PortKindName(int32_t port_kind);
// The reason of the UserLoginFailed action for a login result; a client that
// the port refused at admission has its own reason.
int32_t SessionLoginFailureReason(int32_t login_result);

class CServerThread : public CSocketListThread, public IServerThreadCheckCountClientsCallback {
 public:
  virtual const char* GetClassName() const = 0;
  const char* GetTypeName() const override { return GetClassName(); }

  // The session's block with one reference for the caller, or null.
  CSocketThreadInfoBlock* AcquireInfoBlock();
  // A back channel may link once, and only from the command connection's
  // address; true for the first claim that fits.
  bool ClaimBackChannel(const char* peer_address);
  const std::string& GetClientAddress() const { return m_clientAddress; }
  int32_t GetPortKind() override { return m_portKind; }
  int32_t GetClientValue() const { return m_clientValue.load(); }
  int64_t GetUserId() const { return m_userId.load(); }

  // IServerThreadCheckCountClientsCallback
  bool CheckCountClients(int32_t client_value, CInternetServer& connection) override;
  void SetClientInfo(int32_t client_value) override { m_clientValue.store(client_value); }
  TaviServerGlobalVarsRef* GetServerDirectory() override { return &m_globals; }
  void SetInfoBlock(CSocketThreadInfoBlock* block) override;

  // Session threads alive in the process.
  static int32_t LiveCount();

 protected:
  CServerThread(const TAcceptedSocket& socket, int32_t port_kind, TaviServerGlobalVarsRef& globals);
  ~CServerThread() override;

  // Starts the thread; a thread that cannot start closes the socket and goes.
  void Launch();

  void Execute() override;
  int EndThread(int result) override;

  virtual bool ExecuteAsyncCommand(CInternetServer& connection, uint32_t command, int64_t async_id, bool flag);
  virtual bool AnswerAsyncCommand(CInternetServer& connection, int64_t async_id, bool flag);
  virtual bool CancelAsyncCommand(CInternetServer& connection, int64_t async_id, bool flag);
  virtual int32_t GetRequiredRight() const = 0;
  virtual void BeforeMainLoop() {}
  virtual void AfterClientRemoved() {}
  virtual void AfterMainLoop() {}
  // Handles one command telegram (its fields in the connection's receive
  // buffer); true when handled.
  virtual bool ProcessCommand(CInternetServer& connection, uint32_t command, bool request) = 0;
  virtual void ConnectionLost();
  // The port's veto: false to refuse (after setting the refusal code and text).
  virtual bool CheckPortAdmission() { return true; }

  // Sender correction of a message read from the client (Algorithms of the
  // command set): the sender becomes the session user's id unless the user
  // answers for it; the origin becomes the session's block.
  void CorrectSender(TaviAPI_Namespace::CTaviMessage& message);
  // Reads the message of a message telegram and corrects its sender; null when
  // the telegram is malformed or carries another kind of message.
  TaviAPI_Namespace::CTaviMessage* ReadTelegramMessage(CInternetServer& connection, CCMD_TaviMessage_Params& command);
  // Reads the telegram, corrects the sender and hands the message to the
  // directory's normal dispatch. with_origin: a query also records the block
  // as the place to answer to. False for a malformed telegram.
  bool DispatchTelegram(CInternetServer& connection, CCMD_TaviMessage_Params& command, bool with_origin);
  // The same for a telegram that names the recipient user.
  bool DispatchNamedTelegram(CInternetServer& connection, CCMD_TaviMessage_Params& command, const CBasicString& name);
  // One of the six message telegrams a client sends (action, activity, state
  // query, named action and activity, database query): 1 handled, 0 malformed,
  // -1 another command.
  int32_t ProcessMessageTelegram(CInternetServer& connection, uint32_t command);

  void SetRefusal(int32_t code, const char* text);

  TaviServerGlobalVarsRef& m_globals;
  CSocketThreadInfoBlock* m_infoBlock = nullptr;  // guarded by m_lock

 private:
  void RunSession(CInternetServer& connection, bool& logged_in, bool& registered);
  void CommandLoop(CInternetServer& connection);
  bool ProcessAsyncCommand(CInternetServer& connection);
  void SetPingInterval(CInternetServer& connection);
  void SendSessionGuid(CInternetServer& connection);
  void RegisterClient();
  void UnregisterClient();
  void ReleaseInfoBlock();
  void DispatchLoginAction(int32_t type);
  void CountEnd();

  TAcceptedSocket m_socket;
  int32_t m_portKind;
  std::atomic<int32_t> m_clientValue{0};
  std::atomic<int64_t> m_userId{-1};
  int32_t m_refusalCode = 0;
  std::string m_refusalText;
  std::string m_clientAddress = "0.0.0.0";
  CClientRecordHold m_clientEntry;
  std::atomic<bool> m_backChannelClaimed{false};
  bool m_loginFailed = false;
  int32_t m_loginResult = LOGIN_FAILED;
};

// Live session threads per port kind (the setup port's veto counts them).
int32_t LiveSessionThreads(int32_t port_kind);
// Logged-in sessions per port kind.
int32_t LoggedInSessions(int32_t port_kind);
