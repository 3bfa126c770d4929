#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "framework/base/buffer.h"
#include "framework/comm/thread.h"
#include "framework/http/win_http_client.h"

// One HTTP request kept open on a thread of its own; what happens on it, above
// all the body bytes as they come, goes to the subclass's OnEvent.
//
// Events: 0 started; 1 401 that credentials did not cure (raw headers);
// 2 attempt failed (null, or the raw headers); 3 request sent; 5 200 (raw
// headers), body events follow; 6 a body chunk; 7 body loop ended; 8 the
// thread ends; 9 404 (raw headers).

namespace Zantor {

class WinHttpStreamingClient : public Thread {
 public:
  enum Event : int32_t {
    kEventStarted = 0,
    kEventUnauthorized = 1,
    kEventFailed = 2,
    kEventSent = 3,
    kEventOk = 5,
    kEventData = 6,
    kEventBodyEnded = 7,
    kEventEnding = 8,
    kEventNotFound = 9,
  };
  static constexpr uint32_t kReconnectMs = 30000;
  static constexpr uint32_t kStartWaitMs = 1000;

  explicit WinHttpStreamingClient(const std::string& name);
  ~WinHttpStreamingClient() override;

  // Stores the request, creates a new HTTP client connected to the host and
  // starts the thread. While the thread still runs after 1000 ms: false.
  bool Start(const std::string& host, const std::string& object_path, const std::string& user,
             const std::vector<uint8_t>& password, bool https, int32_t port, int32_t verb,
             const std::vector<uint8_t>& body);
  std::string GetSessionCookie() const { return session_cookie; }

  // Delimited reads in the body loop (Start sets raw mode and clears the delimiter).
  void SetDelimiter(const std::vector<uint8_t>& delimiter);
  void SetRawMode(bool raw);
  // Ends the body loop after the current read.
  void SetStopReading(bool stop) { stop_reading_.store(stop); }
  // The time between attempts while reconnect is on.
  void SetReconnectInterval(uint32_t milliseconds) { reconnect_ms_ = milliseconds; }

  // Options, set before Start.
  int32_t resolve_timeout = 0;
  int32_t connect_timeout = 60000;
  int32_t send_timeout = 30000;
  int32_t receive_timeout = 30000;
  bool reconnect = true;
  std::string session_cookie;
  std::string accept;
  std::string content_type;
  bool keep_alive = true;
  bool http11 = true;
  bool accept_any_certificate = true;
  bool follow_redirects = false;
  bool refresh = false;
  bool basic_first = false;

 protected:
  // Runs on the client's thread; data is null or carries its own reference.
  virtual void OnEvent(const Buffer::PtrType& data, int32_t event, std::atomic<bool>* stop_reading) = 0;

  void ThreadMain() override;

 private:
  void Report(const Buffer::PtrType& data, int32_t event);
  void Attempt();
  // Sends, waits for the answer and acts on its status.
  void ActOnStatus(WinHttpRequest& request);
  void FollowRedirect(WinHttpRequest& request);
  void ReadBody(WinHttpRequest& request);
  void AddHeaders(WinHttpRequest& request);

  WinHttpClient::PtrType client_;
  mutable std::mutex read_mode_lock_;
  std::vector<uint8_t> delimiter_;
  bool raw_ = true;
  std::atomic<bool> stop_reading_{false};
  bool started_https_ = false;
  int32_t port_ = 0;
  std::string object_path_;
  std::u16string wide_object_path_;
  int32_t verb_ = 0;
  std::vector<uint8_t> body_;
  uint32_t reconnect_ms_ = kReconnectMs;
  Buffer::PtrType read_buffer_;
};

}  // namespace Zantor
