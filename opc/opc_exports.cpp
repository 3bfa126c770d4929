// The library's eight exports and the start and stop sequence behind them.

#include <exception>
#include <string>

#include "framework/base/critical_section.h"
#include "framework/base/debug_out_streamer.h"
#include "opc/include/taviopc.h"
#include "opc/opc_command.h"
#include "opc/opc_driver.h"
#include "opc/opc_registration.h"
#include "opc/opc_trace.h"

namespace opc {
namespace {

// The apartment of the loading thread, entered first and left last.
Zantor::InitializeCom g_com_guard;

// Serialises starting and stopping.
class TOpcDriverStarter {
 public:
  TOpcDriverStarter() : lock_(1000) { TTaviOPCDriver::PrepareHolder(); }
  ~TOpcDriverStarter() {
    try {
      Zantor::ScopedLock guard(lock_);
      StopLocked();
    } catch (...) {
    }
  }

  void Start(bool anonymous_access) {
    Zantor::ScopedLock guard(lock_);
    if (started_) return;
    started_ = true;
    Zantor::ReferencePointer<TTaviOPCDriver> driver = TTaviOPCDriver::Instance();
    driver->SetAnonymousAccess(anonymous_access);
    if (TraceLifecycle()) Trace("APP", "StartOpcServer() calling Initialize()");
    driver->GlobalObjectInitialize();
    if (TraceLifecycle()) Trace("APP", "StartOpcServer() calling Start()");
    driver->GlobalObjectStart();
    Trace("APP", "OPC SERVER STARTED");
  }

  void Stop() {
    Zantor::ScopedLock guard(lock_);
    StopLocked();
  }

 private:
  void StopLocked() {
    if (!started_) return;
    started_ = false;
    {
      Zantor::ReferencePointer<TTaviOPCDriver> driver = TTaviOPCDriver::Instance();
      if (TraceLifecycle()) Trace("APP", "StopOpcServer() calling Stop()");
      driver->GlobalObjectStop();
      if (TraceLifecycle()) Trace("APP", "StopOpcServer() calling Deinitialize()");
      driver->GlobalObjectDeinitialize();
    }
    if (TraceLifecycle()) Trace("APP", "StopOpcServer() calling DestroyDriver()");
    TTaviOPCDriver::DestroyDriver();
    Trace("APP", "OPC SERVER STOPPED");
  }

  Zantor::CriticalSection lock_;
  bool started_ = false;
};

TOpcDriverStarter g_starter;

// No exception leaves an export.
template <class F>
void Guarded(const char* name, F&& body) {
  try {
    body();
  } catch (const std::exception& e) {
    TraceError("APP", std::string(name) + " failed: " + e.what());
  } catch (...) {
    TraceError("APP", std::string(name) + " failed");
  }
}

void FillRecords(const char* program_path, TOPCApplicationRecord& app) {
  app = BuiltInApplicationRecord();
  if (program_path != nullptr && *program_path != 0) app.CommandLine = std::string(program_path) + " CONSOLE";
}

}  // namespace
}  // namespace opc

using namespace opc;

TAVIOPC_API void OPCSetVerbosityLevel(uint32_t level) { SetTraceLevel(level); }

TAVIOPC_API void OPCPrepareConsoleMode(void) {
  Guarded("OPCPrepareConsoleMode", [] {
    TTaviOPCDriver::Instance()->SetConsoleMode(true);
    SetConsoleActivation(kOPCApplicationId);
  });
}

TAVIOPC_API void OPCStartServer(const OPCServerCallbacks* callbacks) {
  Guarded("OPCStartServer", [callbacks] {
    if (!TTaviOPCDriver::Instance()->ConsoleMode()) {
      Zantor::DebugOutStreamer* streamer = Zantor::DebugOutStreamer::Instance();
      streamer->SetOutputTypes(Zantor::kOutputDebugWindow, Zantor::DebugOutStreamer::kAddTypes);
      streamer->SetOutputTypes(Zantor::kOutputConsole, Zantor::DebugOutStreamer::kRemoveTypes);
    }
    if (callbacks != nullptr) SetServerCallbacks(*callbacks);
  });
}

TAVIOPC_API void OPCNewSetupData(const TTaviOPCSetupPlain* setup) {
  Guarded("OPCNewSetupData", [setup] {
    if (setup == nullptr) {
      TraceError("APP", "OPCNewSetupData() without a setup record");
      return;
    }
    g_starter.Start(setup->DcomAnonymousAccess != 0);
    Trace("APP", "OPC SERVER UPDATING...");
    TTaviOPCDriver::Instance()->NewSetupData(*setup);
    Trace("APP", "OPC SERVER UPDATED");
  });
}

TAVIOPC_API void OPCNewCommand(const uint32_t* key, const int32_t* value) {
  Guarded("OPCNewCommand", [key, value] {
    if (key == nullptr || value == nullptr) return;
    Zantor::ReferencePointer<TTaviOPCDriver> driver = TTaviOPCDriver::Instance();
    if (driver->Data().Active() == 0) return;
    driver->NewCommand(TTaviOPCServerMatchMask{key[0], key[1]}, value);
  });
}

TAVIOPC_API void OPCStopServer(void) {
  Guarded("OPCStopServer", [] {
    if (TTaviOPCDriver::Instance()->ConsoleMode()) SetServiceActivation(kOPCApplicationId);
    g_starter.Stop();
  });
}

TAVIOPC_API void OPCRegisterServer(const char* program_path) {
  Guarded("OPCRegisterServer", [program_path] {
    TOPCApplicationRecord app;
    FillRecords(program_path, app);
    RegisterOPCApplication(app, BuiltInClassRecord(), BuiltInVendorRecord());
  });
}

TAVIOPC_API void OPCUnregisterServer(const char* program_path) {
  Guarded("OPCUnregisterServer", [program_path] {
    TOPCApplicationRecord app;
    FillRecords(program_path, app);
    UnregisterOPCApplication(app, BuiltInClassRecord(), BuiltInVendorRecord());
  });
}
