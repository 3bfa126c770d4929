#include "framework/http/win_http_streaming_client.h"

#include "compat/wait.h"
#include "framework/base/buffer_pool.h"
#include "framework/base/text_convert.h"
#include "framework/base/waitable_timer.h"

namespace Zantor {

namespace {
constexpr int32_t kVerbGet = 0;
constexpr int64_t kTicksPerMs = 10000;
}  // namespace

WinHttpStreamingClient::WinHttpStreamingClient(const std::string& name)
    : Thread(name), read_buffer_(BufferPool::Instance()->Allocate(64)) {}

WinHttpStreamingClient::~WinHttpStreamingClient() = default;

bool WinHttpStreamingClient::Start(const std::string& host, const std::string& object_path, const std::string& user,
                                   const std::vector<uint8_t>& password, bool https, int32_t port, int32_t verb,
                                   const std::vector<uint8_t>& body) {
  if (!EndEvent()->Wait(kStartWaitMs)) return false;
  verb_ = verb;
  body_ = body;
  {
    std::lock_guard<std::mutex> guard(read_mode_lock_);
    delimiter_.clear();
    raw_ = true;
  }
  object_path_ = object_path;
  wide_object_path_ = AnsiToWide(object_path);
  started_https_ = https;
  port_ = port;

  stop_reading_.store(false);
  client_ = new WinHttpClient;
  client_->resolve_timeout = resolve_timeout;
  client_->connect_timeout = connect_timeout;
  client_->send_timeout = send_timeout;
  client_->receive_timeout = receive_timeout;
  client_->SetCancelEvent(&StopEvent());
  client_->ConnectA(host, user, password, https, port);
  client_->keep_alive = keep_alive;
  client_->http11 = http11;
  client_->accept_any_certificate = accept_any_certificate;
  client_->refresh = refresh;
  client_->basic_first = basic_first;
  client_->session_cookie = AnsiToWide(session_cookie);
  client_->accept = AnsiToWide(accept);
  client_->content_type = AnsiToWide(content_type);
  return Thread::Start();
}

void WinHttpStreamingClient::SetDelimiter(const std::vector<uint8_t>& delimiter) {
  std::lock_guard<std::mutex> guard(read_mode_lock_);
  delimiter_ = delimiter;
}

void WinHttpStreamingClient::SetRawMode(bool raw) {
  std::lock_guard<std::mutex> guard(read_mode_lock_);
  raw_ = raw;
}

void WinHttpStreamingClient::Report(const Buffer::PtrType& data, int32_t event) {
  OnEvent(data, event, &stop_reading_);
}

void WinHttpStreamingClient::ThreadMain() {
  TZantorWaitableTimer timer;
  timer.Set(-1 * kTicksPerMs, 0);
  Report({}, kEventStarted);
  for (;;) {
    const int which = compat::WaitAny({StopEvent(), timer.Handle()}, compat::kInfinite);
    if (which != 1) {
      if (client_) client_->Close();
      break;
    }
    stop_reading_.store(false);
    Attempt();
    if (!reconnect) break;
    if (!StopRequested()) timer.Set(-static_cast<int64_t>(reconnect_ms_) * kTicksPerMs, 0);
  }
  Report({}, kEventEnding);
}

void WinHttpStreamingClient::Attempt() {
  WinHttpClient& client = *client_;
  if (!client.Connection()) {
    Report({}, kEventFailed);
    return;
  }
  client.ResetRequest();
  const WinHttpRequest::PtrType request = client.Request();
  if (!request) {
    Report({}, kEventFailed);
    return;
  }
  if (!request->Open(verb_, client.http11, wide_object_path_, client.refresh)) {
    Report({}, kEventFailed);
    return;
  }
  client.AddHeaders(*request);
  if (!request->Send(verb_, body_, client.keep_alive, client.accept_any_certificate)) {
    Report({}, kEventFailed);
    // A redirect to HTTPS that cannot be reached: the next attempt goes to the start port over HTTP.
    const bool now_https = client.Connection()->UrlParts().Scheme() == WinHttpUrlParts::kSchemeHttps;
    if (follow_redirects && now_https && !started_https_)
      client.Connect(client.Host(), client.User(), client.Password(), false, port_);
    return;
  }
  Report({}, kEventSent);
  if (!request->ReceiveResponse()) {
    Report({}, kEventFailed);
    return;
  }
  ActOnStatus(*request);
}

void WinHttpStreamingClient::ActOnStatus(WinHttpRequest& request) {
  bool scheme_changed = false;
  const int32_t status = request.GetStatus(&scheme_changed);
  switch (status) {
    case 0:
      Report(request.GetRawHeaders(), kEventFailed);
      break;
    case 200:
      Report(request.GetRawHeaders(), kEventOk);
      ReadBody(request);
      Report({}, kEventBodyEnded);
      break;
    case 301:
    case 302:
    case 307:
      if (!request.Location().empty() && follow_redirects) FollowRedirect(request);
      break;
    case 400:
      Report({}, kEventFailed);
      break;
    case 401: {
      if (!scheme_changed) {
        Report(request.GetRawHeaders(), kEventUnauthorized);
        break;
      }
      const Buffer::PtrType first = request.GetRawHeaders();
      if (!request.Resend(verb_, body_, client_->keep_alive, client_->accept_any_certificate) ||
          !request.ReceiveResponse()) {
        Report(first, kEventFailed);
        break;
      }
      const int32_t again = request.GetStatus(nullptr);
      if (again == 200) {
        Report(request.GetRawHeaders(), kEventOk);
        ReadBody(request);
        Report({}, kEventBodyEnded);
      } else {
        Report(request.GetRawHeaders(), again == 401 ? kEventUnauthorized : kEventFailed);
      }
      break;
    }
    case 404:
      Report(request.GetRawHeaders(), kEventNotFound);
      break;
    default:
      break;
  }
}

// Host, port and scheme come from the Location; the path stays the one started with.
void WinHttpStreamingClient::FollowRedirect(WinHttpRequest& request) {
  WinHttpClient& client = *client_;
  const WinHttpUrlParts target(request.Location(), client.User(), client.Password());
  if (!target.Valid()) return;
  const std::u16string user = client.User();
  const std::vector<uint8_t> password = client.Password();
  if (!client.Connect(target.HostName(), user, password, target.Scheme() == WinHttpUrlParts::kSchemeHttps,
                      target.Port()))
    return;
  client.ResetRequest();
  const WinHttpRequest::PtrType next = client.Request();
  if (!next->Open(verb_, client.http11, wide_object_path_, client.refresh)) return;
  client.AddHeaders(*next);
  if (!next->Send(verb_, body_, client.keep_alive, client.accept_any_certificate) || !next->ReceiveResponse()) return;
  if (next->GetStatus(nullptr) != 200) return;
  ReadBody(*next);
  Report({}, kEventBodyEnded);
}

void WinHttpStreamingClient::ReadBody(WinHttpRequest& request) {
  while (!stop_reading_.load()) {
    read_buffer_->Clear();
    std::vector<uint8_t> delimiter;
    bool raw;
    {
      std::lock_guard<std::mutex> guard(read_mode_lock_);
      delimiter = delimiter_;
      raw = raw_;
    }
    const Buffer::PtrType data =
        request.ReadData(delimiter.data(), static_cast<uint32_t>(delimiter.size()), raw);
    if (data) {
      Report(data, kEventData);
      continue;
    }
    Report({}, kEventFailed);
    const int32_t status = request.GetStatus(nullptr);
    if (status == 200 || status == 503 ||
        (status == 0 && request.QueryHeaderText(HttpHeaderQuery::kConnection).empty()))
      break;
  }
}

}  // namespace Zantor
