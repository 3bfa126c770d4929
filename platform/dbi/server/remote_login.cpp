#include "platform/dbi/server/remote_login.h"

#include <sys/socket.h>

#include "compat/event.h"
#include "framework/base/buffer_pool.h"
#include "framework/comm/command_result.h"
#include "framework/comm/connection_state.h"
#include "framework/comm/socket_utils.h"
#include "framework/comm/tcp_socket.h"
#include "platform/dbi/server/command_request.h"
#include "platform/dbi/server/passwords.h"
#include "platform/dbi/server/remote_server.h"

using Zantor::LoginResult;
using Zantor::ReferencePointer;
using Zantor::Client::ClientConnection;

namespace {

constexpr int32_t kLoginExchangeFailed = 5;

// ScrambleText, noting a failure so that the caller can tell it from the
// exchange's own errors.
class Scrambler {
 public:
  Zantor::ScrambleLoginTextFunction Function() {
    return [this](const std::u16string& text) {
      try {
        return ScrambleText(text);
      } catch (...) {
        failed_ = true;
        throw;
      }
    };
  }
  bool Failed() const { return failed_; }

 private:
  bool failed_ = false;
};

template <class Exchange>
LoginResult RunScrambled(Exchange&& exchange) {
  Scrambler scrambler;
  try {
    return exchange(scrambler.Function());
  } catch (...) {
    if (!scrambler.Failed()) throw;
    LoginResult failed;
    failed.result_code = kLoginExchangeFailed;
    return failed;
  }
}

}  // namespace

int LoginAnswerTimeoutMs(int32_t timeout_ms) {
  return timeout_ms <= 0 ? TPlxRemoteServer::kDefaultLoginTimeoutMs : timeout_ms;
}

Zantor::Buffer::PtrType ClientLoginConnection::SendRequest(const Zantor::Buffer::PtrType& request) {
  Zantor::Client::PendingAnswer answer;
  Zantor::Client::GetConnectionInterface(*connection_).SendRequest(answer, request);
  answer->Wait(answer_timeout_ms_);
  if (answer->State() != Zantor::BufferHolder::kAnswered) return {};
  return answer->GetAnswerBuffer();
}

void ClientLoginConnection::EnableCompression() {
  Zantor::Client::GetConnectionInterface(*connection_).ActivateCompression();
}

std::optional<std::u16string> ClientLoginConnection::LocalAddressText() const {
  const int socket = ConnectionSocket(*connection_);
  if (socket < 0) return std::nullopt;
  return Zantor::LocalAddressText(socket);
}

int ConnectionSocket(const ClientConnection& connection) {
  Zantor::IPacketHandling* channel = connection.Connection();
  if (channel == nullptr) return -1;
  const ReferencePointer<Zantor::ConnectionState> state = channel->GetConnectionState();
  if (!state) return -1;
  const ReferencePointer<Zantor::SocketReference> reference = state->GetSocketReference();
  if (!reference || !reference->GetSocket()) return -1;
  return reference->GetSocket()->Handle();
}

Zantor::IPAddress ConnectionPeer(const ClientConnection& connection) {
  const int socket = ConnectionSocket(connection);
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (socket < 0 || getpeername(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return Zantor::IPAddress();
  }
  return Zantor::IPAddress(reinterpret_cast<const sockaddr*>(&address), length);
}

LoginRequest::LoginRequest(const std::u16string& tp, int32_t bandwidth, int32_t timeout_ms) {
  settings.tp = tp;
  settings.bandwidth = static_cast<uint32_t>(bandwidth);
  const int32_t timeout = timeout_ms == 0 ? TPlxRemoteServer::kDefaultLoginTimeoutMs : timeout_ms;
  settings.timeout_ms = static_cast<uint32_t>(timeout);
  settings.keep_alive = timeout != TPlxRemoteServer::kNoKeepAlive;
  answer_timeout_ms = LoginAnswerTimeoutMs(timeout_ms);
}

LoginRequest::~LoginRequest() {
  OverwriteText(first.password);
  OverwriteText(second.password);
}

void DecodePassword(const WipedBytes& encoded, const WipedBytes& key, std::u16string& out) {
  OverwriteText(out);
  out.clear();
  if (!encoded.Empty()) DecodeStringToDigest(encoded.Bytes(), key.Bytes(), out);
}

LoginResult LoginWithRandomString(const ReferencePointer<ClientConnection>& connection,
                                  const LoginRequest& request) {
  ClientLoginConnection login(connection, request.answer_timeout_ms);
  const Zantor::LoginUser* second = request.second.name.empty() ? nullptr : &request.second;
  try {
    return RunScrambled([&](const Zantor::ScrambleLoginTextFunction& scramble) {
      return Zantor::LoginWithChallenge(login, request.first, second, request.settings, LoginDigest, scramble);
    });
  } catch (const Zantor::CommandResultException&) {
    // The random string did not come: the exchange failed.
    LoginResult failed;
    failed.result_code = kLoginExchangeFailed;
    return failed;
  }
}

LoginResult LoginWithGivenDigests(const ReferencePointer<ClientConnection>& connection,
                                  const LoginRequest& request) {
  ClientLoginConnection login(connection, request.answer_timeout_ms);
  const Zantor::LoginUser* second = request.second.name.empty() ? nullptr : &request.second;
  return RunScrambled([&](const Zantor::ScrambleLoginTextFunction& scramble) {
    return Zantor::LoginWithDigests(login, request.first, second, request.settings, scramble);
  });
}

std::u16string RequestLoginRandomString(const ReferencePointer<ClientConnection>& connection, int32_t timeout_ms) {
  ClientLoginConnection login(connection, LoginAnswerTimeoutMs(timeout_ms));
  return Zantor::RequestLoginChallenge(login);
}
