// The dial-up link: a dial of a phone-book entry with a printing progress sink.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "compat/event.h"
#include "framework/base/text_convert.h"
#include "framework/probe/probe.h"
#include "platform/dbi/server/ras.h"

namespace zantor_probe {

namespace {

std::mutex print_lock;

void Print(const std::string& line) {
  std::lock_guard<std::mutex> guard(print_lock);
  std::cout << line << std::endl;
}

std::string HandleText(RasConnectionHandle handle) {
  return std::to_string(reinterpret_cast<uintptr_t>(handle));
}

class PrintingProgress : public Zantor::RasConnectionProgress {
 public:
  void OnConnectionState(bool from_queue, int32_t state) override {
    Print("state\t" + std::to_string(from_queue ? 1 : 0) + "\t" + std::to_string(state));
  }
  void OnRedialCountdown(int32_t seconds) override { Print("countdown\t" + std::to_string(seconds)); }
};

// Calls Abort after the given time unless the dial ended first.
class AbortTimer {
 public:
  AbortTimer(Zantor::RasConnection& link, std::optional<int64_t> after_ms) {
    if (!after_ms) return;
    thread_ = std::thread([this, &link, ms = *after_ms] {
      if (done_.Wait(static_cast<int>(ms))) return;
      link.Abort();
      Print("abort");
    });
  }
  ~AbortTimer() { Stop(); }
  void Stop() {
    done_.Set();
    if (thread_.joinable()) thread_.join();
  }

 private:
  compat::Event done_{compat::EventReset::kManual};
  std::thread thread_;
};

// Prints "accepted" or "refused", class, code and message.
void ReplaceDialParams(Zantor::RasConnection& link, const RASDIALPARAMSW& params, uint32_t size) {
  std::vector<uint8_t> record(std::max<uint32_t>(size, sizeof size));
  std::memcpy(record.data(), &params, std::min<size_t>(record.size(), sizeof params));
  std::memcpy(record.data(), &size, sizeof size);
  try {
    link.SetDialParams(record.data(), nullptr);
    Print("accepted");
  } catch (const Zantor::ZantorException& e) {
    Print("refused\t" + std::to_string(e.ClassValue()) + "\t" + std::to_string(e.ErrorCode()) + "\t" + e.Message());
  }
}

// Prints every progress call, "abort" when --abort-after fired, then
// "connected" (0 or 1), "handle", the projection's "local" and "server"
// addresses, and the closing "hangup" (result, milliseconds) with the handle
// after it. A raised error is printed after "handle".
void Dial(const Args& args) {
  NeedArgs(args, 1);
  Zantor::RasConnection link;
  std::optional<int64_t> abort_after;
  std::optional<uint32_t> params_size;
  bool extensions = false;
  bool twice = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const bool has_value = i + 1 < args.size();
    if (args[i] == "--phonebook" && has_value) {
      link.SetPhoneBook(Zantor::AnsiToWide(args[++i]));
    } else if (args[i] == "--abort-after" && has_value) {
      abort_after = ToInt(args[++i]);
    } else if (args[i] == "--step" && has_value) {
      link.SetCountdownStep(ToInt(args[++i]));
    } else if (args[i] == "--connect-timeout" && has_value) {
      link.SetConnectTimeout(ToInt(args[++i]));
    } else if (args[i] == "--hangup-wait" && has_value) {
      link.SetHangUpWait(ToInt(args[++i]));
    } else if (args[i] == "--params-size" && has_value) {
      params_size = static_cast<uint32_t>(ToUInt(args[++i]));
    } else if (args[i] == "--extensions") {
      extensions = true;
    } else if (args[i] == "--twice") {
      twice = true;
    } else {
      throw UsageError("unknown option: " + args[i]);
    }
  }
  RASDIALPARAMSW params{};
  params.dwSize = sizeof params;
  const std::u16string entry = Zantor::AnsiToWide(args[0]);
  if (entry.size() >= std::size(params.szEntryName)) throw UsageError("entry name too long");
  std::memcpy(params.szEntryName, entry.data(), entry.size() * sizeof(char16_t));
  RASDIALEXTENSIONS dial_extensions{};
  dial_extensions.dwSize = sizeof dial_extensions;
  link.SetDialParams(&params, extensions ? &dial_extensions : nullptr);
  if (params_size) ReplaceDialParams(link, params, *params_size);

  PrintingProgress progress;
  AbortTimer abort_timer(link, abort_after);
  try {
    link.DialWithRedial(&progress);
    if (twice) {
      Print("connected\t" + std::to_string(link.IsConnected() ? 1 : 0));
      link.DialWithRedial(&progress);
    }
  } catch (...) {
    abort_timer.Stop();
    Print("handle\t" + HandleText(link.Handle()));
    throw;
  }
  abort_timer.Stop();
  Print("connected\t" + std::to_string(link.IsConnected() ? 1 : 0));
  const RasConnectionHandle handle = link.Handle();
  Print("handle\t" + HandleText(handle));
  if (handle == nullptr) return;
  std::u16string local, server;
  link.GetPppIpProjection(handle, local, server);
  Print("local\t" + Zantor::WideToAnsi(local));
  Print("server\t" + Zantor::WideToAnsi(server));
  const auto start = std::chrono::steady_clock::now();
  const uint32_t result = link.HangUp();
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
  Print("hangup\t" + std::to_string(result) + "\t" + std::to_string(ms.count()));
  Print("handle\t" + HandleText(link.Handle()));
}

const Command kCommands[] = {
    {"dial",
     "<entry> [--phonebook path] [--abort-after ms] [--step ms] [--connect-timeout ms] [--hangup-wait ms] "
     "[--params-size bytes] [--extensions] [--twice]",
     Dial},
};
const ProbeCommands kRegistered(kCommands);

}  // namespace

}  // namespace zantor_probe
