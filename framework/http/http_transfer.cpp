#include "framework/http/http_transfer.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>

#include "compat/event.h"
#include "compat/socket_errors.h"

namespace Zantor {

namespace {

constexpr int32_t kErrorInvalidHandle = 6;
constexpr int32_t kErrorGenFailure = 31;
constexpr int32_t kErrorOperationAborted = 995;
// The longest single poll: curl's own timers shorten it further.
constexpr int kPollSliceMs = 1000;

using Clock = std::chrono::steady_clock;

}  // namespace

void EnsureCurlReady() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

HttpTransfer::HttpTransfer(const std::string& url) {
  EnsureCurlReady();
  easy_ = curl_easy_init();
  multi_ = curl_multi_init();
  if (!easy_ || !multi_) {
    if (easy_) curl_easy_cleanup(easy_);
    if (multi_) curl_multi_cleanup(multi_);
    throw std::bad_alloc();
  }
  curl_easy_setopt(easy_, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &HttpTransfer::OnHeader);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &HttpTransfer::OnBody);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy_, CURLOPT_PREREQFUNCTION, &HttpTransfer::OnRequestReady);
  curl_easy_setopt(easy_, CURLOPT_PREREQDATA, this);
  curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(easy_, CURLOPT_SOCKOPTFUNCTION, &HttpTransfer::OnSocket);
  curl_easy_setopt(easy_, CURLOPT_SOCKOPTDATA, this);
  curl_easy_setopt(easy_, CURLOPT_CLOSESOCKETFUNCTION, &HttpTransfer::OnCloseSocket);
  curl_easy_setopt(easy_, CURLOPT_CLOSESOCKETDATA, this);
}

HttpTransfer::~HttpTransfer() {
  Finish();
  curl_easy_cleanup(easy_);
  curl_multi_cleanup(multi_);
  curl_slist_free_all(header_list_);
}

void HttpTransfer::AddHeaderLine(const std::string& line) {
  if (std::find(header_lines_.begin(), header_lines_.end(), line) == header_lines_.end())
    header_lines_.push_back(line);
}

bool HttpTransfer::HasHeader(const std::string& name) const {
  for (const std::string& line : header_lines_) {
    if (line.size() > name.size() && line[name.size()] == ':' &&
        std::equal(name.begin(), name.end(), line.begin(),
                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) ==
                                               std::tolower(static_cast<unsigned char>(b)); }))
      return true;
  }
  return false;
}

void HttpTransfer::SetStreamedBody(uint32_t total_length) {
  streamed_ = true;
  curl_easy_setopt(easy_, CURLOPT_POST, 1L);
  curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(total_length));
  curl_easy_setopt(easy_, CURLOPT_READFUNCTION, &HttpTransfer::OnUpload);
  curl_easy_setopt(easy_, CURLOPT_READDATA, this);
}

bool HttpTransfer::Begin(int timeout_ms) {
  if (attached_) curl_multi_remove_handle(multi_, easy_);
  attached_ = false;
  curl_slist_free_all(header_list_);
  header_list_ = nullptr;
  for (const std::string& line : header_lines_) header_list_ = curl_slist_append(header_list_, line.c_str());
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, header_list_);

  done_ = false;
  result_ = CURLE_OK;
  request_ready_ = false;
  receive_paused_ = false;
  upload_wanted_ = false;
  head_.Clear();
  body_.clear();
  upload_.clear();
  upload_offset_ = 0;
  last_error_ = 0;

  if (curl_multi_add_handle(multi_, easy_) != CURLM_OK) {
    last_error_ = kErrorGenFailure;
    return false;
  }
  attached_ = true;
  const Wait outcome = Drive([this] { return streamed_ ? upload_wanted_ : request_ready_; }, timeout_ms);
  if (outcome == Wait::kMet && !(done_ && result_ != CURLE_OK)) return true;
  if (outcome == Wait::kDone && request_ready_ && result_ == CURLE_OK) return true;
  NoteFailure(outcome);
  return false;
}

bool HttpTransfer::WaitHead(int timeout_ms) {
  auto final_head = [this] {
    if (!head_.Complete()) return false;
    const int32_t status = head_.Status();
    return status / 100 != 1 && status != 401 && status != 407;
  };
  const Wait outcome = Drive(final_head, timeout_ms);
  if (outcome == Wait::kMet || (outcome == Wait::kDone && head_.Complete())) {
    last_error_ = 0;
    return true;
  }
  NoteFailure(outcome);
  return false;
}

int64_t HttpTransfer::WaitAvailable(int timeout_ms) {
  const Wait outcome = Drive([this] { return !body_.empty(); }, timeout_ms);
  if (!body_.empty()) {
    last_error_ = 0;
    return static_cast<int64_t>(body_.size());
  }
  if (outcome == Wait::kDone && result_ == CURLE_OK) {
    last_error_ = 0;
    return 0;
  }
  NoteFailure(outcome);
  return -1;
}

size_t HttpTransfer::Read(uint8_t* out, size_t count) {
  count = std::min(count, body_.size());
  std::copy_n(body_.begin(), count, out);
  body_.erase(body_.begin(), body_.begin() + static_cast<std::ptrdiff_t>(count));
  if (receive_paused_ && body_.size() < kMaxQueuedBody) ResumeIfPaused();
  return count;
}

bool HttpTransfer::WriteBody(const uint8_t* bytes, size_t count, int timeout_ms) {
  if (!attached_) {
    last_error_ = kErrorInvalidHandle;
    return false;
  }
  // Let the transport see what the peer did meanwhile (an answer, a close).
  Drive([] { return false; }, 0);
  if (done_) {
    last_error_ = result_ != CURLE_OK ? ErrorOfResult() : compat::kWsaEConnAborted;
    return false;
  }
  // The peer's end of the connection: a close that the transport has not
  // acted on yet means these bytes would go nowhere.
  if (socket_ >= 0) {
    uint8_t probe;
    const ssize_t peeked = recv(socket_, &probe, 1, MSG_PEEK | MSG_DONTWAIT);
    if (peeked == 0 || (peeked < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
      last_error_ = peeked == 0 ? compat::kWsaEConnReset : compat::WinsockErrorFromErrno(errno);
      return false;
    }
  }
  if (count == 0) {
    last_error_ = 0;
    return true;
  }
  upload_.assign(bytes, bytes + count);
  upload_offset_ = 0;
  upload_wanted_ = false;
  ResumeIfPaused();
  const Wait outcome = Drive([this] { return upload_wanted_; }, timeout_ms);
  if (outcome == Wait::kMet) {
    last_error_ = 0;
    return true;
  }
  NoteFailure(outcome);
  return false;
}

void HttpTransfer::Finish() {
  if (attached_) curl_multi_remove_handle(multi_, easy_);
  attached_ = false;
  if (credentials_) {
    // The transport's copy of the password goes with the exchange.
    curl_easy_setopt(easy_, CURLOPT_PASSWORD, "");
    credentials_ = false;
  }
}

void HttpTransfer::ResumeIfPaused() {
  receive_paused_ = false;
  curl_easy_pause(easy_, CURLPAUSE_CONT);
}

HttpTransfer::Wait HttpTransfer::Drive(const std::function<bool()>& condition, int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    if (!attached_) return Wait::kFailed;
    int running = 0;
    if (curl_multi_perform(multi_, &running) != CURLM_OK) return Wait::kFailed;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == easy_) {
        done_ = true;
        result_ = message->data.result;
      }
    }
    if (condition()) return Wait::kMet;
    if (done_) return Wait::kDone;
    if (cancel_ && cancel_->IsSet()) return Wait::kCancelled;
    int slice = kPollSliceMs;
    if (timeout_ms >= 0) {
      const auto left_ms =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left_ms <= 0) return Wait::kTimeout;
      slice = static_cast<int>(std::min<int64_t>(left_ms, kPollSliceMs));
    }
    curl_waitfd extra{};
    unsigned extra_count = 0;
    if (cancel_) {
      extra.fd = cancel_->fd();
      extra.events = CURL_WAIT_POLLIN;
      extra_count = 1;
    }
    if (curl_multi_poll(multi_, extra_count ? &extra : nullptr, extra_count, slice, nullptr) != CURLM_OK)
      return Wait::kFailed;
  }
}

void HttpTransfer::NoteFailure(Wait outcome) {
  switch (outcome) {
    case Wait::kTimeout:
      last_error_ = compat::kWsaETimedOut;
      break;
    case Wait::kCancelled:
      last_error_ = kErrorOperationAborted;
      break;
    case Wait::kDone:
      last_error_ = result_ != CURLE_OK ? ErrorOfResult() : compat::kWsaEConnReset;
      break;
    case Wait::kFailed:
    case Wait::kMet:
      last_error_ = kErrorGenFailure;
      break;
  }
}

// The socket error behind the result where the system gave one, else the
// Winsock number that stands for the failure.
int32_t HttpTransfer::ErrorOfResult() const {
  const auto result = static_cast<CURLcode>(result_);
  switch (result) {
    case CURLE_OK:
      return 0;
    case CURLE_OPERATION_TIMEDOUT:
      return compat::kWsaETimedOut;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return compat::kWsaHostNotFound;
    default:
      break;
  }
  long os_error = 0;
  if (curl_easy_getinfo(easy_, CURLINFO_OS_ERRNO, &os_error) == CURLE_OK && os_error != 0) {
    const int32_t mapped = compat::WinsockErrorFromErrno(static_cast<int>(os_error));
    if (mapped > 0) return mapped;
  }
  switch (result) {
    case CURLE_COULDNT_CONNECT:
      return 10061;  // WSAECONNREFUSED
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return compat::kWsaEConnReset;
    case CURLE_OUT_OF_MEMORY:
      return compat::kWsaENoBufs;
    default:
      // TLS failures and the rest: the client gave the connection up.
      return compat::kWsaEConnAborted;
  }
}

size_t HttpTransfer::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* transfer = static_cast<HttpTransfer*>(self);
  const size_t length = size * count;
  const std::string_view line(data, length);
  if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") transfer->body_.clear();  // an answer before this one
  transfer->head_.AddLine(line);
  return length;
}

size_t HttpTransfer::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* transfer = static_cast<HttpTransfer*>(self);
  if (transfer->body_.size() >= kMaxQueuedBody) {
    transfer->receive_paused_ = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  const size_t length = size * count;
  transfer->body_.insert(transfer->body_.end(), data, data + length);
  return length;
}

size_t HttpTransfer::OnUpload(char* data, size_t size, size_t count, void* self) {
  auto* transfer = static_cast<HttpTransfer*>(self);
  const size_t room = size * count;
  const size_t left = transfer->upload_.size() - transfer->upload_offset_;
  if (left == 0) {
    // Everything handed out before has been sent: the next bytes may come.
    transfer->upload_wanted_ = true;
    return CURL_READFUNC_PAUSE;
  }
  const size_t n = std::min(room, left);
  std::copy_n(transfer->upload_.data() + transfer->upload_offset_, n, data);
  transfer->upload_offset_ += n;
  return n;
}

int HttpTransfer::OnSocket(void* self, curl_socket_t socket, curlsocktype purpose) {
  if (purpose == CURLSOCKTYPE_IPCXN) static_cast<HttpTransfer*>(self)->socket_ = socket;
  return CURL_SOCKOPT_OK;
}

int HttpTransfer::OnCloseSocket(void* self, curl_socket_t socket) {
  auto* transfer = static_cast<HttpTransfer*>(self);
  if (transfer->socket_ == socket) transfer->socket_ = -1;
  return close(socket);
}

int HttpTransfer::OnRequestReady(void* self, char*, char*, int, int) {
  static_cast<HttpTransfer*>(self)->request_ready_ = true;
  return CURL_PREREQFUNC_OK;
}

}  // namespace Zantor
