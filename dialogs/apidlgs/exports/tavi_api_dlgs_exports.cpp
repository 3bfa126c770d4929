// The exports of libTaviAPIDlgs.so and what the library does when it is
// loaded and unloaded.
#include <signal.h>

#include <iterator>
#include <stdexcept>

#include "base/debug_out.h"
#include "base/processor_exception.h"
#include "dialogs/apidlgs/client_api.h"
#include "dialogs/apidlgs/connect_calls.h"
#include "dialogs/apidlgs/dial_up_connection.h"
#include "dialogs/apidlgs/remote_connection_list.h"
#include "dialogs/apidlgs/tavi_api_dlgs.h"
#include "dialogs/apidlgs/transfer_dialog.h"
#include "dialogs/common/host/library_application.h"

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// Load: the saved connections exist (empty), every log level is on and goes
// to the debugger (standard error), the fault filter is installed and the
// remote-access probe has run. Unload: the saved connections go, and the
// fault handlers that were there before come back while ours (code of this
// library) are still the installed ones.
class TLibraryLoad {
 public:
  TLibraryLoad() {
    SavedConnections();
    DebugOutLevelMask = -1;
    try {
      SetDebugOutputDestination(0, DEBUGOUT_DEST_DEBUGGER);
    } catch (...) {
    }
    for (size_t i = 0; i < std::size(kFaultSignals); ++i) sigaction(kFaultSignals[i], nullptr, &m_former[i]);
    InstallProcessorExceptionFilter();
    SetRasAvailable(CheckRasAvailable());
  }
  ~TLibraryLoad() {
    try {
      SavedConnections().Unload();
    } catch (...) {
    }
    for (size_t i = 0; i < std::size(kFaultSignals); ++i) {
      struct sigaction current {};
      if (sigaction(kFaultSignals[i], nullptr, &current) == 0 && (current.sa_flags & SA_SIGINFO) &&
          current.sa_sigaction == ProcessExceptionFilter)
        sigaction(kFaultSignals[i], &m_former[i], nullptr);
    }
  }
  TLibraryLoad(const TLibraryLoad&) = delete;
  TLibraryLoad& operator=(const TLibraryLoad&) = delete;

 private:
  struct sigaction m_former[std::size(kFaultSignals)] {};
};

TLibraryLoad g_load;

// Every export's body: an exception becomes the export's line at the
// information level and false.
template <class Body>
bool Guarded(const char* exportName, Body body) noexcept {
  try {
    return body();
  } catch (...) {
    DebugOutWarning("%s: exception ...\n", exportName);
    return false;
  }
}

// The caller's handle variable; a null pointer fails the export.
int32_t& HandleVariable(int32_t* handle) {
  if (handle == nullptr) throw std::invalid_argument("no handle variable");
  return *handle;
}

bool Connect(const TaviAPIDlgs_ConnectParams& params, int32_t* handle, int32_t kind) {
  int32_t& variable = HandleVariable(handle);
  EnsureApplication();
  return ShowConnectDialog(params, variable, kind, SavedConnections());
}

bool Disconnect(int32_t* handle, int32_t kind) {
  return DisconnectClient(HandleVariable(handle), kind, SavedConnections());
}

}  // namespace

extern "C" {

bool TaviAPIDlgs_Initialize(uintptr_t window) {
  return Guarded("TaviAPIDlgs_Initialize", [&] {
    SetHostWindow(window);
    return true;
  });
}

bool TaviAPIDlgs_Database_Connect(TaviAPIDlgs_ConnectParams params, int32_t* handle) {
  return Guarded("TaviAPIDlgs_Database_Connect", [&] { return Connect(params, handle, ClientKind::Database); });
}

bool TaviAPIDlgs_SetupPort_Connect(TaviAPIDlgs_ConnectParams params, int32_t* handle) {
  return Guarded("TaviAPIDlgs_SetupPort_Connect", [&] { return Connect(params, handle, ClientKind::Setup); });
}

bool TaviAPIDlgs_DevicePort_Connect(TaviAPIDlgs_ConnectParams params, int32_t* handle) {
  return Guarded("TaviAPIDlgs_DevicePort_Connect", [&] { return Connect(params, handle, ClientKind::Device); });
}

bool TaviAPIDlgs_Database_Disconnect(int32_t* handle) {
  return Guarded("TaviAPIDlgs_Database_Disconnect", [&] { return Disconnect(handle, ClientKind::Database); });
}

bool TaviAPIDlgs_SetupPort_Disconnect(int32_t* handle) {
  return Guarded("TaviAPIDlgs_SetupPort_Disconnect", [&] { return Disconnect(handle, ClientKind::Setup); });
}

bool TaviAPIDlgs_DevicePort_Disconnect(int32_t* handle) {
  return Guarded("TaviAPIDlgs_DevicePort_Disconnect", [&] { return Disconnect(handle, ClientKind::Device); });
}

bool TaviAPIDlgs_SetupPort_ReadSetup(int32_t handle, int fd) {
  return Guarded("TaviAPIDlgs_SetupPort_ReadSetup", [&] {
    EnsureApplication();
    return ReadSetupWithDialog(ProcApiClient(), handle, fd);
  });
}

bool TaviAPIDlgs_SetupPort_WriteSetup(int32_t handle, int fd) {
  return Guarded("TaviAPIDlgs_SetupPort_WriteSetup", [&] {
    EnsureApplication();
    return WriteSetupWithDialog(ProcApiClient(), handle, fd);
  });
}

}  // extern "C"
