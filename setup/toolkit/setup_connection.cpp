#include "setup/toolkit/setup_connection.h"

#include <unistd.h>

#include <cstring>
#include <mutex>

#include "setup/toolkit/shell_text.h"
#include "setup/toolkit/temporary_file.h"

namespace {

// Guards the current connection and its handler against the client library's
// notification thread; a destroyed connection waits for a running callback.
std::mutex& CurrentLock() {
  static std::mutex lock;
  return lock;
}

CQX_Connection* g_current = nullptr;

}  // namespace

CQX_Connection::CQX_Connection(ISetupPort& port) : m_port(port) {
  std::lock_guard<std::mutex> lock(CurrentLock());
  g_current = this;
}

CQX_Connection::~CQX_Connection() {
  std::lock_guard<std::mutex> lock(CurrentLock());
  if (g_current == this) g_current = nullptr;
}

CQX_Connection* CurrentConnection() {
  std::lock_guard<std::mutex> lock(CurrentLock());
  return g_current;
}

bool CQX_Connection::Connect(std::string& userName, std::string& address, TSetupNotifyHandler handler, void* target,
                             void* instance) {
  TaviAPIDlgs_ConnectParams params;
  std::memset(&params, 0, sizeof params);
  params.Size = sizeof params;
  params.OwnerWindow = static_cast<int32_t>(OwnerWindow);
  if (!m_port.Connect(params, &Handle)) return false;
  std::string user;
  std::string server;
  if (!m_port.GetUsername(Handle, user) || !m_port.GetAddress(Handle, server)) {
    m_port.Disconnect(&Handle);
    m_port.Destroy(Handle);
    Handle = 0;
    return false;
  }
  m_port.SetNotification(Handle, &CQX_Connection::NotificationCallback, instance);
  {
    std::lock_guard<std::mutex> lock(CurrentLock());
    OnNotify = handler;
    NotifyTarget = target;
  }
  userName = user;
  address = server;
  Connected = true;
  return true;
}

void CQX_Connection::Disconnect() {
  if (!Connected) return;
  m_port.Disconnect(&Handle);
  m_port.Destroy(Handle);
  Connected = false;
}

bool CQX_Connection::WriteSetup(int fd, std::string& replyText) {
  const bool written = m_port.WriteSetup(Handle, fd);
  if (!written) replyText = m_port.LastErrorText();
  return written;
}

bool CQX_Connection::ReadSetup(std::string& fileName, uint32_t& errorId) {
  fileName.clear();
  const int fd = CreateTemporaryFile(fileName);
  if (fd < 0) {
    errorId = ShellText::CannotCreateTmpFile;
    return false;
  }
  const bool read = m_port.ReadSetup(Handle, fd);
  if (close(fd) != 0 && read) {
    // What the library wrote may not have reached the file.
    errorId = ShellText::CannotFillTmpFile;
    unlink(fileName.c_str());
    return false;
  }
  if (!read) {
    errorId = ShellText::CannotFillTmpFile;
    unlink(fileName.c_str());
  }
  return read;
}

bool CQX_Connection::ActivateServerPing(int32_t interval) {
  return Connected && m_port.ActivateServerPing(Handle, interval);
}

void CQX_Connection::NotificationCallback(void* /*instance*/, int32_t code, intptr_t data) {
  std::lock_guard<std::mutex> lock(CurrentLock());
  if (g_current != nullptr && g_current->OnNotify != nullptr) g_current->OnNotify(g_current->NotifyTarget, code, data);
}
