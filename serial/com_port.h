#pragma once

#include <atomic>
#include <string>

#include "serial/port_base.h"

// A local serial device over termios, raw mode, non-blocking descriptor, at
// exactly the rate of its parameters or not at all.
class TTaviSerialComPort : public TTaviSerialPortBase {
 public:
  explicit TTaviSerialComPort(const TTaviSerialPortParams& params) : params_(params) {}
  ~TTaviSerialComPort() override;

  void Purge(uint32_t flags) override;
  void ReadAsync(void* buffer, int32_t size, int32_t* bytes) override;
  void ReadComplete(int32_t* bytes, int32_t timeout_ms) override;
  void WriteAsync(const void* buffer, int32_t size, int32_t* bytes) override;
  void WriteComplete(int32_t* bytes, int32_t timeout_ms) override;
  void Open() override;

  // HALCYRA_COM_DIR/COMn when that variable is set, else /dev/ttyS(n-1); empty for COM0.
  static std::string DevicePath(int com_number);

 private:
  // Reads what is there; true when the device failed for good.
  bool ReadAvailable();
  // Writes what it can; true when the device failed for good.
  bool WriteAvailable();
  void Close();

  TTaviSerialPortParams params_;
  int device_ = -1;

  char* read_buffer_ = nullptr;
  int32_t read_size_ = 0;
  int32_t read_done_ = 0;
  bool read_pending_ = false;

  const char* write_buffer_ = nullptr;
  int32_t write_size_ = 0;
  int32_t write_done_ = 0;
  bool write_pending_ = false;

  // Set by an abort purge; the completion call then reports the abort.
  std::atomic<bool> read_aborted_{false};
  std::atomic<bool> write_aborted_{false};
};
