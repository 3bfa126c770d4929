// Request round trips on one loopback connection: a framework connection
// (communication threads at both ends, a communication object that answers
// 1 and the request bytes) against a plain length-prefixed TCP echo, with
// 100-byte and 64 KiB payloads. Items per second are round trips per second.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

#include "framework/base/buffer_pool.h"
#include "framework/base/ip_address.h"
#include "framework/comm/command_result.h"
#include "framework/comm/communication.h"
#include "framework/comm/communication_thread.h"
#include "framework/comm/tcp_listener.h"

namespace {

using Zantor::Buffer;
using Zantor::ReferencePointer;

class EchoCommunication : public Zantor::Communication {
 public:
  void ServerRequest(Buffer::PtrType& answer, int32_t, const Buffer::PtrType& request) override {
    answer = Zantor::CreateSuccessResult();
    answer->Append(request->Data(), request->DataSize());
  }
};

// One framework connection over loopback, made on first use.
class FrameworkConnection {
 public:
  static FrameworkConnection& Instance() {
    static FrameworkConnection connection;
    return connection;
  }

  void RoundTrip(const std::vector<uint8_t>& payload) {
    Buffer::PtrType request = pool_->Allocate(uint32_t(payload.size()));
    request->Append(payload.data(), uint32_t(payload.size()));
    ReferencePointer<Zantor::BufferAnswer> answer;
    channel_->SendRequest(answer, request);
    if (!answer->Wait(30000) || answer->State() != Zantor::BufferHolder::kAnswered) {
      throw std::runtime_error("no answer");
    }
    if (answer->GetAnswerBuffer()->DataSize() != payload.size() + 1) throw std::runtime_error("short answer");
  }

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
};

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
  for (auto _ : state) connection.RoundTrip(payload);
  state.SetItemsProcessed(state.iterations());
  state.SetBytesProcessed(state.iterations() * int64_t(payload.size()) * 2);
}

BENCHMARK_TEMPLATE(RoundTrips, FrameworkConnection)->Arg(100)->Arg(65536)->UseRealTime();
BENCHMARK_TEMPLATE(RoundTrips, PlainEcho)->Arg(100)->Arg(65536)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
