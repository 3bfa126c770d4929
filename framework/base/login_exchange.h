#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "framework/base/buffer.h"
#include "framework/base/exception.h"
#include "framework/base/guid.h"
#include "framework/base/value_list.h"

// The login exchange a platform client runs on a fresh connection: an
// optional challenge request (group 0, command 0) and the "login" value list
// (group 0, command 2) answered by the "loginResult" list.

namespace Zantor {

struct DefaultCommandsConstants {
  struct LoginRequestCommand {
    static constexpr uint8_t kGroup = 0;
    static constexpr uint32_t kCommand = 0;
    static constexpr const char* kName = "DefaultCommandsConstants::LoginRequestCommand";
    static constexpr const char* kResultName = "DefaultCommandsConstants::LoginRequestCommandResult";
  };
  struct LoginUserCommand {
    static constexpr uint8_t kGroup = 0;
    static constexpr uint32_t kCommand = 2;
    static constexpr const char* kName = "DefaultCommandsConstants::LoginUserCommand";
    static constexpr const char* kResultName = "DefaultCommandsConstants::LoginUserCommandResult";
  };
};

// A command that ended without an answer (code 3, class 3).
class CommandResultException : public ZantorException {
 public:
  explicit CommandResultException(const std::string& message, int32_t code = 3) : ZantorException(message, code, 3) {}
};

// What the exchange needs of a client connection.
class LoginConnection {
 public:
  virtual ~LoginConnection() = default;
  // An empty pooled request buffer.
  virtual Buffer::PtrType NewRequestBuffer();
  // Sends the request and waits for it without a time limit; null when it
  // completed without an answer.
  virtual Buffer::PtrType SendRequest(const Buffer::PtrType& request) = 0;
  virtual void EnableCompression() = 0;
  // The text of the socket's local address; none without a socket.
  virtual std::optional<std::u16string> LocalAddressText() const = 0;
};

// The mixing of a password with the challenge, and the scrambled form of a
// user name or the "tp" text; both belong to the platform's database interface.
using LoginDigestFunction = std::function<std::u16string(const std::u16string& password,
                                                         const std::u16string& challenge)>;
using ScrambleLoginTextFunction = std::function<std::u16string(const std::u16string& text)>;

struct LoginResult {
  Guid user_id;
  int32_t second_code = -1;
  int32_t result_code = -1;  // 0 logged in; -1 nothing parsed; 5 the exchange failed
  std::string answer_text;
  uint8_t internal_switch = 0;
  bool async = false;
  int32_t command_version = 0;
  uint8_t sam_operation_mode = 0;
};

struct LoginUser {
  std::u16string name;
  std::u16string password;
};

// The caller's values for "tp", "kpalv", "bw" and "timeo".
struct LoginSettings {
  std::u16string tp;
  bool keep_alive = false;
  uint32_t bandwidth = 0;
  uint32_t timeout_ms = 0;
};

inline const char16_t kAutoLoginUser[] = u"$AUTOLOGIN";

// Sends "*" and gives the challenge; raises CommandResultException without an
// answer, ServerException for a status byte 0, BufferException for a short answer.
std::u16string RequestLoginChallenge(LoginConnection& connection);

// Appends "zip", "appfn", "adt_lip" (with a socket), "adt_usr" and "adt_cmp" to
// a copy of the list, sends it and parses the answer; never raises (code 5).
LoginResult SendLogin(LoginConnection& connection, const ValueList& login);

// The builders of the "login" list; each sends it with SendLogin.
LoginResult LoginWithPassword(LoginConnection& connection, const LoginUser& user,
                              const LoginSettings& settings, const ScrambleLoginTextFunction& scramble);
LoginResult LoginWithTwoPasswords(LoginConnection& connection, const LoginUser& first,
                                  const LoginUser& second, const LoginSettings& settings,
                                  const ScrambleLoginTextFunction& scramble);
// Requests the challenge first (its failures reach the caller); the user
// "$AUTOLOGIN" without a second user sends no "un" and "pw".
LoginResult LoginWithChallenge(LoginConnection& connection, const LoginUser& first,
                               const LoginUser* second, const LoginSettings& settings,
                               const LoginDigestFunction& digest, const ScrambleLoginTextFunction& scramble);
// The list of LoginWithChallenge with the users' passwords sent as they are
// (digests made with an earlier challenge), without a challenge request.
LoginResult LoginWithDigests(LoginConnection& connection, const LoginUser& first, const LoginUser* second,
                             const LoginSettings& settings, const ScrambleLoginTextFunction& scramble);

}  // namespace Zantor
