#include "opc/opc_driver.h"

#include <chrono>
#include <thread>

#include "opc/opc_class_factory.h"
#include "opc/opc_server.h"
#include "opc/opc_trace.h"

namespace opc {

namespace {

// Holds the process's reference. At unload it waits for the other references
// to go; a driver still held after that is left alive (the process goes on).
class DriverHolder {
 public:
  DriverHolder() : lock_(1000) { Zantor::DebugOutStreamer::Instance(); }
  ~DriverHolder() {
    Zantor::ReferencePointer<TTaviOPCDriver> driver;
    {
      Zantor::ScopedLock guard(lock_);
      driver.MoveAssign(driver_);
    }
    if (!driver) return;
    for (int check = 0; driver->ReferenceCount() > 1 && check < 20; ++check) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    if (driver->ReferenceCount() > 1) {
      TraceError("DRV", "TTaviOPCDriver still referenced at unload; left alive");
      driver->AddReference();
    }
    driver.Release();
  }

  Zantor::ReferencePointer<TTaviOPCDriver> Instance() {
    Zantor::ScopedLock guard(lock_);
    if (!driver_) driver_ = Zantor::ReferencePointer<TTaviOPCDriver>(new TTaviOPCDriver);
    return driver_;
  }
  void Destroy() {
    Zantor::ReferencePointer<TTaviOPCDriver> old;
    {
      Zantor::ScopedLock guard(lock_);
      old.MoveAssign(driver_);
    }
    old.Release();
  }

 private:
  Zantor::CriticalSection lock_;
  Zantor::ReferencePointer<TTaviOPCDriver> driver_;
};

DriverHolder& Holder() {
  static DriverHolder holder;
  return holder;
}

}  // namespace

void TTaviOPCDriver::PrepareHolder() { Holder(); }

Zantor::ReferencePointer<TTaviOPCDriver> TTaviOPCDriver::Instance() { return Holder().Instance(); }

void TTaviOPCDriver::DestroyDriver() { Holder().Destroy(); }

TTaviOPCDriver::TTaviOPCDriver() : servers_lock_(1000), browse_lock_(1000) {
  if (TraceLifecycle()) Trace("DRV", "TTaviOPCDriver::TTaviOPCDriver()");
}

TTaviOPCDriver::~TTaviOPCDriver() {
  if (TraceLifecycle()) Trace("DRV", "TTaviOPCDriver::~TTaviOPCDriver()");
  bool left;
  {
    Zantor::ScopedLock guard(servers_lock_);
    left = !servers_.empty();
  }
  if (left) {
    TraceWarning("DRV", "Not all OPC servers are unregistered!");
    DisconnectAllServers();
  }
}

void TTaviOPCDriver::GlobalObjectInitialize() {
  if (TraceCalls()) Trace("DRV", "TTaviOPCDriver::GlobalObjectInitialize()");
  RebuildBrowseTree();
  if (anonymous_access_) {
    if (TraceCalls()) Trace("DRV", "Anonymous DCOM access");
    const HRESULT hr = CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_NONE,
                                            RPC_C_IMP_LEVEL_IMPERSONATE, nullptr, EOAC_NONE, nullptr);
    if (Failed(hr)) TraceError("DRV", "Cannot initialize security!" + CodeSuffix(hr));
  }
  if (TraceCalls()) Trace("DRV", "Register class factory");
  const HRESULT hr = CoRegisterClassObject(kOPCServerClassId, OPCClassFactory(),
                                           CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
  if (Failed(hr)) {
    cookie_ = 0;
    TraceError("DRV", "Cannot register class factory!" + CodeSuffix(hr));
  }
}

void TTaviOPCDriver::GlobalObjectStart() {
  if (TraceCalls()) Trace("DRV", "TTaviOPCDriver::GlobalObjectStart()");
}

void TTaviOPCDriver::GlobalObjectStop() {
  if (TraceCalls()) Trace("DRV", "TTaviOPCDriver::GlobalObjectStop()");
  Zantor::ScopedLock guard(servers_lock_);
  for (TTaviOPCServer* server : servers_) server->ShutdownSink().SendShutdownRequest();
}

void TTaviOPCDriver::GlobalObjectDeinitialize() {
  if (TraceCalls()) {
    Trace("DRV", "TTaviOPCDriver::GlobalObjectDeinitialize()");
    Trace("DRV", "Unregister class factory");
  }
  const HRESULT hr = CoRevokeClassObject(cookie_);
  if (Failed(hr)) TraceError("DRV", "Cannot unregister class factory!" + CodeSuffix(hr));
  cookie_ = 0;
  DisconnectAllServers();
}

void TTaviOPCDriver::DisconnectAllServers() {
  std::vector<TTaviOPCServer*> servers;
  {
    Zantor::ScopedLock guard(servers_lock_);
    servers.swap(servers_);
  }
  if (servers.empty()) return;
  TraceWarning("DRV", "Disconnecting " + std::to_string(servers.size()) + " server(s)!");
  for (TTaviOPCServer* server : servers) {
    const HRESULT hr = CoDisconnectObject(server->AsUnknown(), 0);
    if (Failed(hr)) TraceError("DRV", "Failed on CoDisconnectObject!" + CodeSuffix(hr));
  }
}

void TTaviOPCDriver::RegisterOPCServer(TTaviOPCServer* server) {
  if (server == nullptr || !server->IsValid()) {
    if (TraceCalls()) TraceError("DRV", "TTaviOPCDriver::RegisterOPCServer() INALID SERVER OBJECT!");
    return;
  }
  if (TraceCalls()) {
    Zantor::DebugOut("DRV") << "TTaviOPCDriver::RegisterOPCServer(" << server->ClientName() << ")";
  }
  Zantor::ScopedLock guard(servers_lock_);
  servers_.push_back(server);
}

void TTaviOPCDriver::UnregisterOPCServer(TTaviOPCServer* server) {
  Zantor::ScopedLock guard(servers_lock_);
  if (server != nullptr && server->IsValid()) {
    if (TraceCalls()) {
      Zantor::DebugOut("DRV") << "TTaviOPCDriver::UnregisterOPCServer(" << server->ClientName() << ")";
    }
  } else if (TraceCalls()) {
    TraceError("DRV", "TTaviOPCDriver::UnregisterOPCServer() INALID SERVER OBJECT!");
  }
  for (auto it = servers_.begin(); it != servers_.end(); ++it) {
    if (*it == server) {
      servers_.erase(it);
      break;
    }
  }
}

size_t TTaviOPCDriver::ServerCount() {
  Zantor::ScopedLock guard(servers_lock_);
  return servers_.size();
}

void TTaviOPCDriver::NewSetupData(const TTaviOPCSetupPlain& setup) {
  data_.SetSetupData(setup);
  RebuildBrowseTree();
  const int32_t value[2] = {0, 0};
  NewCommand(TTaviOPCServerMatchMask{0, 0}, value);
}

void TTaviOPCDriver::NewCommand(const TTaviOPCServerMatchMask& key, const int32_t value[2]) {
  TTaviOPCServerMatchMask out_key = key;
  if ((key.ResourceNumber != 0 || key.Code != 0) && !data_.NewCommand(key, value, out_key)) return;
  Zantor::ScopedLock guard(servers_lock_);
  for (TTaviOPCServer* server : servers_) server->OnItemsChanged(out_key);
}

void TTaviOPCDriver::RebuildBrowseTree() {
  Zantor::ScopedLock browse(browse_lock_);
  Zantor::ScopedLock servers(servers_lock_);
  TTaviOPCBrowseElement& root = area_.Root();
  root.Clear();
  root.AddChild(new TTaviOPCBrowseHalcyraVersion);
  root.AddChild(new TTaviOPCBrowseHalcyraCommand);
  auto* config = new TTaviOPCBrowseHalcyraConfig;
  root.AddChild(config);
  config->AddChild(new TTaviOPCBrowseHalcyraConfigSetup);

  auto* cameras = new TTaviOPCBrowseCameraList;
  root.AddChild(cameras);
  for (const TTaviOPCCamera& camera : data_.Cameras()) {
    if (camera.Number == 0) continue;
    auto* entry = new TTaviOPCBrowseCameraEntry(camera.Number);
    cameras->AddChild(entry);
    entry->AddChild(new TTaviOPCBrowseCameraName(camera.Number));
    entry->AddChild(new TTaviOPCBrowseCameraState(camera.Number));
    entry->AddChild(new TTaviOPCBrowseCameraContrast(camera.Number));
    entry->AddChild(new TTaviOPCBrowseCameraSync(camera.Number));
    entry->AddChild(new TTaviOPCBrowseCameraSensor(camera.Number));
    entry->AddChild(new TTaviOPCBrowseCameraPosition(camera.Number));
    entry->AddChild(new TTaviOPCBrowseCameraTour(camera.Number));
  }
  auto* monitors = new TTaviOPCBrowseMonitorList;
  root.AddChild(monitors);
  for (const TTaviOPCMonitor& monitor : data_.Monitors()) {
    if (monitor.Number == 0) continue;
    auto* entry = new TTaviOPCBrowseMonitorEntry(monitor.Number);
    monitors->AddChild(entry);
    entry->AddChild(new TTaviOPCBrowseMonitorName(monitor.Number));
    entry->AddChild(new TTaviOPCBrowseMonitorState(monitor.Number));
    entry->AddChild(new TTaviOPCBrowseMonitorCamera(monitor.Number));
    entry->AddChild(new TTaviOPCBrowseMonitorCycle(monitor.Number));
  }
  auto* inputs = new TTaviOPCBrowseInputList;
  root.AddChild(inputs);
  for (const TTaviOPCInput& input : data_.Inputs()) {
    if (input.Number == 0) continue;
    auto* entry = new TTaviOPCBrowseInputEntry(input.Number);
    inputs->AddChild(entry);
    entry->AddChild(new TTaviOPCBrowseInputName(input.Number));
    entry->AddChild(new TTaviOPCBrowseInputState(input.Number));
  }
  auto* outputs = new TTaviOPCBrowseOutputList;
  root.AddChild(outputs);
  for (const TTaviOPCOutput& output : data_.Outputs()) {
    if (output.Number == 0) continue;
    auto* entry = new TTaviOPCBrowseOutputEntry(output.Number);
    outputs->AddChild(entry);
    entry->AddChild(new TTaviOPCBrowseOutputName(output.Number));
    entry->AddChild(new TTaviOPCBrowseOutputState(output.Number));
  }
}

}  // namespace opc
