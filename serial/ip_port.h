#pragma once

#include <memory>
#include <string>

#include "framework/comm/tcp_socket.h"
#include "serial/port_base.h"

// A TCP connection to "host" and a port, or to "name:port" (which carries its own port).
class TTaviSerialIpPort : public TTaviSerialPortBase {
 public:
  TTaviSerialIpPort(const char* host, int32_t port);
  ~TTaviSerialIpPort() override;

  void Purge(uint32_t flags) override;
  void ReadAsync(void* buffer, int32_t size, int32_t* bytes) override;
  void ReadComplete(int32_t* bytes, int32_t timeout_ms) override;
  void WriteAsync(const void* buffer, int32_t size, int32_t* bytes) override;
  void WriteComplete(int32_t* bytes, int32_t timeout_ms) override;
  void Open() override;

  // The address text that is resolved: the host's own port, else the one given.
  static std::string AddressText(const std::string& host, int32_t port);

 private:
  std::string host_;
  int32_t port_;
  std::unique_ptr<Zantor::TCPAsyncSocket> socket_;
  void* read_buffer_ = nullptr;
  int32_t read_size_ = 0;
  const void* write_buffer_ = nullptr;
  int32_t write_size_ = 0;
};
