// The remote server: connect parameters, the connect with a printing progress
// callback, the explicit login, the internal switch and the disconnect.
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "compat/outside/rasapi32/rasapi32.h"
#include "framework/base/guid.h"
#include "framework/base/text_convert.h"
#include "framework/probe/probe.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/server/internal_switch.h"
#include "platform/dbi/server/remote_server.h"

namespace zantor_probe {

namespace {

using Zantor::ReferencePointer;

std::mutex print_lock;

void Print(const std::string& line) {
  std::lock_guard<std::mutex> guard(print_lock);
  std::cout << line << std::endl;
}

// Entropy given as hex bytes, or with --*-key-text as a NUL-terminated text (length 0).
struct Secret {
  std::string encoded;
  std::vector<uint8_t> key;
  bool key_is_text = false;
  bool has_key = false;

  const char* Password() const { return encoded.empty() ? nullptr : encoded.c_str(); }
  const void* Key() const { return has_key ? key.data() : nullptr; }
  uint32_t KeyLength() const { return key_is_text ? 0 : static_cast<uint32_t>(key.size()); }
  void SetKeyHex(const std::string& hex) {
    key = FromHex(hex);
    has_key = true;
    key_is_text = false;
  }
  void SetKeyText(const std::string& text) {
    key.assign(text.begin(), text.end());
    key.push_back(0);
    has_key = true;
    key_is_text = true;
  }
};

struct LoginUser {
  std::u16string name;
  Secret secret;
};

// <user>:<encoded>[:<key hex>]
LoginUser ParseLoginUser(const std::string& text) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) throw UsageError("expected <user>:<encoded>[:<key hex>]");
  LoginUser user;
  user.name = Zantor::Utf8ToWide(text.substr(0, colon));
  const size_t key = text.find(':', colon + 1);
  user.secret.encoded = text.substr(colon + 1, key == std::string::npos ? std::string::npos : key - colon - 1);
  if (key != std::string::npos) user.secret.SetKeyHex(text.substr(key + 1));
  return user;
}

struct Options {
  std::u16string host;
  int32_t algorithm = 0;
  std::u16string user, second_user, tp;
  Secret first, second;
  int32_t timeout = 0;
  int32_t bandwidth = 0;
  std::optional<std::string> dial;
  std::u16string phone_book;
  std::vector<std::vector<LoginUser>> logins;
  bool digest_mode = false;
  bool connect = true;
  std::optional<double> cancel_at;
  bool switch_client = false;
  bool reopen = false;
  std::vector<std::pair<std::vector<uint8_t>, uint8_t>> sends;
  int64_t hold_ms = 0;
};

Options ParseOptions(const Args& args) {
  NeedArgs(args, 1);
  Options o;
  o.host = Zantor::Utf8ToWide(args[0]);
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& name = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(name + " needs a value");
      return args[++i];
    };
    if (name == "--algorithm") {
      o.algorithm = static_cast<int32_t>(ToInt(value()));
    } else if (name == "--user") {
      o.user = Zantor::Utf8ToWide(value());
    } else if (name == "--password") {
      o.first.encoded = value();
    } else if (name == "--key") {
      o.first.SetKeyHex(value());
    } else if (name == "--key-text") {
      o.first.SetKeyText(value());
    } else if (name == "--second-user") {
      o.second_user = Zantor::Utf8ToWide(value());
    } else if (name == "--second-password") {
      o.second.encoded = value();
    } else if (name == "--second-key") {
      o.second.SetKeyHex(value());
    } else if (name == "--timeout") {
      o.timeout = static_cast<int32_t>(ToInt(value()));
    } else if (name == "--bandwidth") {
      o.bandwidth = static_cast<int32_t>(ToInt(value()));
    } else if (name == "--tp") {
      o.tp = Zantor::Utf8ToWide(value());
    } else if (name == "--dial") {
      o.dial = value();
    } else if (name == "--phonebook") {
      o.phone_book = Zantor::Utf8ToWide(value());
    } else if (name == "--login") {
      std::vector<LoginUser> users;
      const std::string& text = value();
      const size_t comma = text.find(',');
      users.push_back(ParseLoginUser(text.substr(0, comma)));
      if (comma != std::string::npos) users.push_back(ParseLoginUser(text.substr(comma + 1)));
      o.logins.push_back(std::move(users));
    } else if (name == "--digest-mode") {
      o.digest_mode = true;
    } else if (name == "--no-connect") {
      o.connect = false;
    } else if (name == "--cancel-at") {
      o.cancel_at = static_cast<double>(ToInt(value()));
    } else if (name == "--switch") {
      o.switch_client = true;
    } else if (name == "--reopen") {
      o.reopen = true;
    } else if (name == "--send") {
      const std::string& text = value();
      const size_t colon = text.find(':');
      if (colon == std::string::npos) throw UsageError("--send <hex>:<trailing hex>");
      const std::vector<uint8_t> trailing = FromHex(text.substr(colon + 1));
      o.sends.emplace_back(FromHex(text.substr(0, colon).empty() ? "-" : text.substr(0, colon)),
                           trailing.empty() ? 0 : trailing[0]);
    } else if (name == "--hold") {
      o.hold_ms = ToInt(value());
    } else {
      throw UsageError("unknown option: " + name);
    }
  }
  return o;
}

// Prints each new position; answers false from the cancel percentage on.
struct Progress {
  std::optional<double> cancel_at;
  int64_t last = -1;

  static bool Callback(void* context, uint32_t position, uint32_t total) {
    auto& self = *static_cast<Progress*>(context);
    if (position != self.last) {
      self.last = position;
      Print("progress\t" + std::to_string(position) + "\t" + std::to_string(total));
    }
    return !self.cancel_at || double(position) / double(total) * 100.0 < *self.cancel_at;
  }
};

void PrintSwitchCall(void*, int32_t kind, const void* data, int32_t length) {
  const std::string bytes =
      data == nullptr ? "-" : ToHex(static_cast<const uint8_t*>(data), PLXDBI_SWITCH_RECORD_SIZE);
  Print("callback\t" + std::to_string(kind) + "\t" + std::to_string(length) + "\t" + bytes);
}

void PrintState(const char* label, TPlxServer& server) {
  int32_t reason = 0;
  const bool connected = server.Connected(&reason);
  Print(std::string(label) + "\t" + (connected ? "1" : "0") + "\t" + std::to_string(reason));
}

// Until standard input ends or the time is up.
void Hold(int64_t ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  char scratch[256];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return;
    pollfd input{STDIN_FILENO, POLLIN, 0};
    if (poll(&input, 1, static_cast<int>(left.count())) <= 0) return;
    if (read(STDIN_FILENO, scratch, sizeof scratch) <= 0) return;
  }
}

void PrintLoginState(TPlxRemoteServer& server) {
  PrintState("connected", server);
  Print("random\t" + Zantor::WideToUtf8(server.GetLoginRandomString()));
  Zantor::Guid user_id{};
  const bool known = server.GetMainUserID(user_id);
  Print("userid\t" + Zantor::GuidToString(user_id) + "\t" + (known ? "1" : "0"));
  Print("cmdver\t" + std::to_string(server.GetServerCommandVersion()));
  Print("switch\t" + std::to_string(server.SupportsInternalSwitch() ? 1 : 0));
  if (!server.Connected(nullptr)) return;
  Print("compression\t" + std::to_string(server.GetConnection()->Connection()->IsCompressionActive() ? 1 : 0));
  Print("local\t" + std::to_string(server.IsLocalConnection() ? 1 : 0));
}

void RunLogin(TPlxRemoteServer& server, const std::vector<LoginUser>& users, bool digest_mode) {
  TPlxServerLoginParams record{};
  record.Size = sizeof record;
  record.DigestMode = digest_mode ? PLXDBI_LOGIN_DIGEST_MODE : 0;
  record.User = users[0].name.c_str();
  record.Password = users[0].secret.Password();
  record.Key = users[0].secret.Key();
  record.KeyLength = users[0].secret.KeyLength();
  if (users.size() > 1) {
    record.SecondUser = users[1].name.c_str();
    record.SecondPassword = users[1].secret.Password();
    record.SecondKey = users[1].secret.Key();
    record.SecondKeyLength = users[1].secret.KeyLength();
  }
  Print("login\t" + std::to_string(server.Login(&record)));
}

// Prints "progress POSITION TOTAL" per new position, "result", "connected
// 0|1 REASON", "random", "userid GUID KNOWN", "cmdver", "switch", and while
// connected "compression" and "local"; with --dial "dial STATE ERROR"; then
// "login RESULT" per --login and the state again; with --switch "open", each
// callback as "callback KIND LENGTH HEX|-" (--reopen: "open" twice), "sent" per --send, after the hold
// "closed" twice and "dropped N"; last "disconnected 0|1 REASON".
void Remote(const Args& args) {
  const Options o = ParseOptions(args);
  ReferencePointer<TPlxRemoteServer> server(new TPlxRemoteServer(u"probe"));

  RASDIALPARAMSW dial{};
  dial.dwSize = sizeof dial;
  TPlxServerConnectParams record{};
  record.Size = sizeof record;
  if (o.dial) {
    const std::u16string entry = Zantor::AnsiToWide(*o.dial);
    if (entry.size() >= std::size(dial.szEntryName)) throw UsageError("entry name too long");
    std::memcpy(dial.szEntryName, entry.data(), entry.size() * sizeof(char16_t));
    record.DialParams = &dial;
  }
  record.PhoneBook = o.phone_book.empty() ? nullptr : o.phone_book.c_str();
  record.Address = o.host.c_str();
  record.Tp = o.tp.c_str();
  record.Timeout = o.timeout;
  record.Bandwidth = o.bandwidth;
  record.User = o.user.c_str();
  record.Password = o.first.Password();
  record.Key = o.first.Key();
  record.KeyLength = o.first.KeyLength();
  record.SecondUser = o.second_user.c_str();
  record.SecondPassword = o.second.Password();
  record.SecondKey = o.second.Key();
  record.SecondKeyLength = o.second.KeyLength();
  record.TcpCryptAlgorithm = o.algorithm;
  server->SetConnectParams(&record, ResolveConnectAlgorithm(record.TcpCryptAlgorithm), 0);

  if (o.connect) {
    Progress progress{o.cancel_at};
    Print("result\t" + std::to_string(server->Connect(&Progress::Callback, &progress)));
    if (o.dial) {
      const TRemoteConnectThread& thread = server->RemoteConnectThread();
      Print("dial\t" + std::to_string(thread.DialState()) + "\t" + std::to_string(thread.DialError()));
    }
    PrintLoginState(*server);
  }
  for (const std::vector<LoginUser>& users : o.logins) RunLogin(*server, users, o.digest_mode);
  if (!o.logins.empty()) PrintLoginState(*server);

  if (o.switch_client) {
    ReferencePointer<TInternalSwitchClient> client(new TInternalSwitchClient(server.Get()));
    client->OpenPushCallback(&PrintSwitchCall, nullptr);
    Print("open");
    if (o.reopen) {
      client->OpenPushCallback(&PrintSwitchCall, nullptr);
      Print("open");
    }
    for (const auto& [data, trailing] : o.sends) {
      client->Send(data.data(), static_cast<int32_t>(data.size()), trailing);
      Print("sent");
    }
    Hold(o.hold_ms);
    client->CloseCallback();
    Print("closed");
    client->CloseCallback();
    Print("closed");
    Print("dropped\t" + std::to_string(client->DroppedNotifications()));
  } else {
    Hold(o.hold_ms);
  }
  server->Disconnect(2000);
  PrintState("disconnected", *server);
}

const Command kCommands[] = {
    {"remote",
     "<host[:port]> [--algorithm n] [--user u --password encoded [--key hex|--key-text text]] "
     "[--second-user u --second-password encoded [--second-key hex]] [--timeout ms] [--bandwidth n] [--tp text] "
     "[--dial entry [--phonebook path]] [--login user:encoded[:key][,user:encoded[:key]]]... [--digest-mode] "
     "[--no-connect] [--cancel-at percent] [--switch [--reopen]] [--send hex:trailing]... [--hold ms]",
     Remote},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
