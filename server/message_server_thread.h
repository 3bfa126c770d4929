// CMessageServerThread: the back channel of one client. The client opens it
// after its login on the command connection and presents the session id and
// session key. A thread of its own reads and checks that login, takes over the
// client's queue from the session's information block and registers it with
// the client queue list; then it hands the channel to a thread of the sender
// pool and ends. There the channel forwards every queued message as a
// telegram, without ever blocking that thread, and pings the client when
// nothing was sent for the agreed interval.
//
//   client  0xFF0004   string session key; int32 session id
//   server  0          (accepted)  or  0xFFFFFFFF, int32 0, int32 0,
//                      string "BACKCHANNEL LOGIN FAILED"
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "base/frame_reader.h"
#include "base/ring_queue.h"
#include "base/socket.h"
#include "base/socket_list_thread.h"
#include "messages/message_queue.h"
#include "messages/outgoing_frames.h"
#include "server/sender_pool.h"

namespace TaviAPI_Namespace {
class CTaviMessage;
}

class CInternetServer;
class CCMD_Base_Params;
class CCMD_TaviMessage_Params;
class CSocketThreadInfoBlock;
class TaviServerGlobalVarsRef;

// The channel's work on its sender thread (the send loop): everything queued is
// taken at once and written by gathered sends of at most kOutgoingLimit bytes
// at a time (a telegram made once for all channels is referenced there, not
// copied), as far as the socket takes it; the rest waits for the socket to take
// more, and meanwhile nothing more is taken from the queue, which so keeps its
// overflow rule. After a ping or a disconnect nothing is sent until the
// client's answer has come or 10 s have passed.
//
// While the channel is idle (nothing taken, nothing outgoing, no answer
// awaited), a producer that woke it may serve it on its own thread instead
// (CDirectConsumer): a few messages, written without blocking; whatever is
// left goes on on the sender thread. The channel's state is used by one thread
// at a time (m_serveLock), so the client gets its telegrams in queue order.
class CMessageServerThread : public CSocketListThread,
                             private CSenderTask,
                             private CBlockMessageQueue::CConsumerWake,
                             private CBlockMessageQueue::CDirectConsumer {
 public:
  virtual const char* GetClassName() const = 0;
  const char* GetTypeName() const override { return GetClassName(); }

  // Back channels alive in the process.
  static int32_t LiveCount();

 protected:
  CMessageServerThread(const TAcceptedSocket& socket, TaviServerGlobalVarsRef& globals, int32_t port_kind,
                       CSenderPool& senders);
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

  // Emit appends one telegram to the outgoing bytes.
  void Emit(CInternetServer& connection, CCMD_Base_Params& telegram);
  // Emit for an action or activity telegram whose shared frame was not made
  // yet (recipient: the override, 0 for none): made once per message and
  // shared with the other back channels.
  void EmitShared(CInternetServer& connection, CCMD_TaviMessage_Params& telegram,
                  TaviAPI_Namespace::CTaviMessage& message, int64_t recipient);

  // The action, activity, state answer and database answer telegrams.
  bool SendMessageTelegram(CInternetServer& connection, TaviAPI_Namespace::CTaviMessage& message,
                           int64_t entry_value, bool with_actions);

  TaviServerGlobalVarsRef& m_globals;

 private:
  // What the channel waits for on its sender thread.
  enum class EPhase {
    kSending,             // the queue, and the socket while bytes wait
    kPingAnswer,          // the answer to the ping
    kDisconnectAnswer,    // the answer to the disconnect
  };

  // Reads and checks the back channel's login; a refused one is answered.
  bool BackChannelLogin(CInternetServer& connection);
  // The answer to an accepted login once the channel is linked (or the refusal
  // when it could not be); true when the channel may go on.
  bool ConfirmBackChannelLogin(CInternetServer& connection, bool linked);
  // Runs step; a connection or processing error is logged, the connection
  // closed, and the result is false.
  bool Guarded(CInternetServer& connection, const std::function<bool()>& step);
  bool LinkToSession();
  // Registers the back channel's queue and logs its session in under the user.
  void RegisterQueue();
  void Unlink();
  // The end of the channel on whichever thread: queue unregistered, session
  // unlinked (Unlink), connection closed (Close).
  void Finish();
  void Close();
  void CountEnd();

  // CSenderTask, on the sender thread.
  void OnWake() override;
  void OnSocket(uint32_t events) override;
  void OnDeadline() override;
  void OnPoolStop() override;
  void TaskAddRef() override { AddRef(); }
  void TaskRelease() override { Release(); }
  // CConsumerWake: the queue has messages for a channel that took everything.
  void WakeConsumer() override { Wake(); }
  // CDirectConsumer, on the producer's thread.
  bool TryReserve() override;
  bool Serve(CBlockMessageQueue& queue) override;
  bool ThreadAsleep() const override { return CSenderTask::ThreadAsleep(); }

  // The send loop's steps, each as far as it can go without blocking. Run:
  // as far as the channel can go now; Guard: the failures of a step (a
  // connection failure ends the channel). Serve and AwaitAnswer: true when
  // the phase changed and the next one may go on.
  void Run();
  template <class Step>
  void Guard(Step step);
  bool Serve();
  bool AwaitAnswer();
  // Stops watching the socket, or forgets it when the connection closed it.
  void Unwatch();
  // Writes what is outgoing as far as the socket takes it; true when all went.
  bool WriteOutgoing();
  // Encodes taken messages until the outgoing bytes reach their limit, a
  // request was made or a disconnect must wait for the bytes before it.
  void EncodeTaken();
  static bool IsDisconnect(TaviAPI_Namespace::CTaviMessage& message);
  // One taken message: notification or port telegram.
  void SendQueued(BlockMessageEntry& entry);
  // Pings when nothing was sent for the interval (or the interval changed);
  // true when it did, else the deadline is set for it.
  bool PingWhenDue();
  // Makes the request (ping or disconnect) whose answer the phase awaits.
  void Ask(uint32_t command, EPhase phase);
  // The awaited answer is in the receive buffer (empty after a time-out).
  void Answered(bool timed_out);
  // The disconnect's exchange is over with its result (0: acknowledged).
  void Disconnected(int32_t result);
  // The connection failed: logged, the channel ends.
  void ConnectionLost();
  void End();

  TAcceptedSocket m_socket;
  int32_t m_portKind;
  CSenderPool& m_senders;
  CSocketThreadInfoBlock* m_infoBlock = nullptr;
  CBlockMessageQueue* m_queue = nullptr;
  // The session id of the registered queue and the user logged in under it.
  uint32_t m_replySession = 0;
  int64_t m_replyUser = 0;
  int32_t m_sessionId = 0;
  std::unique_ptr<CInternetServer> m_connection;
  // Asked to stop (the thread's own stop flag is also set when the login
  // thread ends).
  std::atomic<bool> m_stopAsked{false};
  // The channel went to the sender pool (its end counts there).
  bool m_handedOver = false;
  // Held by whichever thread runs the send loop: the sender thread in its
  // calls, a producer in Serve. What follows is used only under it.
  std::mutex m_serveLock;
  bool m_started = false;
  bool m_ended = false;
  EPhase m_phase = EPhase::kSending;
  CRingQueue<BlockMessageEntry> m_taken;
  static constexpr size_t kOutgoingLimit = 256 * 1024;
  // How many entries ahead the message is fetched into the cache.
  static constexpr size_t kPrefetchAhead = 3;
  TaviAPI_Namespace::COutgoingFrames m_outgoing;
  // The slot of the entry being sent when it holds message, else null
  // (m_outgoing then adds a reference where it keeps one).
  TaviAPI_Namespace::CTaviMessage** TakeHolder(TaviAPI_Namespace::CTaviMessage& message);
  // The entry being sent: its message's reference may pass to m_outgoing.
  BlockMessageEntry* m_sending = nullptr;
  CFrameReader m_answers;
  // Steady ms of the last send, and when the awaited answer is late.
  int64_t m_lastSent = 0;
  int64_t m_answerDue = -1;
  // The interval changed while the channel was idle: a ping goes at once
  // unless something is sent first.
  bool m_pingAtOnce = false;
};

class CUserPortMessageServerThread final : public CMessageServerThread {
 public:
  CUserPortMessageServerThread(const TAcceptedSocket& socket, TaviServerGlobalVarsRef& globals,
                                        CSenderPool& senders);
  const char* GetClassName() const override { return "CUserPortMessageServerThread"; }

 protected:
  bool SendPortMessage(CInternetServer& connection, TaviAPI_Namespace::CTaviMessage& message,
                       int64_t entry_value) override;
  void AfterBackChannelLogin() override;
};

class CDevicePortMessageServerThread final : public CMessageServerThread {
 public:
  CDevicePortMessageServerThread(const TAcceptedSocket& socket, TaviServerGlobalVarsRef& globals,
                                        CSenderPool& senders);
  const char* GetClassName() const override { return "CDevicePortMessageServerThread"; }

 protected:
  bool SendPortMessage(CInternetServer& connection, TaviAPI_Namespace::CTaviMessage& message,
                       int64_t entry_value) override;
  void AfterBackChannelLogin() override;
};

class CSetupPortMessageServerThread final : public CMessageServerThread {
 public:
  CSetupPortMessageServerThread(const TAcceptedSocket& socket, TaviServerGlobalVarsRef& globals,
                                        CSenderPool& senders);
  const char* GetClassName() const override { return "CSetupPortMessageServerThread"; }

 protected:
  bool SendPortMessage(CInternetServer& connection, TaviAPI_Namespace::CTaviMessage& message,
                       int64_t entry_value) override;
  void AfterBackChannelLogin() override;
};
