// The client library's UDP discovery replies as its information thread
// receives them: the thread of TaviAPI_StartWaitForInfoThread runs with its
// server and client information callbacks, and each input is one datagram
// sent to its reply port on 127.0.0.1 (byte 0 even: the rest framed as a
// telegram; odd: the rest as it is, frame included). A well-formed client
// information datagram follows it, and the harness waits until the callback
// has seen that one, so the input was received and handled before the next.
// The callbacks read every text and every array entry of their records.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "base/qsmii_buf.h"
#include "procapi/udp_client_thread.h"
#include "server/udp/udp_telegrams.h"

namespace {

constexpr const char* kEndName = "fuzz-end-";
// Generous: the thread wakes at once on a datagram.
constexpr auto kWait = std::chrono::seconds(20);

struct Harness {
  int sender = -1;
  sockaddr_in to{};
  std::mutex lock;
  std::condition_variable seen;
  std::string last_end;
  uint64_t round = 0;
};

Harness* g = nullptr;
// What the callbacks read, kept so that the reads stay.
std::atomic<size_t> g_sink{0};

// A byte and a 32-bit field of a record added as the unsigned values they
// hold (in int, a field near its largest value overflows).
void Keep(uint8_t byte, int32_t field) {
  g_sink.fetch_add(size_t{byte} + static_cast<uint32_t>(field), std::memory_order_relaxed);
}

void Touch(const char* text) {
  if (text != nullptr) g_sink.fetch_add(std::strlen(text), std::memory_order_relaxed);
}

void OnServerInfo(void*, const TTaviWaitForServerInfo* info) {
  Touch(info->ServerName);
  Keep(info->SessionId[15], info->StartTime[1]);
  const TTaviWaitForServerSpecialClientInfo* lists[3] = {info->IOClients, info->PlatformServers,
                                                         info->RecordingServers};
  const int32_t counts[3] = {info->IOClientCount, info->PlatformServerCount, info->RecordingServerCount};
  for (int l = 0; l < 3; ++l) {
    if (counts[l] < 0 || (counts[l] > 0 && lists[l] == nullptr)) __builtin_trap();
    for (int32_t i = 0; i < counts[l]; ++i) {
      Touch(lists[l][i].Name);
      g_sink.fetch_add(static_cast<uint32_t>(lists[l][i].Active), std::memory_order_relaxed);
    }
  }
  if (info->ConnectionCount < 0 || (info->ConnectionCount > 0 && info->Connections == nullptr)) __builtin_trap();
  for (int32_t i = 0; i < info->ConnectionCount; ++i) {
    Touch(info->Connections[i].ServerName);
    Keep(info->Connections[i].SessionId[0], info->Connections[i].Alive);
  }
}

void OnClientInfo(void*, const TTaviWaitForClientInfo* info) {
  for (const char* text : {info->ComputerName, info->ProgramName, info->Alias, info->ServerAddress, info->UserName})
    Touch(text);
  if (info->ConnectionCount < 0 || (info->ConnectionCount > 0 && info->Connections == nullptr)) __builtin_trap();
  for (int32_t i = 0; i < info->ConnectionCount; ++i) {
    Touch(info->Connections[i].ServerName);
    Keep(info->Connections[i].SessionId[7], info->Connections[i].Connected);
  }
  if (info->ComputerName != nullptr && std::strncmp(info->ComputerName, kEndName, std::strlen(kEndName)) == 0) {
    std::lock_guard<std::mutex> guard(g->lock);
    g->last_end = info->ComputerName;
    g->seen.notify_all();
  }
}

void Send(const uint8_t* data, size_t size) {
  // The loopback takes what fits in a datagram; a larger one is not sent.
  (void)sendto(g->sender, data, size, 0, reinterpret_cast<const sockaddr*>(&g->to), sizeof g->to);
}

void SendFramed(const uint8_t* payload, size_t size) {
  CQSMIIBuf buffer;
  buffer.WriteBytes(payload, static_cast<int32_t>(size));
  buffer.Seal();
  Send(buffer.FrameData(), static_cast<size_t>(buffer.TotalLength()));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  g = new Harness;
  auto* thread = new TUDPClientThread(&OnServerInfo, &OnClientInfo, nullptr);
  const int32_t port = thread->ReplyPort();
  if (!TUDPClientThread::StartInSlot(thread)) abort();
  g->sender = socket(AF_INET, SOCK_DGRAM, 0);
  if (g->sender < 0) abort();
  g->to.sin_family = AF_INET;
  g->to.sin_port = htons(static_cast<uint16_t>(port));
  g->to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 60000) return 0;
  if (data[0] & 1) {
    Send(data + 1, size - 1);
  } else {
    SendFramed(data + 1, size - 1);
  }
  CCMD_TaviUDPClientInfo end;
  end.ComputerName = kEndName + std::to_string(++g->round);
  CQSMIIBuf buffer;
  buffer.StartCommand(end.GetId(), false);
  end.Write(buffer);
  buffer.Seal();
  Send(buffer.FrameData(), static_cast<size_t>(buffer.TotalLength()));
  std::unique_lock<std::mutex> guard(g->lock);
  if (!g->seen.wait_for(guard, kWait, [&] { return g->last_end == end.ComputerName; })) {
    // The thread no longer takes datagrams.
    __builtin_trap();
  }
  return 0;
}
