#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "framework/base/buffer.h"
#include "framework/base/critical_section.h"
#include "framework/base/reference.h"
#include "framework/comm/comm_exceptions.h"

// NTLM authentication of the HTTP requests of one connection, over GSSAPI
// with the NTLMSSP mechanism. Accounts and passwords come from a file of
// "DOMAIN:USER:PASSWORD" lines named by "NtlmUserFile" of HKLM
// "Software\Quandrel\Zantor\Socket" (default /etc/halcyra/ntlm-users).

namespace Zantor {

// "Authentication failed" and "Authorization failed": error code 2.
class CommunicationAuthenticationException : public CommunicationException {
 public:
  explicit CommunicationAuthenticationException(const char* message) : CommunicationException(message, 2) {}
};

class NTLM : public ReferenceBaseClass<> {
 public:
  enum : int32_t {
    kNoToken = 0,
    kFirstToken = 1,
    kHandshake = 2,
    kAuthenticated = 3,
    kFailed = -1,
  };

  static constexpr const char* kDefaultUserFile = "/etc/halcyra/ntlm-users";

  // Acquires the acceptor credentials; throws std::runtime_error("Unable to get SecurityStatus").
  NTLM();
  ~NTLM() override;

  // Under the object's lock: 0, 1, 2, 3 or -1.
  int32_t State();
  // True when the client is authenticated; false when a 401 answer was
  // written into the reply for the caller to send. Raises
  // CommunicationException "Authentication failed" (a refused or missing
  // token) or "Authorization failed" (every call after a failure).
  bool Authenticate(Buffer& reply, const char* request, size_t length);
  // True only when authenticated and the user's local account is an administrator.
  bool IsAdministrator();
  // The authenticated name ("DOMAIN\user"), empty before.
  std::string UserName();

  // The user file: the registry value, else the default.
  static std::string UserFile();
  // The Base64 text of the client's token in a request, false when none.
  static bool FindToken(const char* request, size_t length, std::string& token);

 private:
  struct Gss;

  void WriteChallenge(Buffer& reply, const std::string& token);

  CriticalSection lock_{1000};
  int32_t state_ = kNoToken;
  std::unique_ptr<Gss> gss_;
};

}  // namespace Zantor
