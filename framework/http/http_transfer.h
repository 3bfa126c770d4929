#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include <curl/curl.h>

#include "framework/http/http_head.h"

// One HTTP exchange over libcurl, driven synchronously: an easy handle on a
// private multi handle that only the calling thread drives, so that sending,
// waiting for the answer's head, reading the body and writing a streamed body
// each return when their step is done. Used by WinHttpRequest only.

namespace compat {
class Event;
}

namespace Zantor {

// curl_global_init, once per process.
void EnsureCurlReady();

class HttpTransfer {
 public:
  // No limit for a wait.
  static constexpr int kNoLimit = -1;
  // Body bytes held while nobody reads; beyond this the receive side pauses.
  static constexpr size_t kMaxQueuedBody = 256 * 1024;

  explicit HttpTransfer(const std::string& url);
  ~HttpTransfer();
  HttpTransfer(const HttpTransfer&) = delete;
  HttpTransfer& operator=(const HttpTransfer&) = delete;

  CURL* Easy() const { return easy_; }

  // A request header line "Name: value"; an identical line is kept once.
  void AddHeaderLine(const std::string& line);
  bool HasHeader(const std::string& name) const;
  // Wakes every wait when the event is set (null: none).
  void SetCancelEvent(compat::Event* event) { cancel_ = event; }
  // The credentials were set: they are cleared again when the exchange ends.
  void NoteCredentials() { credentials_ = true; }

  // A body whose bytes come later through WriteBody, declared with its total length.
  void SetStreamedBody(uint32_t total_length);

  // Starts the exchange (again, with the same options) and waits until the
  // request is on its way: for a streamed body until its head has been sent.
  // False with LastError when it could not be sent.
  bool Begin(int timeout_ms);
  // Waits for the head of the final answer (not 1xx, not a 401 or 407 that
  // the transport answers itself). False with LastError when none came.
  bool WaitHead(int timeout_ms);
  // Waits for body bytes: their number (0 at the end of the body), or -1 with
  // LastError when the wait failed or the exchange broke off.
  int64_t WaitAvailable(int timeout_ms);
  // Takes up to count received body bytes.
  size_t Read(uint8_t* out, size_t count);
  // Writes bytes of a streamed body and waits until they have been sent.
  bool WriteBody(const uint8_t* bytes, size_t count, int timeout_ms);
  // Ends the exchange; its connection closes.
  void Finish();

  const HttpResponseHead& Head() const { return head_; }
  int32_t LastError() const { return last_error_; }
  bool Done() const { return done_; }

 private:
  enum class Wait { kMet, kDone, kTimeout, kCancelled, kFailed };
  Wait Drive(const std::function<bool()>& condition, int timeout_ms);
  // Sets LastError from the outcome of a wait that did not meet its condition.
  void NoteFailure(Wait outcome);
  int32_t ErrorOfResult() const;
  void ResumeIfPaused();

  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static size_t OnUpload(char* data, size_t size, size_t count, void* self);
  static int OnSocket(void* self, curl_socket_t socket, curlsocktype purpose);
  static int OnCloseSocket(void* self, curl_socket_t socket);
  static int OnRequestReady(void* self, char*, char*, int, int);

  CURL* easy_ = nullptr;
  CURLM* multi_ = nullptr;
  curl_slist* header_list_ = nullptr;
  std::vector<std::string> header_lines_;
  compat::Event* cancel_ = nullptr;
  bool credentials_ = false;
  bool streamed_ = false;
  bool attached_ = false;
  // The socket of the exchange's connection (-1: none); for a streamed body.
  curl_socket_t socket_ = -1;

  // State of the running exchange.
  bool done_ = false;
  int result_ = 0;  // CURLcode
  bool request_ready_ = false;
  bool receive_paused_ = false;
  bool upload_wanted_ = false;
  HttpResponseHead head_;
  std::deque<uint8_t> body_;
  std::vector<uint8_t> upload_;
  size_t upload_offset_ = 0;
  int32_t last_error_ = 0;
};

}  // namespace Zantor
