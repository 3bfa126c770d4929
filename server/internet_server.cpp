#include "server/internet_server.h"

#include <sys/random.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/debug_out.h"
#include "base/handshake_records.h"
#include "base/md5.h"
#include "base/multi_lock.h"
#include "server/client_list.h"
#include "server/global_vars.h"
#include "server/session_users.h"
#include "setupmodel/general_user.h"
#include "setupmodel/login_user.h"

namespace {

// The challenge a refused client receives: MD5hex of this fixed text.
constexpr char kRefusalSeed[] = "QSMREFSD";

constexpr int32_t kMultiLoginBit = 0x200;

bool SameTextNoCase(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b))) return false;
  }
  return *a == *b;
}

void LogConnectionError(const CIPConnectionException& error) {
  DebugOutError(error.Direction() == CONNECTION_DIRECTION_RECEIVE ? "Error on receive: " : "Error on send: ");
  DebugOutError("WSERROR: %s", error.Message());
}

}  // namespace

void MakeLoginChallenge(char (&text)[33]) {
  uint8_t bytes[16] = {};
  size_t filled = 0;
  while (filled < sizeof bytes) {
    const ssize_t got = getrandom(bytes + filled, sizeof bytes - filled, 0);
    if (got > 0) filled += static_cast<size_t>(got);
  }
  static const char kHex[] = "0123456789abcdef";
  for (int i = 0; i < 16; ++i) {
    text[2 * i] = kHex[bytes[i] >> 4];
    text[2 * i + 1] = kHex[bytes[i] & 15];
  }
  text[32] = '\0';
}

void ComputeLoginResponse(const char* stored_password, const char* challenge, char (&text)[33]) {
  TMD5Result inner;
  std::string joined = MD5Text(inner, stored_password != nullptr ? stored_password : "");
  joined += challenge != nullptr ? challenge : "";
  TMD5Result outer;
  std::memcpy(text, MD5Text(outer, joined.c_str()), 33);
}

void LogLoginResult(int32_t result, const char* user_name, const char* second_name) {
  switch (result) {
    case LOGIN_OK:
    case LOGIN_REFUSED:
      return;
    case LOGIN_PROTOCOL_ERROR:
      DebugOutTrace("Protocol failure on login of %s", user_name);
      return;
    case LOGIN_INTERFACE_VERSION:
      DebugOutTrace("Wrong interface version on login of %s", user_name);
      return;
    case LOGIN_UNKNOWN_USER:
      DebugOutTrace("Unknown user on login of %s", user_name);
      return;
    case LOGIN_SECOND_USER_MISSING:
      DebugOutTrace("Missing second user on login of %s", user_name);
      return;
    case LOGIN_PASSWORD_CORRUPT:
      DebugOutTrace("Password corrupt by login of %s", user_name);
      return;
    case LOGIN_WRONG_PASSWORD:
      DebugOutTrace("Wrong password by login of %s", user_name);
      return;
    case LOGIN_WRONG_SECOND_USER:
      DebugOutTrace("Wrong second user by login of %s with %s", user_name, second_name);
      return;
    case LOGIN_MISSING_RIGHTS:
      DebugOutTrace("Not enought rights by login of %s", user_name);
      return;
    case LOGIN_ALREADY_LOGGED_IN:
      DebugOutTrace("User %s is already logged in", user_name);
      return;
    default:
      DebugOutTrace("General failure by login of %s", user_name);
      return;
  }
}

CInternetServer::CInternetServer(bool keep_alive, int32_t thread_id, int32_t interface_version, int32_t interface_kind)
    : CQSMIIKomm(keep_alive, thread_id),
      m_interfaceVersion(interface_version),
      m_interfaceKind(interface_kind),
      m_threadId(thread_id) {}

CInternetServer::~CInternetServer() {
  try {
    Unregister();
  } catch (...) {
  }
}

void CInternetServer::FillInquiry(CCMD_Inquiry_Result& inquiry) {
  inquiry.m_makerName = "Quandrel GmbH";
  inquiry.m_productName = "Halcyra";
  inquiry.m_text3 = "";
  inquiry.m_text4 = "";
  const int32_t values[INQUIRY_VALUE_COUNT] = {
      0, 6, 0, 5, 1, GetClientLimit(PORT_KIND_DEVICE), GetClientLimit(PORT_KIND_USER), GetClientLimit(PORT_KIND_SETUP),
      0, 0, 0, 0, 0};
  for (int32_t i = 0; i < INQUIRY_VALUE_COUNT; ++i) inquiry.m_values[i] = values[i];
}

void CInternetServer::Fail(int32_t code_b, const char* text) { SendErrorReply(*this, 0, code_b, text); }

bool CInternetServer::ReadExpected(uint32_t expected, bool* request) {
  uint32_t id = 0;
  bool flag = false;
  if (WaitForCommand(id, flag, LOGIN_TIMEOUT_SECONDS) != WAIT_COMMAND_OK || id != expected) return false;
  if (request != nullptr) *request = flag;
  return true;
}

int32_t CInternetServer::Login(TLoginSession& session, IServerThreadCheckCountClientsCallback& callback) {
  CSocketThreadInfoBlock* block = nullptr;
  int32_t result = LOGIN_FAILED;
  try {
    uint32_t id = 0;
    bool request = false;
    if (WaitForCommand(id, request, LOGIN_TIMEOUT_SECONDS) != WAIT_COMMAND_OK) {
      result = LOGIN_PROTOCOL_ERROR;
    } else if (id == CMD_CONNECT_REQ) {
      m_firstRequest = id;
      m_twoUserLogin = 0;
      session.TwoUsers = false;
      session.SecondUserName = "";
      result = Guarded([&] { return SingleUserLogin(session, callback, block); });
    } else if (id == CMD_MULTI_CONNECT_REQ) {
      m_firstRequest = id;
      m_twoUserLogin = 1;
      session.TwoUsers = true;
      result = Guarded([&] { return TwoUserLogin(session, callback, block); });
    } else {
      result = LOGIN_PROTOCOL_ERROR;
    }
  } catch (const CIPConnectionException& error) {
    DebugOutTrace("IPEXCEPTION DURING LOGIN");
    DebugOutTrace("ERROR: %s", error.Message());
    result = LOGIN_FAILED;
  } catch (...) {
    DebugOutError("EXCEPTION IN LOGIN PROTOCOL");
    result = LOGIN_FAILED;
  }
  if (result != LOGIN_OK) {
    if (block != nullptr) {
      block->DetachFromUser();
      callback.SetInfoBlock(nullptr);  // drops the session's (last) reference
    }
    session.SessionKey = "";
    LogLoginResult(result, session.UserName.Text(), session.SecondUserName.Text());
  }
  return result;
}

int32_t CInternetServer::Admit(int32_t version, int32_t client_value,
                               IServerThreadCheckCountClientsCallback& callback) {
  callback.SetClientInfo(client_value);
  if (!callback.CheckCountClients(client_value, *this)) return LOGIN_REFUSED;
  if (version != m_interfaceVersion) {
    if (version < m_interfaceVersion) {
      Fail(LOGIN_ERROR_CLIENT_OLDER, "CONNECTION FAILED - WRONG INTERFACE NUMBER - CLIENT OLDER");
    } else {
      Fail(LOGIN_ERROR_SERVER_OLDER, "CONNECTION FAILED - WRONG INTERFACE NUMBER - SERVER OLDER");
    }
    DebugOutWarning(">> WRONG INTERFACE NUMBER: SERVER [%d] != CLIENT [%d]", m_interfaceVersion, version);
    return LOGIN_INTERFACE_VERSION;
  }
  return LOGIN_OK;
}

int32_t CInternetServer::SingleUserLogin(TLoginSession& session, IServerThreadCheckCountClientsCallback& callback,
                                         CSocketThreadInfoBlock*& block) {
  CCMD_ConnectReq_Params params;
  if (ReadConnectReqParams(GetReceiveBuffer(), params) != 0) return LOGIN_PROTOCOL_ERROR;
  session.UserName = params.m_userName.Text();
  if (const int32_t admitted = Admit(params.m_interfaceVersion, params.m_clientValue, callback); admitted != LOGIN_OK)
    return admitted;

  char challenge[33];
  MakeLoginChallenge(challenge);
  ReplyConnectReq(*this, challenge);

  CCMD_Connect_Params response;
  if (!ReadExpected(CMD_CONNECT) || ReadConnectParams(GetReceiveBuffer(), response) != 0) return LOGIN_PROTOCOL_ERROR;

  TaviServerGlobalVarsRef* globals = Directory(callback);
  if (globals == nullptr) return LOGIN_FAILED;
  CAutoMultiLock setup_lock(globals->GetSetupLock());
  CUserList* list = GetCurrentUserList(*globals);
  CUserListLock list_lock(list);
  CGeneralUser* user = list != nullptr ? FindListUser(*list, session.UserName.Text()) : nullptr;
  if (user == nullptr) {
    Fail(LOGIN_ERROR_USER_UNKNOWN, "CONNECTION FAILED - USER UNKNOWN");
    return LOGIN_UNKNOWN_USER;
  }
  if (UserKind(*user) == USER_KIND_CLIENT && !IsClientEnabled(*user)) {
    Fail(LOGIN_ERROR_USER_UNKNOWN, "CONNECTION FAILED - CLIENT DEACTIVATED");
    return LOGIN_UNKNOWN_USER;
  }
  if (UserKind(*user) == USER_KIND_OPERATOR && HasSecondUsers(*user)) {
    Fail(LOGIN_ERROR_ANOTHER_PASSWORD, "CONNECTION FAILED - ANOTHER PASSWORD REQUIRED");
    return LOGIN_SECOND_USER_MISSING;
  }
  if (!user->IsChecksumValid()) {
    Fail(LOGIN_ERROR_PASSWORD, "CONNECTION FAILED - PASSWORD CORRUPT");
    return LOGIN_PASSWORD_CORRUPT;
  }
  char expected[33];
  ComputeLoginResponse(user->GetPassword().c_str(), challenge, expected);
  if (std::strcmp(expected, response.m_response.Text()) != 0) {
    Fail(LOGIN_ERROR_PASSWORD, "CONNECTION FAILED - WRONG PASSWORD");
    return LOGIN_WRONG_PASSWORD;
  }
  m_grantedRights = user->GetAccessProfile();
  return Finish(*user, "", expected, session, callback, block);
}

int32_t CInternetServer::TwoUserLogin(TLoginSession& session, IServerThreadCheckCountClientsCallback& callback,
                                      CSocketThreadInfoBlock*& block) {
  CCMD_MultiConnectReq_Params params;
  if (ReadMultiConnectReqParams(GetReceiveBuffer(), params) != 0) return LOGIN_PROTOCOL_ERROR;
  session.UserName = params.m_userName1.Text();
  session.SecondUserName = params.m_userName2.Text();
  if (const int32_t admitted = Admit(params.m_interfaceVersion, params.m_clientValue, callback); admitted != LOGIN_OK)
    return admitted;

  char challenge[33];
  MakeLoginChallenge(challenge);
  ReplyMultiConnectReq(*this, challenge);

  CCMD_MultiConnect_Params responses;
  if (!ReadExpected(CMD_MULTI_CONNECT) || ReadMultiConnectParams(GetReceiveBuffer(), responses) != 0)
    return LOGIN_PROTOCOL_ERROR;

  if (SameTextNoCase(session.UserName.Text(), session.SecondUserName.Text())) {
    std::string text = "CONNECTION FAILED - AT LEAST TWO EQUAL USERNAMES ";
    text += session.UserName.Text();
    Fail(LOGIN_ERROR_EQUAL_NAMES, text.c_str());
    return LOGIN_UNKNOWN_USER;
  }
  TaviServerGlobalVarsRef* globals = Directory(callback);
  if (globals == nullptr) return LOGIN_FAILED;
  CAutoMultiLock setup_lock(globals->GetSetupLock());
  CUserList* list = GetCurrentUserList(*globals);
  CUserListLock list_lock(list);
  CGeneralUser* first = list != nullptr ? FindListUser(*list, session.UserName.Text()) : nullptr;
  CGeneralUser* second = list != nullptr ? FindListUser(*list, session.SecondUserName.Text()) : nullptr;
  if (second == nullptr) {
    Fail(LOGIN_ERROR_SECOND_USER_UNKNOWN, "CONNECTION FAILED - SECOND USER UNKNOWN");
    return LOGIN_UNKNOWN_USER;
  }
  if (first == nullptr || UserKind(*first) != USER_KIND_OPERATOR) {
    Fail(LOGIN_ERROR_USER_UNKNOWN, "CONNECTION FAILED - USER UNKNOWN");
    return LOGIN_UNKNOWN_USER;
  }
  if (!HasSecondUsers(*first)) {
    Fail(LOGIN_ERROR_ONE_PASSWORD, "CONNECTION FAILED - ONLY ONE PASSWORD REQUIRED");
    return LOGIN_WRONG_SECOND_USER;
  }
  if (!first->IsChecksumValid() || !second->IsChecksumValid()) {
    Fail(LOGIN_ERROR_PASSWORD, "CONNECTION FAILED - PASSWORD CORRUPT");
    return LOGIN_PASSWORD_CORRUPT;
  }
  char expected1[33];
  char expected2[33];
  ComputeLoginResponse(first->GetPassword().c_str(), challenge, expected1);
  ComputeLoginResponse(second->GetPassword().c_str(), challenge, expected2);
  if (std::strcmp(expected1, responses.m_response1.Text()) != 0 ||
      std::strcmp(expected2, responses.m_response2.Text()) != 0) {
    Fail(LOGIN_ERROR_PASSWORD, "CONNECTION FAILED - WRONG PASSWORD");
    return LOGIN_WRONG_PASSWORD;
  }
  m_grantedRights = first->GetAccessProfile() | second->GetAccessProfile();
  if (!IsSecondUserOf(*first, session.SecondUserName.Text())) {
    Fail(LOGIN_ERROR_SECOND_USER_UNKNOWN, "CONNECTION FAILED - SECOND USER UNKNOWN");
    return LOGIN_UNKNOWN_USER;
  }
  return Finish(*first, session.SecondUserName.Text(), expected1, session, callback, block);
}

template <class Steps>
int32_t CInternetServer::Guarded(Steps steps) {
  try {
    return steps();
  } catch (const CIPConnectionException& error) {
    LogConnectionError(error);
  } catch (const char* text) {
    DebugOutNotice("ACCESS ERROR: %s", text);
  }
  return LOGIN_FAILED;
}

TaviServerGlobalVarsRef* CInternetServer::Directory(IServerThreadCheckCountClientsCallback& callback) {
  TaviServerGlobalVarsRef* globals = callback.GetServerDirectory();
  if (globals == nullptr) Fail(LOGIN_ERROR_GENERAL, "CONNECTION FAILED - GENERAL FAILURE");
  return globals;
}

int32_t CInternetServer::Finish(CGeneralUser& user, const char* second_name, const char* expected,
                                TLoginSession& session, IServerThreadCheckCountClientsCallback& callback,
                                CSocketThreadInfoBlock*& block) {
  const int32_t registered = Register(user, second_name, callback, block);
  if (registered != LOGIN_OK) {
    Fail(LOGIN_ERROR_GENERAL, "CONNECTION FAILED - ACCESS DENIED");
    return registered;
  }
  TMD5Result key;
  session.SessionKey = MD5Text(key, expected);
  if (m_twoUserLogin != 0) {
    ReplyMultiConnect(*this, m_threadId);
  } else {
    ReplyConnect(*this, m_threadId);
  }
  return LOGIN_OK;
}

int32_t CInternetServer::Register(CGeneralUser& user, const char* second_name,
                                  IServerThreadCheckCountClientsCallback& callback, CSocketThreadInfoBlock*& block) {
  DebugOut("** login:: act: %#0x,  needs:%#0x, serv: #%0x", m_grantedRights, m_requiredRight, 255);
  if (((m_grantedRights & m_requiredRight) & 0xFF) == 0) {
    DebugOut("** login:: not enought rights");
    return LOGIN_MISSING_RIGHTS;
  }
  if (user.HasLogin() && (user.GetAccessProfile() & kMultiLoginBit) == 0) {
    DebugOut("** login:: already logged in");
    return LOGIN_ALREADY_LOGGED_IN;
  }
  block = new CSocketThreadInfoBlock(m_threadId, callback.GetPortKind(), second_name, GetPeerAddressText(), &user);
  if (TaviServerGlobalVarsRef* globals = callback.GetServerDirectory())
    block->SetSetupGeneration(globals->AcquireSetupGeneration());
  user.AddInfoBlock(block);
  callback.SetInfoBlock(block);  // the creation's reference passes to the session
  m_userId = user.GetUserID();
  return LOGIN_OK;
}

int32_t CInternetServer::RefuseClient(int32_t code_a, int32_t code_b, const char* text) {
  try {
    TMD5Result seed;
    const char* challenge = MD5Text(seed, kRefusalSeed);
    const bool two_users = m_firstRequest == CMD_MULTI_CONNECT_REQ;
    if (two_users) {
      ReplyMultiConnectReq(*this, challenge);
    } else {
      ReplyConnectReq(*this, challenge);
    }
    bool request = false;
    if (!ReadExpected(two_users ? CMD_MULTI_CONNECT : CMD_CONNECT, &request)) return 0;
    int32_t status = 0;
    if (two_users) {
      CCMD_MultiConnect_Params params;
      status = ReadMultiConnectParams(GetReceiveBuffer(), params);
    } else {
      CCMD_Connect_Params params;
      status = ReadConnectParams(GetReceiveBuffer(), params);
    }
    if (status == 0 && request) SendErrorReply(*this, code_a, code_b, text);
  } catch (const CIPConnectionException& error) {
    LogConnectionError(error);
  }
  return 0;
}
