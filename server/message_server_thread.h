// CMessageServerThread: the back channel of one client. The client opens it
// after its login on the command connection and presents the session id and
// session key; the thread then takes over the client's queue from the
// session's information block, registers it with the client queue list and
// forwards every queued message as a telegram, pinging the client when
// nothing was sent for the agreed interval.
//
//   client  0xFF0004   string session key; int32 session id
//   server  0          (accepted)  or  0xFFFFFFFF, int32 0, int32 0,
//                      string "BACKCHANNEL LOGIN FAILED"
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "base/socket.h"
#include "base/socket_list_thread.h"
#include "messages/message_queue.h"

namespace TaviAPI_Namespace {
class CTaviMessage;
}

class CInternetServer;
class CCMD_Base_Params;
class CCMD_TaviMessage_Params;
class CSocketThreadInfoBlock;
class TaviServerGlobalVarsRef;

// While the thread waits for messages, the dispatcher may send a few queued
// ones itself (CDirectConsumer): the thread's lock keeps the two apart, and the
// thread takes from its queue only while it holds that lock, so the order of
// the telegrams stays the queue's.
class CMessageServerThread : public CSocketListThread, private CBlockMessageQueue::CDirectConsumer {
 public:
  virtual const char* GetClassName() const = 0;
  const char* GetTypeName() const override { return GetClassName(); }

  // Back-channel threads alive in the process.
  static int32_t LiveCount();

 protected:
  CMessageServerThread(const TAcceptedSocket& socket, TaviServerGlobalVarsRef& globals, int32_t port_kind);
  ~CMessageServerThread() override;

  void Launch();
  void Execute() override;
  int EndThread(int result) override;
  void OnTerminate() override;

  // One queued message as a telegram of this port; true when the kind is one
  // the port handles.
  virtual bool SendPortMessage(CInternetServer& connection, TaviAPI_Namespace::CTaviMessage& message,
                               int64_t entry_value) = 0;
  // The server's internal commands; true when handled.
  virtual bool SendNotification(CInternetServer& connection, TaviAPI_Namespace::CTaviMessage& message);
  virtual void MessageConnectionLost();
  virtual void BeforeBackChannelLogin() {}
  virtual void AfterBackChannelLogin() {}
  virtual void AfterBackChannel() {}

  // Telegrams go out in batches: Emit appends one to the outgoing bytes, which
  // leave when the taken messages are done, past kOutgoingLimit, or before a
  // telegram that waits for the client's answer.
  void Emit(CInternetServer& connection, CCMD_Base_Params& telegram);
  // Emit for an action or activity telegram (recipient: the override, 0 for
  // none): made once per message and shared with the other back channels.
  void EmitShared(CInternetServer& connection, CCMD_TaviMessage_Params& telegram,
                  TaviAPI_Namespace::CTaviMessage& message, int64_t recipient);
  void FlushOutgoing(CInternetServer& connection);

  // The action, activity, state answer and database answer telegrams.
  bool SendMessageTelegram(CInternetServer& connection, TaviAPI_Namespace::CTaviMessage& message,
                           int64_t entry_value, bool with_actions);

  TaviServerGlobalVarsRef& m_globals;

 private:
  // Reads and checks the back channel's login; a refused one is answered.
  bool BackChannelLogin(CInternetServer& connection);
  // The answer to an accepted login once the channel is linked (or the refusal
  // when it could not be); true when the channel may go on.
  bool ConfirmBackChannelLogin(CInternetServer& connection, bool linked);
  // Runs step; a connection or processing error is logged, the connection
  // closed, and the result is false.
  bool Guarded(CInternetServer& connection, const std::function<bool()>& step);
  bool LinkToSession();
  void SendLoop(CInternetServer& connection);
  bool TryReserve() override;
  bool Serve(CBlockMessageQueue& queue) override;
  // The outgoing bytes as far as the socket takes them without blocking;
  // true when none are left.
  bool TrySendOutgoing();
  // A serve sent something within the queue's wait time-out: no ping is due.
  bool ServedLately() const;
  // One taken message: notification or port telegram.
  void SendQueued(CInternetServer& connection, BlockMessageEntry& entry);
  void Unlink();
  // Registers the back channel's queue and logs its session in under the user.
  void RegisterQueue();
  void CountEnd();

  TAcceptedSocket m_socket;
  int32_t m_portKind;
  CSocketThreadInfoBlock* m_infoBlock = nullptr;
  CBlockMessageQueue* m_queue = nullptr;
  // The session id of the registered queue and the user logged in under it.
  uint32_t m_replySession = 0;
  int64_t m_replyUser = 0;
  int32_t m_sessionId = 0;
  // Set while the send loop runs (under m_lock).
  CInternetServer* m_connection = nullptr;
  // Messages taken by a serve; used under m_lock only.
  CRingQueue<BlockMessageEntry> m_served;
  // Steady clock, ms, of the last serve that sent.
  std::atomic<int64_t> m_lastServed{0};
  static constexpr size_t kOutgoingLimit = 256 * 1024;
  std::vector<uint8_t> m_outgoing;
};

class CUserPortMessageServerThread final : public CMessageServerThread {
 public:
  CUserPortMessageServerThread(const TAcceptedSocket& socket, TaviServerGlobalVarsRef& globals);
  const char* GetClassName() const override { return "CUserPortMessageServerThread"; }

 protected:
  bool SendPortMessage(CInternetServer& connection, TaviAPI_Namespace::CTaviMessage& message,
                       int64_t entry_value) override;
  void AfterBackChannelLogin() override;
};

class CDevicePortMessageServerThread final : public CMessageServerThread {
 public:
  CDevicePortMessageServerThread(const TAcceptedSocket& socket, TaviServerGlobalVarsRef& globals);
  const char* GetClassName() const override { return "CDevicePortMessageServerThread"; }

 protected:
  bool SendPortMessage(CInternetServer& connection, TaviAPI_Namespace::CTaviMessage& message,
                       int64_t entry_value) override;
  void AfterBackChannelLogin() override;
};

class CSetupPortMessageServerThread final : public CMessageServerThread {
 public:
  CSetupPortMessageServerThread(const TAcceptedSocket& socket, TaviServerGlobalVarsRef& globals);
  const char* GetClassName() const override { return "CSetupPortMessageServerThread"; }

 protected:
  bool SendPortMessage(CInternetServer& connection, TaviAPI_Namespace::CTaviMessage& message,
                       int64_t entry_value) override;
  void AfterBackChannelLogin() override;
};
