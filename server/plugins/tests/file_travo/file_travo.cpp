// A text action server for the server's tests: it feeds the lines of the file
// named by HALCYRA_TEST_TRAVO_IN to the action callback as they are appended,
// and appends what it is told (settings, fed lines with the callback's answer,
// distributed texts with their flag) to the file named by HALCYRA_TEST_TRAVO_OUT.
// It takes actions unless HALCYRA_TEST_TRAVO_TAKES is "0".
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>

#include "textserver/TRAVO.h"

#define TRAVO_TEST_API extern "C" __attribute__((visibility("default")))

namespace {

std::mutex g_lock;
std::thread g_feeder;
std::atomic<bool> g_stop{false};

void Log(const std::string& line) {
  const char* path = std::getenv("HALCYRA_TEST_TRAVO_OUT");
  if (path == nullptr) return;
  std::lock_guard<std::mutex> lock(g_lock);
  std::ofstream(path, std::ios::app) << line << '\n';
}

std::string Flag(bool value) { return value ? "1" : "0"; }

void Feed(void* user, ActionCallback callback) {
  const char* path = std::getenv("HALCYRA_TEST_TRAVO_IN");
  std::streamoff done = 0;
  while (!g_stop.load()) {
    std::ifstream in(path != nullptr ? path : "", std::ios::binary);
    std::string content;
    if (in) content.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    size_t end;
    while (static_cast<size_t>(done) < content.size() &&
           (end = content.find('\n', static_cast<size_t>(done))) != std::string::npos) {
      const std::string line = content.substr(static_cast<size_t>(done), end - static_cast<size_t>(done));
      done = static_cast<std::streamoff>(end + 1);
      const bool accepted = callback(user, line.data(), static_cast<int32_t>(line.size()));
      Log("fed " + Flag(accepted) + " " + line);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

}  // namespace

void* _TRAVO_NotifyAction = nullptr;

TRAVO_TEST_API bool TRAVO_Initialize(void* user, ActionCallback callback) {
  Log("init");
  g_stop = false;
  if (callback != nullptr && std::getenv("HALCYRA_TEST_TRAVO_IN") != nullptr) {
    g_feeder = std::thread(Feed, user, callback);
  }
  return true;
}

TRAVO_TEST_API bool TRAVO_NewSettings(const ActionServerSettingsRecord* s) {
  auto text = [](const char* t) { return std::string(t != nullptr ? t : "(null)"); };
  Log("settings " + std::to_string(s->TCPPort) + " " + Flag(s->TCPEnabled) + " " + Flag(s->TCPSendReply) + " " +
      Flag(s->TCPBinaryReplyDownwardsCompatible) + " " + Flag(s->TCPBinaryIntelByteOrder) + " " +
      Flag(s->SendAllActions) + " " + std::to_string(s->UDPPort) + " " + Flag(s->UDPEnabled) + " " +
      Flag(s->UDPSendReply) + " " + Flag(s->UDPBinaryReplyDownwardsCompatible) + " " +
      Flag(s->UDPBinaryIntelByteOrder) + " " + Flag(s->UDPSendAllActions) + " " + text(s->CommandTerminationChars) +
      " " + text(s->FormatReceivedActions) + " " + text(s->FormatBinaryReply) + " " + text(s->FormatASCIIReply) +
      " " + text(s->ActionFilterIn) + " " + text(s->ActionFilterOut) + " " + std::to_string(s->MaxTCPConnections));
  return true;
}

// Every action, unless HALCYRA_TEST_TRAVO_TAKES is "0".
TRAVO_TEST_API bool halcyra_travo_takes_actions(int32_t /*origin*/) {
  const char* takes = std::getenv("HALCYRA_TEST_TRAVO_TAKES");
  return takes == nullptr || std::string(takes) != "0";
}

TRAVO_TEST_API bool TRAVO_DistributeAction(const char* text, int32_t length, int32_t origin) {
  Log("dist " + std::to_string(origin & 0xFF) + " " + std::string(text, static_cast<size_t>(length)));
  return true;
}

TRAVO_TEST_API bool TRAVO_Destroy() {
  g_stop = true;
  if (g_feeder.joinable()) g_feeder.join();
  Log("destroy");
  return true;
}
