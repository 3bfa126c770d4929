// The client library's receive path behind a server that logs in as the real
// one does: per input a listener thread on 127.0.0.1 answers the main
// channel's login (challenge, channel id) and the back channel's, then sends
// the input's answers on the main channel (all at once: they wait in the
// socket for the requests they answer) and its telegrams on the back channel,
// and closes both. The client is a main channel and a back channel
// (CInternetClient) with the general client's back thread, whose control
// telegrams, asynchronous commands, notifications and query answers go where
// they go in a program; the main channel runs the request the input's first
// byte picks (alive check, setup file read, time measurement, disconnect) and
// reads its answers.
//
// Input: [request] then records [flags][length u16][bytes]: flags bit 0 the
// back channel (else the main channel's answers), bit 1 the bytes as they
// are (else framed as a telegram).
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "base/qsmii_komm.h"
#include "base/static_string.h"
#include "base/telegram_frame.h"
#include "fuzz/fuzz_peer.h"
#include "procapi/async_command_list.h"
#include "procapi/general_client.h"
#include "procapi/internet_client.h"
#include "procapi/server_time.h"
#include "procapi/setup_transfer.h"

namespace {

constexpr int32_t kChannelId = 21;
constexpr int kWaitMs = 10000;

class Owner : public ITaviGeneralClientOwner {
 public:
  void ServerNotification(TTaviGeneralClient*, int32_t type, intptr_t value) override {
    // What an owner reads of each notification.
    if (type == NOTIFY_MESSAGE) {
      const auto* record = reinterpret_cast<const TTaviMessageRecord*>(value);
      const auto* bytes = static_cast<const uint8_t*>(record->buffer);
      m_seen = std::string(bytes, bytes + record->size);
    } else if (type == NOTIFY_SERVER_SHUTDOWN) {
      m_seen = std::to_string(*reinterpret_cast<const int64_t*>(value));
    }
  }
  bool ConnectProgress(TTaviGeneralClient*, int32_t, int32_t) override { return true; }
  void MasterSetByServer(TTaviGeneralClient*) override {}
  void AnswerClientInfoRequest(TTaviGeneralClient*, const std::string& address, int32_t port) override {
    m_seen = address + std::to_string(port);
  }

 private:
  std::string m_seen;
};

std::string Frame(const std::string& payload) {
  const uint32_t total = static_cast<uint32_t>(payload.size()) + telegram::kFrameOverhead;
  std::string frame(8, '\0');
  const uint32_t words[2] = {total ^ telegram::kBeginSignature, total};
  std::memcpy(frame.data(), words, sizeof words);
  frame += payload;
  const uint32_t trailer = telegram::kPlainTrailer;
  frame.append(reinterpret_cast<const char*>(&trailer), sizeof trailer);
  return frame;
}

bool ReadExactly(int fd, char* into, size_t count) {
  while (count > 0) {
    pollfd p{fd, POLLIN, 0};
    const int ready = poll(&p, 1, kWaitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return false;
    const ssize_t n = recv(fd, into, count, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    into += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

// One telegram of the client (its frame as it is sent: our own client's).
bool ReadTelegram(int fd) {
  uint32_t head[2];
  if (!ReadExactly(fd, reinterpret_cast<char*>(head), sizeof head)) return false;
  if (head[1] < static_cast<uint32_t>(telegram::kFrameOverhead) || head[1] > (1u << 20)) return false;
  std::string rest(head[1] - sizeof head, '\0');
  return ReadExactly(fd, rest.data(), rest.size());
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + written, bytes.size() - written, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    written += static_cast<size_t>(n);
  }
  return true;
}

std::string Word(uint32_t value) { return std::string(reinterpret_cast<const char*>(&value), sizeof value); }

struct Script {
  std::string mainBytes;
  std::string backBytes;
};

// The logins as the server answers them (a challenge, then the channel id;
// the back channel's with success), then the input's bytes.
void Serve(const fuzz_peer::Listener& main_listener, const fuzz_peer::Listener& back_listener, const Script& script) {
  const int main_fd = main_listener.Accept(kWaitMs);
  if (main_fd < 0) std::abort();
  const std::string challenge = "0123456789abcdef0123456789abcdef";
  const std::string challenge_field = "\x91" + Word(static_cast<uint32_t>(challenge.size())) + challenge + '\0';
  if (!ReadTelegram(main_fd) || !WriteAll(main_fd, Frame(Word(0) + challenge_field)) || !ReadTelegram(main_fd) ||
      !WriteAll(main_fd, Frame(Word(0) + "\x89" + Word(kChannelId))))
    std::abort();
  const int back_fd = back_listener.Accept(kWaitMs);
  if (back_fd < 0 || !ReadTelegram(back_fd) || !WriteAll(back_fd, Frame(Word(0)))) std::abort();
  // The answers wait for the client's requests in the socket: a short or
  // broken answer cannot hold the server.
  std::thread back([&] { fuzz_peer::Talk(back_fd, script.backBytes); });
  fuzz_peer::Talk(main_fd, script.mainBytes);
  back.join();
}

// One request on the main channel; what it raises ends it.
void Request(uint8_t kind, CInternetClient& main, int sink) {
  try {
    switch (kind % 4) {
      case 0:
        CheckAlive(main);
        break;
      case 1: {
        CCMD_LoadFile result;
        LoadFile(result, main, "", sink, 2);
        break;
      }
      case 2: {
        int64_t offset = 0;
        MeasureOffset(main, offset);
        break;
      }
      default:
        SendDisconnect(main);
        break;
    }
  } catch (...) {
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const fuzz_peer::Listener main_listener;
  static const fuzz_peer::Listener back_listener;
  static Owner owner;
  static TTaviGeneralClient* client =
      new TTaviGeneralClient("fuzz", "127.0.0.1", "Sysadmin", "", "", "", &owner, CLIENT_KIND_DATABASE,
                             TClientPorts{main_listener.Port(), back_listener.Port(), 1});
  static auto* commands = new CAsyncCommandList();
  static const int sink = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (size < 1) return 0;

  Script script;
  for (size_t at = 1; at + 3 <= size;) {
    const uint8_t flags = data[at];
    size_t length = static_cast<size_t>(data[at + 1] | data[at + 2] << 8);
    at += 3;
    if (length > size - at) length = size - at;
    std::string bytes(reinterpret_cast<const char*>(data + at), length);
    at += length;
    if ((flags & 2) == 0) bytes = Frame(bytes);
    if ((flags & 1) != 0)
      script.backBytes += bytes;
    else
      script.mainBytes += bytes;
  }

  std::thread server([&] { Serve(main_listener, back_listener, script); });
  auto* main = new CInternetClient();
  auto* back = new CInternetClient();
  const CStringXXX<32> user("Sysadmin");
  const CStringXXX<32> password("7f31c0e95b2d8a4617c3e0b9d5a28f14");
  if (!main->ConnectAndLogin("127.0.0.1", main_listener.Port(), user, password, 1, 0) ||
      !back->ConnectBackChannel("127.0.0.1", back_listener.Port(), *main))
    std::abort();
  // The back thread owns the back channel from here.
  auto* thread = new TTaviGeneralBackThread(back, commands, *client);
  if (!thread->StartThread(false, true)) std::abort();
  Request(data[0], *main, sink);
  if (!thread->GetEndedEvent().Wait(kWaitMs)) std::abort();
  thread->Release();
  delete main;
  server.join();
  return 0;
}
