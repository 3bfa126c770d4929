// CInternetServer: the server side of a client connection. It runs the login
// handshake (one user, or an operator with a second user who confirms), fills
// the inquiry answer and, for a client refused before the challenge, leads it
// through the handshake to the refusal.
//
// Single-user login (two-user in brackets):
//   client  0xFF0002 (0xFF0030)  string user [int32 2, string user1, string user2];
//                                int32 interface version; int32 client value
//   server  0                    string challenge C (32 hexadecimal characters)
//   client  0xFF0003 (0xFF0031)  string response [string response1, response2]
//   server  0                    int32 session id
// or the error answer 0xFFFFFFFF, int32 0, int32 code, string text.
// The response of a user with the stored password digest S is
// MD5hex(MD5hex(S) + C); the session key a back channel presents is MD5hex of
// the (first) user's response.
#pragma once

#include <cstdint>

#include "base/qsmii_komm.h"
#include "base/static_string.h"

class CGeneralUser;
class CInternetServer;
class CSocketThreadInfoBlock;
class TaviServerGlobalVarsRef;

constexpr int32_t SERVER_INTERFACE_VERSION = 1;
constexpr int32_t LOGIN_REFUSED = 2;
constexpr int32_t LOGIN_TIMEOUT_SECONDS = 30;

// Codes B of the error answer.
constexpr int32_t LOGIN_ERROR_GENERAL = 0;
constexpr int32_t LOGIN_ERROR_CLIENT_OLDER = 2;
constexpr int32_t LOGIN_ERROR_SERVER_OLDER = 3;
constexpr int32_t LOGIN_ERROR_ANOTHER_PASSWORD = 4;
constexpr int32_t LOGIN_ERROR_ONE_PASSWORD = 5;
constexpr int32_t LOGIN_ERROR_USER_UNKNOWN = 6;
constexpr int32_t LOGIN_ERROR_SECOND_USER_UNKNOWN = 7;
constexpr int32_t LOGIN_ERROR_PASSWORD = 10;
constexpr int32_t LOGIN_ERROR_EQUAL_NAMES = 12;
constexpr int32_t LOGIN_ERROR_REFUSED_BY_PORT = 13;

// What the login asks of its session.
class IServerThreadCheckCountClientsCallback {
 public:
  virtual ~IServerThreadCheckCountClientsCallback() = default;
  // True when the client may go on; a refusal has run the refusal exchange.
  virtual bool CheckCountClients(int32_t client_value, CInternetServer& connection) = 0;
  virtual void SetClientInfo(int32_t client_value) = 0;
  virtual TaviServerGlobalVarsRef* GetServerDirectory() = 0;
  virtual int32_t GetPortKind() = 0;
  // The login hands the new information block over (one reference) before it
  // answers the client.
  virtual void SetInfoBlock(CSocketThreadInfoBlock* block) = 0;
};

// The texts and flags of the session that the login fills. The session key
// is set before the client learns its session id.
struct TLoginSession {
  TLoginSession(CStaticString& user_name, CStaticString& second_user_name, CStaticString& session_key)
      : UserName(user_name), SecondUserName(second_user_name), SessionKey(session_key) {}
  CStaticString& UserName;
  CStaticString& SecondUserName;
  CStaticString& SessionKey;
  bool TwoUsers = false;
};

class CInternetServer : public CQSMIIKomm {
 public:
  // interface_kind: 0 user port, 1 device port, 2 setup port (0 on back channels).
  CInternetServer(bool keep_alive, int32_t thread_id, int32_t interface_version, int32_t interface_kind);
  ~CInternetServer() override;

  void SetRequiredRight(int32_t right) { m_requiredRight = right; }
  int32_t GetGrantedRights() const { return m_grantedRights; }
  int64_t GetUserId() const { return m_userId; }

  // The handshake. On 0 the session's information block has been created,
  // listed with its user and handed to the session.
  int32_t Login(TLoginSession& session, IServerThreadCheckCountClientsCallback& callback);
  // Leads a client refused at admission through the rest of its handshake and
  // sends it the error answer (code_a, code_b, text) if it asks for it. 0.
  int32_t RefuseClient(int32_t code_a, int32_t code_b, const char* text);

  void FillInquiry(CCMD_Inquiry_Result& inquiry) override;

 private:
  int32_t SingleUserLogin(TLoginSession& session, IServerThreadCheckCountClientsCallback& callback,
                          CSocketThreadInfoBlock*& block);
  int32_t TwoUserLogin(TLoginSession& session, IServerThreadCheckCountClientsCallback& callback,
                       CSocketThreadInfoBlock*& block);
  // Admission and interface version: 0 to go on, else the result.
  int32_t Admit(int32_t version, int32_t client_value, IServerThreadCheckCountClientsCallback& callback);
  // Waits for the next telegram; true when it is the command expected.
  bool ReadExpected(uint32_t expected, bool* request = nullptr);
  // Runs login steps; connection failures and thrown texts give result 1.
  template <class Steps>
  int32_t Guarded(Steps steps);
  // The server directory; without one the client gets the general failure.
  TaviServerGlobalVarsRef* Directory(IServerThreadCheckCountClientsCallback& callback);
  // Rights check, registration, session key and the connect answer.
  int32_t Finish(CGeneralUser& user, const char* second_name, const char* expected, TLoginSession& session,
                 IServerThreadCheckCountClientsCallback& callback, CSocketThreadInfoBlock*& block);
  // Rights check and registration (user list locked by the caller).
  int32_t Register(CGeneralUser& user, const char* second_name, IServerThreadCheckCountClientsCallback& callback,
                   CSocketThreadInfoBlock*& block);
  void Fail(int32_t code_b, const char* text);

  int32_t m_interfaceVersion;
  int32_t m_interfaceKind;
  int32_t m_requiredRight = 0;
  int32_t m_grantedRights = 0;
  int32_t m_twoUserLogin = 0;
  int32_t m_threadId;
  int64_t m_userId = -1;
  // The kind of the first request, for the refusal exchange.
  uint32_t m_firstRequest = 0;
};

// A fresh challenge: 16 random bytes as 32 lower-case hexadecimal characters.
void MakeLoginChallenge(char (&text)[33]);
// MD5hex(MD5hex(stored) + challenge) into text.
void ComputeLoginResponse(const char* stored_password, const char* challenge, char (&text)[33]);
// The log line of a login result ("Wrong password by login of %s", ...).
void LogLoginResult(int32_t result, const char* user_name, const char* second_name);
