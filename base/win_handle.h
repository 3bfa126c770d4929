// Owner of one operating-system descriptor.
#pragma once

#include <unistd.h>

// Holds one file descriptor (-1: none) and closes it on destruction.
class CWinHandle {
 public:
  CWinHandle() = default;
  explicit CWinHandle(int handle) : m_handle(handle) {}
  ~CWinHandle() { Close(); }
  CWinHandle(const CWinHandle&) = delete;
  CWinHandle& operator=(const CWinHandle&) = delete;
  CWinHandle(CWinHandle&& other) noexcept : m_handle(other.Detach()) {}
  CWinHandle& operator=(CWinHandle&& other) noexcept {
    if (this != &other) Attach(other.Detach());
    return *this;
  }

  int Get() const { return m_handle; }
  bool IsValid() const { return m_handle >= 0; }
  // Takes over handle, closing the one held before.
  void Attach(int handle) {
    Close();
    m_handle = handle;
  }
  // Gives up ownership without closing.
  int Detach() {
    int handle = m_handle;
    m_handle = -1;
    return handle;
  }
  void Close() {
    if (m_handle >= 0) ::close(m_handle);
    m_handle = -1;
  }

 private:
  int m_handle = -1;
};
