#include "serial/ip_port.h"

#include <chrono>

#include "compat/utf8.h"
#include "compat/wait.h"
#include "framework/base/exception.h"
#include "framework/base/ip_address.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDrainReads = 5;
constexpr int kDrainSize = 1024;
constexpr int kDrainTimeoutMs = 100;
constexpr int kDefaultWriteTimeoutMs = 10000;

void Fail(const char* message) { throw Zantor::ZantorException(message, 0, 0); }

}  // namespace

TTaviSerialIpPort::TTaviSerialIpPort(const char* host, int32_t port)
    : host_(host), port_(port), socket_(std::make_unique<Zantor::TCPAsyncSocket>()) {}

TTaviSerialIpPort::~TTaviSerialIpPort() {
  socket_->Close();
  socket_.reset();
}

std::string TTaviSerialIpPort::AddressText(const std::string& host, int32_t port) {
  std::string name;
  std::string own_port;
  if (Zantor::SplitHostPort(host, name, own_port)) return host;
  return host + ":" + std::to_string(port);
}

void TTaviSerialIpPort::Open() {
  const Zantor::IPAddress address(compat::Utf8ToUtf16(AddressText(host_, port_)));
  if (address.AddressLength() == 0 || !socket_->Connect(address)) Fail("Could not open port");
  // Only reading and the peer's close wake a read wait (the socket is nearly always writable).
  socket_->SelectEvents(1 | 4);
  Purge(kPurgeAll);
}

void TTaviSerialIpPort::Purge(uint32_t flags) {
  if (!(flags & kPurgeClearReceive)) return;
  char scratch[kDrainSize];
  for (int i = 0; i < kDrainReads; ++i) {
    int32_t bytes = 0;
    ReadAsync(scratch, kDrainSize, &bytes);
    ReadComplete(&bytes, kDrainTimeoutMs);
  }
}

void TTaviSerialIpPort::ReadAsync(void* buffer, int32_t size, int32_t* bytes) {
  *bytes = 0;
  if (!socket_->IsConnected()) Fail("not connected on receive");
  read_buffer_ = buffer;
  read_size_ = size < 0 ? 0 : size;
}

void TTaviSerialIpPort::ReadComplete(int32_t* bytes, int32_t timeout_ms) {
  *bytes = 0;
  if (socket_->Handle() < 0) Fail("Could not receive a message!");
  const int32_t events = socket_->WaitForEvents(timeout_ms > 0 ? timeout_ms : compat::kInfinite, stop_event_);
  if (events == 8) {
    *bytes = -1;
    return;
  }
  if (events == 0 || events == 16) return;
  int32_t available = (events & 1) ? socket_->BytesAvailable() : 0;
  // Data that came before the close is still handed out.
  if (available <= 0 && (events & 4)) Fail("Could not receive a message!");
  if (available > read_size_) available = read_size_;
  if (available > 0) {
    socket_->Receive(read_buffer_, static_cast<uint32_t>(available));
    *bytes = available;
  }
}

void TTaviSerialIpPort::WriteAsync(const void* buffer, int32_t size, int32_t* bytes) {
  *bytes = 0;
  if (!socket_->IsConnected()) Fail("not connected on send");
  write_buffer_ = buffer;
  write_size_ = size < 0 ? 0 : size;
}

void TTaviSerialIpPort::WriteComplete(int32_t* bytes, int32_t timeout_ms) {
  *bytes = 0;
  if (socket_->Handle() < 0) Fail("Could not send a message!");
  const int limit = timeout_ms > 0 ? timeout_ms : kDefaultWriteTimeoutMs;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limit);
  const char* data = static_cast<const char*>(write_buffer_);
  int32_t done = 0;
  while (done < write_size_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    const compat::Waitable writable = compat::Waitable::Writable(socket_->Handle());
    const int wait_ms = left < 0 ? 0 : static_cast<int>(left);
    int ready;
    if (stop_event_ >= 0) {
      ready = compat::WaitAny({compat::Waitable::Readable(stop_event_), writable}, wait_ms);
    } else {
      ready = compat::WaitAny({writable}, wait_ms);
      if (ready == 0) ready = 1;
    }
    if (ready == 0) {
      *bytes = -1;
      return;
    }
    if (ready != 1) Fail("Could not send a message!");
    try {
      done += socket_->Send(data + done, static_cast<uint32_t>(write_size_ - done));
    } catch (const Zantor::ZantorException&) {
      Fail("Could not send a message!");
    }
  }
  *bytes = write_size_;
}
