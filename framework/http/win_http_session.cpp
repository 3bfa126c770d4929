#include "framework/http/win_http_session.h"

#include <curl/curl.h>

#include <memory>

#include "framework/base/text_convert.h"
#include "framework/http/http_transfer.h"

namespace Zantor {

bool WinHttpSession::Open(const std::u16string& user_agent) {
  if (open_) return false;
  EnsureCurlReady();
  user_agent_ = user_agent;
  open_ = true;
  return true;
}

bool WinHttpSession::Close() {
  const bool was_open = open_;
  open_ = false;
  return was_open;
}

void WinHttpSession::SetTimeouts(int32_t resolve, int32_t connect, int32_t send, int32_t receive) {
  resolve_timeout_ = resolve;
  connect_timeout_ = connect;
  send_timeout_ = send;
  receive_timeout_ = receive;
}

WinHttpUrlParts::WinHttpUrlParts(const std::u16string& url, const std::u16string& user,
                                 const std::vector<uint8_t>& password)
    : user_name_(user), password_(password) {
  Crack(url);
}

bool WinHttpUrlParts::Crack(const std::u16string& url) {
  valid_ = 0;
  url_ = url;
  if (url.empty()) return false;
  EnsureCurlReady();
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> handle(curl_url(), &curl_url_cleanup);
  if (!handle || curl_url_set(handle.get(), CURLUPART_URL, WideToUtf8(url).c_str(), 0) != CURLUE_OK) return false;
  auto part = [&](CURLUPart which, unsigned flags, std::string& out) {
    char* text = nullptr;
    if (curl_url_get(handle.get(), which, &text, flags) != CURLUE_OK) return false;
    out = text;
    curl_free(text);
    return true;
  };
  std::string scheme, host, port, path;
  if (!part(CURLUPART_SCHEME, 0, scheme) || !part(CURLUPART_HOST, 0, host) ||
      !part(CURLUPART_PORT, CURLU_DEFAULT_PORT, port) || !part(CURLUPART_PATH, 0, path))
    return false;
  if (scheme == "https") {
    scheme_ = kSchemeHttps;
  } else if (scheme == "http") {
    scheme_ = kSchemeHttp;
  } else {
    return false;
  }
  const std::u16string wide_host = Utf8ToWide(host);
  const std::u16string wide_path = Utf8ToWide(path);
  if (wide_host.size() >= kHostNameCharacters || wide_path.size() >= kUrlPathCharacters) return false;
  host_name_ = wide_host;
  url_path_ = wide_path;
  port_ = std::stoi(port);
  valid_ = 1;
  return true;
}

WinHttpConnection::~WinHttpConnection() {
  Close();
}

bool WinHttpConnection::Connect(const WinHttpUrlParts& parts) {
  if (open_) Close();
  parts_ = parts;
  EnsureSession();
  open_ = parts_.Valid() != 0 && session_ && session_->IsOpen();
  return open_;
}

void WinHttpConnection::EnsureSession() {
  if (session_) return;
  ReferencePointer<WinHttpSession> session(new WinHttpSession);
  session->Open(kHttpAgentName);
  session_ = session;
}

void WinHttpConnection::Close() {
  open_ = false;
  if (session_) session_->Close();
  session_.Release();
}

}  // namespace Zantor
