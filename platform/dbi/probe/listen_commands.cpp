// The listeners: a server or raw listener on a port whose callback prints each
// notification and answers a fixed code.
#include <chrono>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/exception.h"
#include "framework/base/text_convert.h"
#include "framework/probe/probe.h"
#include "platform/dbi/exports/handle_lists.h"
#include "platform/dbi/listener/raw_listener.h"
#include "platform/dbi/listener/server_listener.h"
#include "platform/dbi/registry/client_setup/client_setup.h"
#include "platform/dbi/server/remote_server.h"

namespace zantor_probe {

namespace {

std::mutex print_lock;

constexpr int kListenWaitMs = 10000;

void Print(const std::string& line) {
  std::lock_guard<std::mutex> guard(print_lock);
  std::cout << line << std::endl;
}

struct ListenOptions {
  int32_t code = 0;
  bool ping = false;
};

std::string Wide(const char16_t* text) { return text != nullptr ? Zantor::WideToUtf8(text) : ""; }

// attached, the peer's id (the server's main user id), value and byte.
void PrintAttached(uint32_t handle) {
  const Zantor::ReferencePointer<TPlxRemoteServer> server = ServerHandles().FindAs<TPlxRemoteServer>(handle);
  Zantor::Guid id{};
  server->GetMainUserID(id);
  Print("attached\t" + ToHex(reinterpret_cast<const uint8_t*>(&id), sizeof id) + "\t" +
        std::to_string(server->PeerValue()) + "\t" + std::to_string(server->PeerByte()));
}

// setup, the root's GUID and its number of sub nodes.
void PrintSetup(uint32_t handle) {
  const Zantor::ReferencePointer<CPlxClientSetup> setup = ConfigurationTreeHandles().FindAs<CPlxClientSetup>(handle);
  const Zantor::Guid& root = setup->Root()->NodeGuid();
  Print("setup\t" + ToHex(reinterpret_cast<const uint8_t*>(&root), sizeof root) + "\t" +
        std::to_string(setup->Root()->SubNodeCount()));
}

void PingAttached(uint32_t handle) {
  try {
    ServerHandles().FindAs<TPlxRemoteServer>(handle)->Ping(8);
    Print("ping\tok");
  } catch (const Zantor::ZantorException& e) {
    Print("ping\tfailed\t" + e.Message());
  }
}

// notify, size, value, name, host, server and setup handles, XML, id, state, code.
void Notified(uintptr_t user, TServerNotification* record, int32_t* code) {
  const auto& options = *reinterpret_cast<const ListenOptions*>(user);
  Print("notify\t" + std::to_string(record->Size) + "\t" + std::to_string(record->Value) + "\t" +
        Wide(record->ServerName) + "\t" + Wide(record->PeerHost) + "\t" + std::to_string(record->Server) + "\t" +
        std::to_string(record->ClientSetup) + "\t" + (record->Xml != nullptr ? record->Xml : "") + "\t" +
        ToHex(record->Id, sizeof record->Id) + "\t" + std::to_string(record->State) + "\t" +
        std::to_string(*code));
  if (record->State == 0) *code = options.code;
  if (record->State == 1) {
    PrintAttached(record->Server);
    if (record->ClientSetup != 0) PrintSetup(record->ClientSetup);
    if (options.ping) PingAttached(record->Server);
  }
}

// listen PORT PASSWORD-TEXT [--bytes HEX] [--raw] [--code N] [--for MS] [--ping]
//        [--limits TOTAL PER-ADDRESS HANDSHAKES FIRST-MESSAGE-MS]
// Prints "listening" once the port listens ("not listening" when it does not
// within 10 s: a port another socket holds); without --for it then reads lines
// from stdin: "stop", "start" (the same port again), and ends at their end.
// Without --code no callback is set. --limits replaces the limits of the
// connections without login.
void Listen(const Args& args) {
  NeedArgs(args, 2);
  const int32_t port = int32_t(ToInt(args[0]));
  const std::string& text = args[1];
  std::vector<uint8_t> bytes;
  bool raw = false;
  bool with_callback = false;
  int64_t for_ms = -1;
  ListenerLimits limits;
  // The listener's work items may still call back after the command has ended.
  static ListenOptions options;
  options = ListenOptions{};
  for (size_t i = 2; i < args.size(); ++i) {
    const std::string& option = args[i];
    const bool has_value = i + 1 < args.size();
    if (option == "--raw") {
      raw = true;
    } else if (option == "--ping") {
      options.ping = true;
    } else if (option == "--bytes" && has_value) {
      bytes = FromHex(args[++i]);
    } else if (option == "--code" && has_value) {
      options.code = int32_t(ToInt(args[++i]));
      with_callback = true;
    } else if (option == "--for" && has_value) {
      for_ms = ToInt(args[++i]);
    } else if (option == "--limits" && i + 4 < args.size()) {
      limits.total = size_t(ToUInt(args[++i]));
      limits.per_address = size_t(ToUInt(args[++i]));
      limits.handshakes = size_t(ToUInt(args[++i]));
      limits.first_message_ms = int(ToInt(args[++i]));
    } else {
      throw UsageError("unknown option: " + option);
    }
  }
  Zantor::ReferencePointer<MrvBaseListener> listener;
  if (raw) {
    listener = new MrvRawListener();
  } else {
    listener = new MrvServerListener(ServerHandles(), ConfigurationTreeHandles(),
                                     with_callback ? &Notified : nullptr, reinterpret_cast<uintptr_t>(&options));
  }
  listener->SetLimits(limits);
  // The listener's thread opens a given port after StartListen returned: "listening" once it listens.
  const auto start = [&] {
    listener->StartListen(port, text.c_str(), bytes.empty() ? nullptr : bytes.data(), uint32_t(bytes.size()));
    Print(port == 0 || AwaitOwnListeningPort(port, kListenWaitMs) ? "listening" : "not listening");
  };
  start();
  if (for_ms >= 0) {
    std::this_thread::sleep_for(std::chrono::milliseconds(for_ms));
  } else {
    for (std::string line; std::getline(std::cin, line);) {
      if (line == "stop") {
        listener->StopListen();
        Print("stopped");
      } else if (line == "start") {
        start();
      }
    }
  }
  listener->StopListen();
  Print("stopped");
}

const Command kCommands[] = {
    {"listen",
     "<port> <password text> [--bytes hex] [--raw] [--code n] [--for ms] [--ping] "
     "[--limits <total> <per address> <handshakes> <first message ms>]",
     Listen},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
