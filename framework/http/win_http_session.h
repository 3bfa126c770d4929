#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/base/reference.h"

// The session and connection objects of the framework's HTTP client. The
// transport is libcurl: a session holds the settings that its requests share
// (user agent, time-outs), a connection the cracked target URL and the
// credentials. Neither holds a socket; each request makes its own.

namespace Zantor {

inline constexpr const char16_t* kHttpAgentName = u"QuandrelGmbH_HTTPAgent";

class WinHttpSession : public ReferenceBaseClass<> {
 public:
  WinHttpSession() = default;

  // Opens the session with its user agent; false when it is open already.
  bool Open(const std::u16string& user_agent);
  // Closes an open session; true when there was one to close.
  bool Close();
  bool IsOpen() const { return open_; }
  const std::u16string& UserAgent() const { return user_agent_; }

  // Time-outs in ms; 0 waits without limit.
  void SetTimeouts(int32_t resolve, int32_t connect, int32_t send, int32_t receive);
  int32_t ResolveTimeout() const { return resolve_timeout_; }
  int32_t ConnectTimeout() const { return connect_timeout_; }
  int32_t SendTimeout() const { return send_timeout_; }
  int32_t ReceiveTimeout() const { return receive_timeout_; }

 private:
  bool open_ = false;
  std::u16string user_agent_;
  int32_t resolve_timeout_ = 0;
  int32_t connect_timeout_ = 60000;
  int32_t send_timeout_ = 30000;
  int32_t receive_timeout_ = 30000;
};

// The target of a connection: a URL cracked into its parts, with the user and
// the password in its stored (protected) form.
class WinHttpUrlParts {
 public:
  static constexpr size_t kHostNameCharacters = 260;
  static constexpr size_t kUrlPathCharacters = 1300;
  static constexpr int32_t kSchemeHttp = 1;
  static constexpr int32_t kSchemeHttps = 2;

  WinHttpUrlParts() = default;
  WinHttpUrlParts(const std::u16string& url, const std::u16string& user, const std::vector<uint8_t>& password);

  // Cracks the URL: only http and https, a host of fewer than 260 and a path of
  // fewer than 1300 characters. False (valid 0) otherwise.
  bool Crack(const std::u16string& url);

  int32_t Valid() const { return valid_; }
  int32_t Scheme() const { return scheme_; }
  int32_t Port() const { return port_; }
  const std::u16string& Url() const { return url_; }
  const std::u16string& HostName() const { return host_name_; }
  const std::u16string& UrlPath() const { return url_path_; }
  const std::u16string& UserName() const { return user_name_; }
  const std::vector<uint8_t>& Password() const { return password_; }

 private:
  int32_t valid_ = 0;
  int32_t scheme_ = 0;
  int32_t port_ = 0;
  std::u16string url_;
  std::u16string host_name_;
  std::u16string url_path_;
  std::u16string user_name_;
  std::vector<uint8_t> password_;
};

class WinHttpConnection : public ReferenceBaseClass<> {
 public:
  using PtrType = ReferencePointer<WinHttpConnection>;

  WinHttpConnection() = default;
  explicit WinHttpConnection(const ReferencePointer<WinHttpSession>& session) : session_(session) {}
  ~WinHttpConnection() override;

  // Closes an open connection (and releases its session), takes the parts,
  // makes sure a session exists and opens the connection to the parts' host
  // and port. True when the connection is open.
  bool Connect(const WinHttpUrlParts& parts);
  // Opens a session with the agent "QuandrelGmbH_HTTPAgent" when there is none.
  void EnsureSession();
  // Closes the connection together with its session.
  void Close();

  bool IsOpen() const { return open_; }
  const WinHttpUrlParts& UrlParts() const { return parts_; }
  const ReferencePointer<WinHttpSession>& Session() const { return session_; }

 private:
  WinHttpUrlParts parts_;
  bool open_ = false;
  ReferencePointer<WinHttpSession> session_;
};

}  // namespace Zantor
