#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "framework/base/buffer.h"
#include "framework/base/critical_section.h"
#include "framework/base/reference.h"
#include "framework/comm/tcp_listener.h"
#include "framework/comm/tcp_socket.h"
#include "framework/comm/thread.h"
#include "textserver/action_server_settings.h"

// One client of the text action port: cuts the received bytes into lines at
// the configured terminator, answers commands and hands action lines to the
// server; sends the client the distributed actions and broadcast texts.

namespace travo {

class ActionServerTCPHandlerList;

class ActionServerTCPHandlerBase : public Zantor::Thread {
 public:
  explicit ActionServerTCPHandlerBase(const std::string& name) : Zantor::Thread(name) {}
  virtual void SendAction(const std::string& action) = 0;
  virtual void SendText(const std::string& text, const std::string& line_end) = 0;
};

// Reply codes.
inline constexpr int32_t kReplyAccepted = 4;
inline constexpr int32_t kReplyRefused = 3;
inline constexpr int32_t kReplyFiltered = 5;

// A client that sends more bytes than this without a terminator is disconnected.
inline constexpr size_t kMaxPendingBytes = 65536;

// Where the handler hands action lines (the server object's callback).
struct ActionSink {
  void* user = nullptr;
  ActionCallback callback = nullptr;
};
ActionSink CurrentActionSink();

// The number of running handler threads.
int32_t ClientCount();

// The three expressions compiled from a copy of the settings (texts rewritten
// as a failed compile leaves them).
void CompileExpressions(ActionServerSettings& settings);

// The bytes of a reply in the given mode (text or binary with its byte order).
std::string FormatReply(const ActionServerSettings& settings, int32_t code, const std::string& message,
                        const std::string& line_end);

// Cuts the first line off `pending` when the terminator has arrived: the line
// ends at the first occurrence of the matched terminator. Nothing when none matched.
// `match_at`, when given, gets where the matched terminator starts.
std::optional<std::string> CutLine(const boost::regex& terminator, std::string_view pending, size_t* consumed,
                                   size_t* match_at = nullptr);

// True when the terminator text matches at a place by what follows that place
// alone: no anchors, groups, back references or word edges.
bool LooksOnlyForward(const std::string& terminator);

// CutLine over the bytes a connection has pending, one line after the other,
// in time that grows with the bytes and not with bytes times lines. The
// expression's greedy first group matches the last terminator of the bytes;
// for a terminator that looks only forward, that match stays where it is while
// lines before it are cut, so they are cut at its text without matching again.
class LineCutter {
 public:
  explicit LineCutter(const std::string& terminator) : forward_only_(LooksOnlyForward(terminator)) {}

  // What CutLine gives for `pending`, which is what the previous call left
  // unless Forget was called since.
  std::optional<std::string> Cut(const boost::regex& expression, std::string_view pending, size_t* consumed);
  // Bytes were added to those pending.
  void Forget() { known_ = false; }

 private:
  bool forward_only_;
  bool known_ = false;   // the fields below are those of the pending bytes
  bool ahead_ = false;   // the expression matches them
  size_t match_at_ = 0;  // where its terminator starts in them
  std::string found_;    // its text
};

class ActionServerTCPHandler : public ActionServerTCPHandlerBase {
 public:
  ActionServerTCPHandler(const ActionServerSettings& settings, ActionServerTCPHandlerList* handlers,
                         Zantor::TCPReceivedConnectionRequest& connection);
  ~ActionServerTCPHandler() override;

  void ThreadMain() override;
  void SendAction(const std::string& action) override;
  void SendText(const std::string& text, const std::string& line_end) override;

 private:
  enum class Progress { kDone, kMore, kEnd };

  void ReceiveLoop();
  // A broadcast text is left in `broadcast`, to be sent once the lock is released.
  Progress ProcessReceived(bool reading, std::optional<std::string>* broadcast);
  // False when the connection is to end (exit, quit).
  bool HandleLine(const std::string& line, std::optional<std::string>* broadcast);
  // Nothing when the word names no command; else HandleLine's result.
  std::optional<bool> HandleCommand(const std::string& word);
  void SendReply(int32_t code, const std::string& message);
  void TrySendString(const std::string& bytes);

  Zantor::ReferencePointer<ActionServerTCPHandlerList> handlers_;
  Zantor::Buffer::PtrType receive_buffer_;
  size_t receive_start_ = 0;  // the bytes before it are cut off already
  Zantor::TCPAsyncSocket socket_;
  ActionServerSettings settings_;
  LineCutter cutter_{std::string()};
  Zantor::CriticalSection lock_{1000};
};

}  // namespace travo
