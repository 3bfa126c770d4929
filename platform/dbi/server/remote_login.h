#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "framework/base/ip_address.h"
#include "framework/base/login_exchange.h"
#include "framework/base/reference.h"
#include "framework/comm/client_connection.h"
#include "platform/dbi/server/password_secrets.h"

// The login of a remote server on its client connection, through the
// framework's login exchange: user names and the login text scrambled, each
// password the login digest of its decoded digest text and the random string.

// The time each answer of a login exchange may take: the server's time-out,
// 15000 ms for 0 and for -1 (which only turns keep-alive off).
int LoginAnswerTimeoutMs(int32_t timeout_ms);

// A client connection as the login exchange sees it.
class ClientLoginConnection : public Zantor::LoginConnection {
 public:
  ClientLoginConnection(const Zantor::ReferencePointer<Zantor::Client::ClientConnection>& connection,
                        int answer_timeout_ms)
      : connection_(connection), answer_timeout_ms_(answer_timeout_ms) {}

  // Null when the request ended without an answer or none came within the time-out.
  Zantor::Buffer::PtrType SendRequest(const Zantor::Buffer::PtrType& request) override;
  void EnableCompression() override;
  std::optional<std::u16string> LocalAddressText() const override;

 private:
  Zantor::ReferencePointer<Zantor::Client::ClientConnection> connection_;
  int answer_timeout_ms_;
};

// The socket of a connection, -1 without one.
int ConnectionSocket(const Zantor::Client::ClientConnection& connection);
// The peer address of a connection; invalid without a socket.
Zantor::IPAddress ConnectionPeer(const Zantor::Client::ClientConnection& connection);

// The users and settings of one login. The password texts are overwritten
// with '0' when the request goes.
struct LoginRequest {
  LoginRequest(const std::u16string& tp, int32_t bandwidth, int32_t timeout_ms);
  LoginRequest(const LoginRequest&) = delete;
  LoginRequest& operator=(const LoginRequest&) = delete;
  ~LoginRequest();

  Zantor::LoginUser first;
  Zantor::LoginUser second;  // an empty name: one user
  Zantor::LoginSettings settings;
  int answer_timeout_ms;  // LoginAnswerTimeoutMs of the server's time-out
};

// The digest text of an encoded password opened with its entropy; empty when
// it does not open.
void DecodePassword(const WipedBytes& encoded, const WipedBytes& key, std::u16string& out);

// Requests the random string, then sends the list with the login digests of
// the password texts. A login text that cannot be scrambled, and a random
// string that does not come within the time-out, give result 5.
Zantor::LoginResult LoginWithRandomString(const Zantor::ReferencePointer<Zantor::Client::ClientConnection>& connection,
                                          const LoginRequest& request);
// Sends the list with the password texts as they are (the caller made the digests).
Zantor::LoginResult LoginWithGivenDigests(const Zantor::ReferencePointer<Zantor::Client::ClientConnection>& connection,
                                          const LoginRequest& request);
// The random string of a connection made without login (group 0, command 0,
// "*"); raises the framework's command result error when no answer comes
// within LoginAnswerTimeoutMs of the server's time-out.
std::u16string RequestLoginRandomString(const Zantor::ReferencePointer<Zantor::Client::ClientConnection>& connection,
                                        int32_t timeout_ms);
