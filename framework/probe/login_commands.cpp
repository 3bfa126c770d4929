// Commands for command ids and the login exchange. The exchange runs against
// a scripted connection: each request is printed as "request TAB <hex>" and
// answered with the next answer argument ("none": completed without an answer).
// Its scramble form is "<" text ">", its digest password "|" challenge.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "framework/base/command_id.h"
#include "framework/base/guid.h"
#include "framework/base/login_exchange.h"
#include "framework/base/text_convert.h"
#include "framework/probe/probe.h"

namespace zantor_probe {

namespace {

// cmdid <group>:<command>...: the 7 bytes of each id, one line each.
void CmdId(const Args& args) {
  NeedArgs(args, 1);
  for (const std::string& pair : args) {
    const size_t colon = pair.find(':');
    if (colon == std::string::npos) throw UsageError("expected <group>:<command>");
    Zantor::Buffer::PtrType buffer = BufferFromHex("-");
    Zantor::Client::WriteCommandId(*buffer, uint8_t(ToUInt(pair.substr(0, colon))),
                                   uint32_t(ToUInt(pair.substr(colon + 1))));
    std::cout << ToHex(buffer->Data(), buffer->DataSize()) << "\n";
  }
}

// cmdid-read <hex>: "1 TAB group TAB command TAB remaining" or "0 TAB remaining".
void CmdIdRead(const Args& args) {
  NeedArgs(args, 1);
  Zantor::Buffer::PtrType buffer = BufferFromHex(args[0]);
  uint8_t group = 0;
  uint32_t command = 0;
  if (Zantor::Client::ReadCommandHeader(*buffer, group, command)) {
    std::cout << "1\t" << int(group) << '\t' << command << '\t' << buffer->Remaining() << "\n";
  } else {
    std::cout << "0\t" << buffer->Remaining() << "\n";
  }
}

class ScriptedConnection : public Zantor::LoginConnection {
 public:
  ScriptedConnection(std::vector<std::string> answers, std::optional<std::u16string> address)
      : answers_(std::move(answers)), address_(std::move(address)) {}

  Zantor::Buffer::PtrType SendRequest(const Zantor::Buffer::PtrType& request) override {
    std::cout << "request\t" << ToHex(request->Data(), request->DataSize()) << "\n";
    if (next_ >= answers_.size() || answers_[next_] == "none") {
      ++next_;
      return {};
    }
    return BufferFromHex(answers_[next_++]);
  }
  void EnableCompression() override { std::cout << "compression\ton\n"; }
  std::optional<std::u16string> LocalAddressText() const override { return address_; }

 private:
  std::vector<std::string> answers_;
  size_t next_ = 0;
  std::optional<std::u16string> address_;
};

Zantor::LoginUser ParseUser(const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) throw UsageError("expected <name>:<password>");
  return {Zantor::Utf8ToWide(text.substr(0, colon)), Zantor::Utf8ToWide(text.substr(colon + 1))};
}

// login <mode> <users> <tp> <kpalv> <bw> <timeo> <local address|-> [answer...]
// mode: challenge (the challenge request alone), password, two, digest;
// users: <name>:<password>[,<name>:<password>]. Prints the requests, then
// "challenge TAB text" or "result TAB code TAB second TAB text TAB userid TAB
// internalswitch TAB async TAB cmdver TAB samopmode".
void Login(const Args& args) {
  NeedArgs(args, 7);
  const std::string& mode = args[0];
  std::vector<Zantor::LoginUser> users;
  for (size_t start = 0; start <= args[1].size();) {
    size_t comma = args[1].find(',', start);
    if (comma == std::string::npos) comma = args[1].size();
    users.push_back(ParseUser(args[1].substr(start, comma - start)));
    start = comma + 1;
  }
  Zantor::LoginSettings settings;
  settings.tp = Zantor::Utf8ToWide(args[2]);
  settings.keep_alive = ToUInt(args[3]) != 0;
  settings.bandwidth = uint32_t(ToUInt(args[4]));
  settings.timeout_ms = uint32_t(ToUInt(args[5]));
  std::optional<std::u16string> address;
  if (args[6] != "-") address = Zantor::Utf8ToWide(args[6]);
  ScriptedConnection connection(Args(args.begin() + 7, args.end()), address);

  const auto scramble = [](const std::u16string& text) { return u"<" + text + u">"; };
  const auto digest = [](const std::u16string& password, const std::u16string& challenge) {
    return password + u"|" + challenge;
  };
  Zantor::LoginResult result;
  if (mode == "challenge") {
    const std::u16string challenge = Zantor::RequestLoginChallenge(connection);
    std::cout << "challenge\t" << Zantor::WideToUtf8(challenge) << "\n";
    return;
  } else if (mode == "password") {
    result = Zantor::LoginWithPassword(connection, users.at(0), settings, scramble);
  } else if (mode == "two") {
    if (users.size() < 2) throw UsageError("two users needed");
    result = Zantor::LoginWithTwoPasswords(connection, users[0], users[1], settings, scramble);
  } else if (mode == "digest") {
    result = Zantor::LoginWithChallenge(connection, users[0], users.size() > 1 ? &users[1] : nullptr, settings,
                                        digest, scramble);
  } else {
    throw UsageError("unknown mode " + mode);
  }
  std::cout << "result\t" << result.result_code << '\t' << result.second_code << '\t' << result.answer_text
            << '\t' << Zantor::GuidToString(result.user_id) << '\t' << int(result.internal_switch) << '\t'
            << (result.async ? 1 : 0) << '\t' << result.command_version << '\t'
            << int(result.sam_operation_mode) << "\n";
}

const Command kCommands[] = {
    {"cmdid", "<group>:<command>...", CmdId},
    {"cmdid-read", "<hex>", CmdIdRead},
    {"login", "<challenge|password|two|digest> <user>:<pw>[,<user>:<pw>] <tp> <kpalv> <bw> <timeo> <address|-> [answer-hex|none]...",
     Login},
};

ProbeCommands registered(kCommands);

}  // namespace

}  // namespace zantor_probe
