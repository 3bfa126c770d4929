// The library's ten exports: ports by handle, the per-thread last error.

#include <cstring>
#include <exception>
#include <new>

#include "framework/base/handle_list.h"
#include "serial/com_port.h"
#include "serial/ip_port.h"

namespace {

using PortPointer = Zantor::ReferencePointer<TTaviSerialPortBase>;

constexpr size_t kLastErrorSize = 1024;

Zantor::HandleList<PortPointer>& Ports() {
  static Zantor::HandleList<PortPointer> ports;
  return ports;
}

// The thread's last-error text; null when no buffer could be made.
char* LastErrorBuffer() {
  struct Holder {
    char* text = nullptr;
    ~Holder() { delete[] text; }
  };
  thread_local Holder holder;
  if (holder.text == nullptr) holder.text = new (std::nothrow) char[kLastErrorSize]();
  return holder.text;
}

void SetLastErrorText(const char* text) {
  char* buffer = LastErrorBuffer();
  if (buffer == nullptr) return;
  std::strncpy(buffer, text, kLastErrorSize - 1);
  buffer[kLastErrorSize - 1] = '\0';
}

// Runs one export body: true and an empty last error, or false and the reason.
template <class Body>
bool Guarded(Body&& body) noexcept {
  try {
    SetLastErrorText("");
    body();
    return true;
  } catch (const std::exception& e) {
    SetLastErrorText(e.what());
  } catch (...) {
    SetLastErrorText("Unexpected internal error!");
  }
  return false;
}

void Require(const void* pointer) {
  if (pointer == nullptr) throw Zantor::ZantorException("Invalid parameter: null pointer", 0, Zantor::kClassInvalidParameter);
}

uint32_t Register(TTaviSerialPortBase* port) { return Ports().Add(PortPointer(port)); }

}  // namespace

extern "C" {

__attribute__((visibility("default"))) uint32_t TaviSerialCreateSerialPort(const TTaviSerialPortParams* params) {
  uint32_t handle = 0;
  Guarded([&] {
    Require(params);
    handle = Register(new TTaviSerialComPort(*params));
  });
  return handle;
}

__attribute__((visibility("default"))) uint32_t TaviSerialCreateIpPort(const char* host, int32_t port) {
  uint32_t handle = 0;
  Guarded([&] {
    Require(host);
    handle = Register(new TTaviSerialIpPort(host, port));
  });
  return handle;
}

__attribute__((visibility("default"))) bool TaviSerialDestroyPort(uint32_t handle) {
  return Guarded([&] {
    if (handle != 0) Ports().Remove(handle);
  });
}

__attribute__((visibility("default"))) const char* TaviSerialGetLastError(uint32_t /*handle*/) {
  const char* text = LastErrorBuffer();
  return text != nullptr ? text : "unknown";
}

__attribute__((visibility("default"))) bool TaviSerialInitializePort(uint32_t handle, int stop_event) {
  return Guarded([&] { Ports().Find(handle)->Initialize(stop_event); });
}

__attribute__((visibility("default"))) bool TaviSerialIPurgePort(uint32_t handle, uint32_t flags) {
  return Guarded([&] { Ports().Find(handle)->Purge(flags); });
}

__attribute__((visibility("default"))) bool TaviSerialReadDataAsync(uint32_t handle, void* buffer, int32_t size,
                                                                    int32_t* bytes) {
  return Guarded([&] {
    PortPointer port = Ports().Find(handle);
    Require(bytes);
    if (size > 0) Require(buffer);
    port->ReadAsync(buffer, size, bytes);
  });
}

__attribute__((visibility("default"))) bool TaviSerialReadDataComplete(uint32_t handle, int32_t* bytes,
                                                                       int32_t timeout_ms) {
  return Guarded([&] {
    PortPointer port = Ports().Find(handle);
    Require(bytes);
    port->ReadComplete(bytes, timeout_ms);
  });
}

__attribute__((visibility("default"))) bool TaviSerialWriteDataAsync(uint32_t handle, const void* buffer, int32_t size,
                                                                     int32_t* bytes) {
  return Guarded([&] {
    PortPointer port = Ports().Find(handle);
    Require(bytes);
    if (size > 0) Require(buffer);
    port->WriteAsync(buffer, size, bytes);
  });
}

__attribute__((visibility("default"))) bool TaviSerialWriteDataComplete(uint32_t handle, int32_t* bytes,
                                                                        int32_t timeout_ms) {
  return Guarded([&] {
    PortPointer port = Ports().Find(handle);
    Require(bytes);
    port->WriteComplete(bytes, timeout_ms);
  });
}

}  // extern "C"
