#include "framework/http/win_http_client.h"

#include "framework/base/text_convert.h"

namespace Zantor {

namespace {
constexpr int32_t kErrorInvalidHandle = 6;
}  // namespace

WinHttpClient::~WinHttpClient() {
  Close();
}

int32_t WinHttpClient::FirstScheme() const {
  return basic_first ? kHttpAuthBasic : kHttpAuthDigest;
}

bool WinHttpClient::Connect(const std::u16string& host, const std::u16string& user,
                            const std::vector<uint8_t>& password, bool https, int32_t port) {
  host_ = host;
  user_ = user;
  password_ = password;
  https_ = https;
  port_ = port != 0 ? port : https ? 443 : 80;
  url_ = (https ? u"https://" : u"http://") + host + u":" + AnsiToWide(std::to_string(port_));
  EnsureConnection();
  return connection_->Connect(WinHttpUrlParts(url_, user_, password_));
}

bool WinHttpClient::ConnectA(const std::string& host, const std::string& user, const std::vector<uint8_t>& password,
                             bool https, int32_t port) {
  return Connect(AnsiToWide(host), AnsiToWide(user), password, https, port);
}

void WinHttpClient::EnsureConnection() {
  if (connection_) return;
  ReferencePointer<WinHttpSession> session(new WinHttpSession);
  session->Open(kHttpAgentName);
  session->SetTimeouts(resolve_timeout, connect_timeout, send_timeout, receive_timeout);
  connection_ = new WinHttpConnection(session);
}

void WinHttpClient::ResetRequest() {
  if (!request_) {
    request_ = new WinHttpRequest(connection_, FirstScheme());
    request_->SetCancelEvent(cancel_);
  }
  request_->Close();
}

void WinHttpClient::SetCancelEvent(compat::Event* event) {
  cancel_ = event;
  if (request_) request_->SetCancelEvent(event);
}

void WinHttpClient::AddHeaders(WinHttpRequest& request) const {
  if (!user_agent.empty()) request.AddUserAgentHeader(user_agent);
  if (!session_cookie.empty()) request.AddSessionCookieHeader(session_cookie);
  if (!accept.empty()) request.AddAcceptHeader(accept);
  if (!content_type.empty()) request.AddContentTypeHeader(content_type);
}

int32_t WinHttpClient::Post(const std::string& object_path, const std::vector<uint8_t>& body) {
  const std::u16string path = AnsiToWide(object_path);
  // Nothing sent is no success: without a connection the error is an invalid handle.
  if (!connection_) return request_ ? request_->LastError() : kErrorInvalidHandle;
  if (!request_) {
    request_ = new WinHttpRequest(connection_, FirstScheme());
    request_->SetCancelEvent(cancel_);
  }
  if (request_->Open(1, http11, path, refresh)) AddHeaders(*request_);
  if (!request_->Sent()) {
    request_->ApplyOptions(keep_alive, accept_any_certificate);
    request_->SendStreamed(kPostLength);
  }
  if (request_->Sent()) request_->WriteData(body.data(), body.size());
  return request_->LastError();
}

std::u16string WinHttpClient::GetConnectionHeader() {
  return request_ ? request_->QueryHeaderText(HttpHeaderQuery::kConnection) : std::u16string();
}

bool WinHttpClient::Close() {
  if (request_) request_->Close();
  request_.Release();
  if (connection_) connection_->Close();
  connection_.Release();
  return true;
}

}  // namespace Zantor
