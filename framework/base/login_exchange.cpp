#include "framework/base/login_exchange.h"

#include "framework/base/buffer_pool.h"
#include "framework/base/command_id.h"
#include "framework/base/module.h"
#include "framework/base/system_info.h"
#include "framework/comm/command_result.h"

namespace Zantor {
namespace {

// Sends the request and checks the answer's status byte; the answer's fields follow.
template <class CommandType>
Buffer::PtrType Exchange(LoginConnection& connection, const Buffer::PtrType& request) {
  Buffer::PtrType answer = connection.SendRequest(request);
  if (!answer) {
    throw CommandResultException(std::string("timeout in receiving command: ") + CommandType::kName +
                                 " result type: " + CommandType::kResultName);
  }
  CheckCommandResult(*answer);
  return answer;
}

template <class CommandType>
Buffer::PtrType NewCommand(LoginConnection& connection) {
  Buffer::PtrType request = connection.NewRequestBuffer();
  Client::WriteCommandId(*request, CommandType::kGroup, CommandType::kCommand);
  return request;
}

void AddSettings(ValueList& login, const LoginSettings& settings, const ScrambleLoginTextFunction& scramble) {
  login.Add("tp", scramble(settings.tp));
  login.Add("kpalv", settings.keep_alive);
  login.Add("bw", settings.bandwidth);
  login.Add("timeo", settings.timeout_ms);
}

}  // namespace

Buffer::PtrType LoginConnection::NewRequestBuffer() { return BufferPool::Instance()->Allocate(0); }

std::u16string RequestLoginChallenge(LoginConnection& connection) {
  using Command = DefaultCommandsConstants::LoginRequestCommand;
  Buffer::PtrType request = NewCommand<Command>(connection);
  request->WriteWideString(u"*");
  Buffer::PtrType answer = Exchange<Command>(connection, request);
  std::u16string challenge;
  answer->ReadWideString(challenge);
  return challenge;
}

LoginResult SendLogin(LoginConnection& connection, const ValueList& login) {
  using Command = DefaultCommandsConstants::LoginUserCommand;
  try {
    ValueList list = login;
    list.Add("zip", true);
    list.Add("appfn", ModuleFileName(nullptr, kModuleFileNameOnly));
    if (std::optional<std::u16string> address = connection.LocalAddressText()) list.Add("adt_lip", *address);
    std::u16string text;
    GetUserNameText(text);
    list.Add("adt_usr", text);
    text.clear();
    GetComputerNameText(text);
    list.Add("adt_cmp", text);

    Buffer::PtrType request = NewCommand<Command>(connection);
    list.WriteToBuffer(*request);
    Buffer::PtrType answer = Exchange<Command>(connection, request);

    LoginResult result;
    ValueList answer_list("loginResult");
    answer->ReadString(result.answer_text);
    result.result_code = answer->ReadInt32();
    result.second_code = answer->ReadInt32();
    answer_list.ReadFromBuffer(*answer);

    bool zip = false;
    if (answer_list.TryGetBool("zip", zip) && zip) connection.EnableCompression();
    answer_list.TryGetByte("internalswitch", result.internal_switch);
    if (result.result_code == 0) answer_list.TryGetGuid("userid", result.user_id);
    answer_list.TryGetBool("async", result.async);
    answer_list.TryGetInt32("cmdver", result.command_version);
    answer_list.TryGetByte("samopmode", result.sam_operation_mode);
    return result;
  } catch (...) {
    LoginResult failed;
    failed.result_code = 5;
    return failed;
  }
}

LoginResult LoginWithPassword(LoginConnection& connection, const LoginUser& user,
                              const LoginSettings& settings, const ScrambleLoginTextFunction& scramble) {
  ValueList login("login");
  login.Add("un", scramble(user.name));
  login.Add("pw", user.password);
  AddSettings(login, settings, scramble);
  return SendLogin(connection, login);
}

LoginResult LoginWithTwoPasswords(LoginConnection& connection, const LoginUser& first,
                                  const LoginUser& second, const LoginSettings& settings,
                                  const ScrambleLoginTextFunction& scramble) {
  ValueList login("login");
  for (const LoginUser* user : {&first, &second}) {
    login.Add("un", scramble(user->name));
    login.Add("pw", user->password);
  }
  AddSettings(login, settings, scramble);
  return SendLogin(connection, login);
}

LoginResult LoginWithChallenge(LoginConnection& connection, const LoginUser& first,
                               const LoginUser* second, const LoginSettings& settings,
                               const LoginDigestFunction& digest, const ScrambleLoginTextFunction& scramble) {
  const std::u16string challenge = RequestLoginChallenge(connection);
  const bool credentials = second != nullptr || first.name != kAutoLoginUser;
  const LoginUser first_digest{first.name, credentials ? digest(first.password, challenge) : std::u16string()};
  if (second == nullptr) return LoginWithDigests(connection, first_digest, nullptr, settings, scramble);
  const LoginUser second_digest{second->name, digest(second->password, challenge)};
  return LoginWithDigests(connection, first_digest, &second_digest, settings, scramble);
}

LoginResult LoginWithDigests(LoginConnection& connection, const LoginUser& first, const LoginUser* second,
                             const LoginSettings& settings, const ScrambleLoginTextFunction& scramble) {
  ValueList login("login");
  login.Add("tp", scramble(settings.tp));
  login.Add("bw", settings.bandwidth);
  login.Add("kpalv", settings.keep_alive);
  login.Add("timeo", settings.timeout_ms);
  if (second != nullptr || first.name != kAutoLoginUser) {
    login.Add("un", scramble(first.name));
    login.Add("pw", first.password);
  }
  if (second != nullptr) {
    login.Add("un", scramble(second->name));
    login.Add("pw", second->password);
  }
  return SendLogin(connection, login);
}

}  // namespace Zantor
