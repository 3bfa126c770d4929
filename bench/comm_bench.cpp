// Request round trips on one loopback connection: a framework connection
// (communication threads at both ends, a communication object that answers
// with the request's own buffer) against a plain length-prefixed TCP echo, with
// 100-byte and 64 KiB payloads; and 64 KiB round trips over a client
// connection with each packet cipher (1 none, 2 AES-256, 3 Salsa20/20), and
// the cipher work alone of such a round trip (two packets encrypted and
// decrypted between two established encryption states), and the plain round
// trip with that much busy time added at each end.
// Items per second are round trips per second; "switches" counts the
// process's context switches (all its threads) per round trip.
// Neither side copies the payload in user space: the echo writes back what it
// read, and sends its request from one prepared vector; the framework's
// handler sends the request buffer back, and its caller sends the previous
// answer (which holds the request's bytes) as the next request.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/buffer_pool.h"
#include "framework/base/ip_address.h"
#include "framework/base/text_convert.h"
#include "framework/comm/client_connection.h"
#include "framework/comm/communication.h"
#include "framework/comm/communication_thread.h"
#include "framework/comm/tcp_listener.h"
#include "framework/comm/tests/direct_exchange.h"

namespace {

using Zantor::Buffer;
using Zantor::ReferencePointer;

// CPU time each end spends per packet without a cipher (BusyRoundTrips).
std::atomic<int64_t> g_busy_ns{0};

// Keeps the thread's core busy for g_busy_ns, as a cipher's work would.
void SpendBusyTime() {
  const int64_t ns = g_busy_ns.load(std::memory_order_relaxed);
  if (ns == 0) return;
  const auto end = std::chrono::steady_clock::now() + std::chrono::nanoseconds(ns);
  while (std::chrono::steady_clock::now() < end) {
  }
}

class EchoCommunication : public Zantor::Communication {
 public:
  void ServerRequest(Buffer::PtrType& answer, int32_t, const Buffer::PtrType& request) override {
    SpendBusyTime();
    answer = request;
  }
};

// Context switches of the whole process so far.
int64_t ContextSwitches() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return int64_t(usage.ru_nvcsw) + int64_t(usage.ru_nivcsw);
}

void CountSwitches(benchmark::State& state, int64_t before) {
  state.counters["switches"] = double(ContextSwitches() - before) / double(std::max<int64_t>(state.iterations(), 1));
}

// Sends the payload as a request and checks the answer; the answer is the
// next request, built from the payload only when there is none of its size.
// A cipher encrypts a request in place, so a request is sent only once.
void RoundTripOn(Zantor::IPacketSendOnly& channel, Zantor::BufferPool& pool, const std::vector<uint8_t>& payload,
                 Buffer::PtrType& next) {
  const auto size = uint32_t(payload.size());
  Buffer::PtrType request;
  request.MoveAssign(next);
  if (!request || request->DataSize() != size) {
    request = pool.Allocate(size);
    request->Append(payload.data(), size);
  }
  ReferencePointer<Zantor::BufferAnswer> answer;
  channel.SendRequest(answer, request);
  request.Release();
  if (!answer->Wait(30000) || answer->State() != Zantor::BufferHolder::kAnswered) {
    throw std::runtime_error("no answer");
  }
  next = answer->GetAnswerBuffer();
  if (!next || next->DataSize() != size || next->Data()[0] != payload[0] || next->Data()[size - 1] != payload.back()) {
    throw std::runtime_error("wrong answer");
  }
}

// One framework connection over loopback, made on first use.
class FrameworkConnection {
 public:
  static FrameworkConnection& Instance() {
    static FrameworkConnection connection;
    return connection;
  }

  void RoundTrip(const std::vector<uint8_t>& payload) { RoundTripOn(*channel_, *pool_, payload, next_); }

 private:
  FrameworkConnection() : pool_(Zantor::BufferPool::Instance()) {
    Zantor::TCPListener listener;
    listener.AddPort(0);
    const int32_t port = *listener.Ports().begin();
    client_ = new Zantor::CommunicationThread(
        Zantor::IPAddress(Zantor::IPAddress::MakeEndpointText(u"127.0.0.1", port)), new Zantor::Communication);
    Zantor::TCPListenerResult result = listener.WaitForConnection(30000);
    if (result.kind != Zantor::TCPListenerResult::kConnection) throw std::runtime_error("no connection");
    server_ = new Zantor::CommunicationThread(*result.request, new EchoCommunication);
    server_->Start();
    client_->Start();
    channel_ = client_->GetChannelList()->MainChannel();
  }

  ReferencePointer<Zantor::BufferPool> pool_;
  ReferencePointer<Zantor::CommunicationThread> client_;
  ReferencePointer<Zantor::CommunicationThread> server_;
  ReferencePointer<Zantor::BufferQueue> channel_;
  Buffer::PtrType next_;
};

// A server that answers every connection with EchoCommunication.
class EchoServer {
 public:
  EchoServer() {
    listener_.AddPort(0);
    port_ = *listener_.Ports().begin();
    std::thread([this] {
      for (;;) {
        Zantor::TCPListenerResult result = listener_.WaitForConnection();
        if (result.kind == Zantor::TCPListenerResult::kStop) return;
        if (result.kind != Zantor::TCPListenerResult::kConnection || !result.request) continue;
        ReferencePointer<Zantor::CommunicationThread> thread(
            new Zantor::CommunicationThread(*result.request, new EchoCommunication));
        thread->Start();
      }
    }).detach();
  }
  std::u16string Address() const { return u"127.0.0.1:" + Zantor::AnsiToWide(std::to_string(port_)); }

 private:
  Zantor::TCPListener listener_;
  int32_t port_ = 0;
};

// 64 KiB round trips over a client connection with the algorithm in range(0).
void ClientRoundTrips(benchmark::State& state) {
  static EchoServer server;
  const auto algorithm = Zantor::CryptAlgorithm(state.range(0));
  ReferencePointer<Zantor::Client::ClientConnection> client =
      Zantor::Client::ClientConnection::ConnectToServer(server.Address(), algorithm);
  if (!client->IsConnected()) {
    state.SkipWithError("not connected");
    return;
  }
  ReferencePointer<Zantor::BufferPool> pool = Zantor::BufferPool::Instance();
  const std::vector<uint8_t> payload(65536, 0x5A);
  Buffer::PtrType next;
  const int64_t switches = ContextSwitches();
  for (auto _ : state) RoundTripOn(*client->Connection(), *pool, payload, next);
  CountSwitches(state, switches);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * int64_t(payload.size()) * 2);
  state.SetLabel(Zantor::WideToAnsi(Zantor::CryptAlgorithmName(algorithm)));
}

// 64 KiB round trips over a client connection without a cipher, each end
// busy for range(0) microseconds per packet before it sends: what the round
// trip costs when only that much CPU time is added, in place of a cipher.
void BusyRoundTrips(benchmark::State& state) {
  static EchoServer server;
  ReferencePointer<Zantor::Client::ClientConnection> client =
      Zantor::Client::ClientConnection::ConnectToServer(server.Address(), Zantor::kCryptNone);
  if (!client->IsConnected()) {
    state.SkipWithError("not connected");
    return;
  }
  ReferencePointer<Zantor::BufferPool> pool = Zantor::BufferPool::Instance();
  const std::vector<uint8_t> payload(65536, 0x5A);
  g_busy_ns = state.range(0) * 1000;
  Buffer::PtrType next;
  for (auto _ : state) {
    SpendBusyTime();
    RoundTripOn(*client->Connection(), *pool, payload, next);
  }
  g_busy_ns = 0;
  state.SetItemsProcessed(state.iterations());
}

// Encrypts at one end and decrypts at the other, in place.
void Carry(Zantor::CommunicationCryptHelper& from, Zantor::CommunicationCryptHelper& to, Buffer& packet,
           uint32_t size) {
  packet.SetSize(size);
  packet.SetReadOffset(0);
  if (!from.EncryptPacket(packet) || !to.DecryptPacket(packet) || packet.DataSize() != size) {
    throw std::runtime_error("cipher failed");
  }
}

// The cipher work of one 64 KiB round trip with the algorithm in range(0).
void CipherRoundTrips(benchmark::State& state) {
  ReferencePointer<Zantor::CommunicationCryptHelper> client(new Zantor::CommunicationCryptHelper);
  ReferencePointer<Zantor::CommunicationCryptHelper> server(new Zantor::CommunicationCryptHelper);
  const auto algorithm = Zantor::CryptAlgorithm(state.range(0));
  if (!Zantor::crypt_test::EstablishPair(*client, *server, algorithm)) {
    state.SkipWithError("no exchange");
    return;
  }
  Buffer::PtrType packet = Zantor::BufferPool::Instance()->Allocate(65536 + 32);
  packet->SetSize(65536 + 1);
  std::memset(packet->Data(), 0x5A, packet->DataSize());
  for (auto _ : state) {
    Carry(*client, *server, *packet, 65536);
    Carry(*server, *client, *packet, 65536 + 1);
  }
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * int64_t(65536) * 2);
  state.SetLabel(Zantor::WideToAnsi(Zantor::CryptAlgorithmName(algorithm)));
}

bool WriteAll(int socket, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  while (size > 0) {
    const ssize_t done = ::send(socket, bytes, size, MSG_NOSIGNAL);
    if (done <= 0) return false;
    bytes += done;
    size -= size_t(done);
  }
  return true;
}

bool ReadAll(int socket, void* data, size_t size) {
  auto* bytes = static_cast<uint8_t*>(data);
  while (size > 0) {
    const ssize_t done = ::recv(socket, bytes, size, 0);
    if (done <= 0) return false;
    bytes += done;
    size -= size_t(done);
  }
  return true;
}

// A uint32 length, then the bytes; the server writes both back.
class PlainEcho {
 public:
  static PlainEcho& Instance() {
    static PlainEcho echo;
    return echo;
  }

  void RoundTrip(const std::vector<uint8_t>& payload) {
    const auto length = uint32_t(payload.size());
    if (!WriteAll(client_, &length, 4) || !WriteAll(client_, payload.data(), length)) {
      throw std::runtime_error("write failed");
    }
    uint32_t back = 0;
    if (!ReadAll(client_, &back, 4) || back != length) throw std::runtime_error("read failed");
    reply_.resize(back);
    if (!ReadAll(client_, reply_.data(), back)) throw std::runtime_error("read failed");
  }

 private:
  PlainEcho() {
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), size) != 0 || ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
      throw std::runtime_error("listen failed");
    }
    client_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (::connect(client_, reinterpret_cast<sockaddr*>(&address), size) != 0) throw std::runtime_error("connect");
    const int server = ::accept(listener, nullptr, nullptr);
    ::close(listener);
    const int on = 1;
    for (int socket : {client_, server}) ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    std::thread([server] {
      std::vector<uint8_t> data;
      uint32_t length = 0;
      while (ReadAll(server, &length, 4)) {
        data.resize(length);
        if (!ReadAll(server, data.data(), length) || !WriteAll(server, &length, 4) ||
            !WriteAll(server, data.data(), length)) {
          break;
        }
      }
      ::close(server);
    }).detach();
  }

  int client_ = -1;
  std::vector<uint8_t> reply_;
};

template <class Connection>
void RoundTrips(benchmark::State& state) {
  const std::vector<uint8_t> payload(size_t(state.range(0)), 0x5A);
  Connection& connection = Connection::Instance();
  const int64_t switches = ContextSwitches();
  for (auto _ : state) connection.RoundTrip(payload);
  CountSwitches(state, switches);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * int64_t(payload.size()) * 2);
}

BENCHMARK_TEMPLATE(RoundTrips, FrameworkConnection)->Arg(100)->Arg(65536)->UseRealTime();
BENCHMARK_TEMPLATE(RoundTrips, PlainEcho)->Arg(100)->Arg(65536)->UseRealTime();
BENCHMARK(ClientRoundTrips)->ArgName("algorithm")->Arg(1)->Arg(2)->Arg(3)->UseRealTime();
BENCHMARK(CipherRoundTrips)->ArgName("algorithm")->Arg(2)->Arg(3);
BENCHMARK(BusyRoundTrips)->ArgName("us")->Arg(35)->Arg(70)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
