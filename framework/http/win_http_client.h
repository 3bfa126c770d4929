#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/reference.h"
#include "framework/http/win_http_request.h"
#include "framework/http/win_http_session.h"

// The framework's HTTP client: one connection and one request with the
// settings they share. The tunnel's POST channel writes its body piece by
// piece through Post.

namespace compat {
class Event;
}

namespace Zantor {

class WinHttpClient : public ReferenceBaseClass<> {
 public:
  using PtrType = ReferencePointer<WinHttpClient>;

  // The length a streamed POST declares: the most one POST request carries.
  static constexpr uint32_t kPostLength = 0x7FFF;

  WinHttpClient() = default;
  ~WinHttpClient() override;

  // Port 0 becomes 443 with HTTPS and 80 without; the URL is
  // "https://" or "http://" + host + ":" + port.
  bool Connect(const std::u16string& host, const std::u16string& user, const std::vector<uint8_t>& password,
               bool https, int32_t port);
  // Host and user in the system ANSI code page.
  bool ConnectA(const std::string& host, const std::string& user, const std::vector<uint8_t>& password, bool https,
                int32_t port);
  void EnsureConnection();
  // Makes sure a request object exists and that its handle is closed.
  void ResetRequest();
  // Writes the body bytes into the open POST request (opened and sent on the
  // first call); the request's last error, 0 on success.
  int32_t Post(const std::string& object_path, const std::vector<uint8_t>& body);
  std::u16string GetConnectionHeader();
  bool Close();
  // Adds the headers whose values are not empty.
  void AddHeaders(WinHttpRequest& request) const;

  // Every wait of the client's requests ends when the event is set.
  void SetCancelEvent(compat::Event* event);

  const WinHttpRequest::PtrType& Request() const { return request_; }
  const WinHttpConnection::PtrType& Connection() const { return connection_; }
  const std::u16string& Url() const { return url_; }
  const std::u16string& Host() const { return host_; }
  const std::u16string& User() const { return user_; }
  const std::vector<uint8_t>& Password() const { return password_; }
  bool Https() const { return https_; }
  int32_t Port() const { return port_; }

  std::u16string user_agent;
  std::u16string session_cookie;
  std::u16string accept;
  std::u16string content_type;
  int32_t resolve_timeout = 0;
  int32_t connect_timeout = 60000;
  int32_t send_timeout = 30000;
  int32_t receive_timeout = 30000;
  bool keep_alive = true;
  bool http11 = true;
  bool accept_any_certificate = true;
  bool refresh = false;
  bool basic_first = false;

 private:
  int32_t FirstScheme() const;

  std::u16string host_;
  std::u16string user_;
  std::vector<uint8_t> password_;
  std::u16string url_;
  bool https_ = false;
  int32_t port_ = 0;
  WinHttpRequest::PtrType request_;
  WinHttpConnection::PtrType connection_;
  compat::Event* cancel_ = nullptr;
};

}  // namespace Zantor
