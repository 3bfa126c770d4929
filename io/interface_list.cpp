#include "io/interface_list.h"

#include <vector>

#include "base/debug_out.h"
#include "io/io_settings.h"
#include "io/mdask.h"
#include "io/phoenix_bus.h"
#include "io/ql40.h"
#include "io/rk4_port.h"
#include "io/tavi_hvx.h"
#include "io/tavi_qlt.h"
#include "io/tavi_raw.h"
#include "io/tavicom.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr int kStopTimeoutMs = 500;

}  // namespace

TInterfaceFactory InterfaceFactory(int32_t type) {
  switch (type) {
    case INTERFACE_TAVICOM: return &CTaviCom::Create;
    case INTERFACE_BRILLAX3: return &CRk4Port::Create;
    case INTERFACE_TAVITEL: return &CMDask::Create;
    case INTERFACE_HVX: return &CTaviHVX::Create;
    case INTERFACE_PHOENIX: return &CPhoenix_Bus::Create;
    case INTERFACE_RAW: return &CTaviRaw::Create;
    case INTERFACE_QL40: return &CQL40::Create;
    case INTERFACE_QLT: return &CTaviQLT::Create;
    default: return nullptr;
  }
}

TTaviIOInterfaceInfoList::~TTaviIOInterfaceInfoList() {
  RestartAll(false);
  std::lock_guard<std::mutex> guard(m_mapLock);
  for (auto& [id, info] : m_map)
    if (info.Setup != nullptr) info.Setup->Release();
  m_map.clear();
}

void TTaviIOInterfaceInfoList::Send(CAction* report) {
  if (report != nullptr) m_client->SendMessage(report);
}

void TTaviIOInterfaceInfoList::StopDriver(TInterfaceThread* driver) {
  driver->StopSendThread(kStopTimeoutMs);
  driver->StopInterface(kStopTimeoutMs);
}

void TTaviIOInterfaceInfoList::AddInterface(CKC0_SO_Interface* setup) {
  if (setup == nullptr) return;
  std::lock_guard<std::mutex> guard(m_mapLock);
  const int64_t id = setup->GetUserID();
  if (m_map.count(id) != 0) {
    setup->Release();
    return;
  }
  m_map[id] = TTaviIOInterfaceInfo{setup->GetInterfaceType(), nullptr, setup};
}

void TTaviIOInterfaceInfoList::RestartAll(bool report) {
  std::set<int64_t> ids;
  {
    std::lock_guard<std::mutex> guard(m_mapLock);
    for (const auto& [id, info] : m_map) ids.insert(id);
  }
  {
    std::lock_guard<std::mutex> guard(m_lostLock);
    m_lost = std::move(ids);
  }
  StopLostInterfaces(report);
}

void TTaviIOInterfaceInfoList::StopLostInterfaces(bool report) {
  std::set<int64_t> lost;
  {
    std::lock_guard<std::mutex> guard(m_lostLock);
    if (m_lost.empty()) return;
    lost.swap(m_lost);
  }
  std::vector<TTaviIOInterfaceInfo> aside;
  {
    std::lock_guard<std::mutex> guard(m_mapLock);
    for (int64_t id : lost) {
      auto it = m_map.find(id);
      if (it == m_map.end() || it->second.InterfaceThread == nullptr) continue;
      aside.push_back(it->second);
      if (it->second.Setup != nullptr) it->second.Setup->AddRef();
      it->second.InterfaceThread = nullptr;
    }
  }
  for (const TTaviIOInterfaceInfo& info : aside) {
    StopDriver(info.InterfaceThread);
    if (report && info.Setup != nullptr) {
      Send(MakeInterfaceLostError(info.Setup->GetName().c_str()));
      DebugOutWarning("Interface %s lost!\n", info.Setup->GetName().c_str());
    }
    if (info.Setup != nullptr) info.Setup->Release();
  }
}

void TTaviIOInterfaceInfoList::RemoveAll() {
  std::map<int64_t, TTaviIOInterfaceInfo> entries;
  {
    std::lock_guard<std::mutex> guard(m_mapLock);
    entries.swap(m_map);
  }
  for (auto& [id, info] : entries) {
    if (info.InterfaceThread != nullptr) StopDriver(info.InterfaceThread);
    if (info.Setup != nullptr) info.Setup->Release();
  }
  std::lock_guard<std::mutex> guard(m_lostLock);
  m_lost.clear();
}

void TTaviIOInterfaceInfoList::StartInterfaces(bool reattach) {
  StopLostInterfaces(true);
  std::vector<std::pair<int64_t, TTaviIOInterfaceInfo>> copy;
  {
    std::lock_guard<std::mutex> guard(m_mapLock);
    for (const auto& [id, info] : m_map) {
      if (info.Setup != nullptr) info.Setup->AddRef();
      copy.emplace_back(id, info);
    }
  }
  bool aborted = false;
  for (auto& [id, info] : copy) {
    if (!aborted && IsAborted()) {
      DebugOutWarning("Start intefaces interrupted due to abort request!\n");
      aborted = true;
    }
    if (aborted || info.Setup == nullptr || info.InterfaceThread != nullptr) continue;
    const std::string name = info.Setup->GetName();
    TInterfaceThread* driver = nullptr;
    std::string failure = "unknown exception";
    bool failed = false;
    try {
      TInterfaceFactory factory = InterfaceFactory(info.Type);
      if (factory != nullptr) driver = factory(info.Setup, m_client);
      if (driver == nullptr) {
        failed = true;
        DebugOutWarning("Create interface %s: unknown exception\n", name.c_str());
      }
    } catch (const ClientError& error) {
      failed = true;
      failure = error.what();
      DebugOutWarning("Create interface %s: ClientError: %s\n", name.c_str(), error.what());
    } catch (...) {
      failed = true;
      DebugOutWarning("Create interface %s: unknown exception\n", name.c_str());
    }
    if (failed) {
      Send(MakeInterfaceStartError(name.c_str(), failure.c_str()));
      continue;
    }
    driver->StartInterface();
    driver->StartSendThread();
    if (reattach) {
      Send(MakeInterfaceReattachedWarning(name.c_str()));
      DebugOutWarning("Interface %s reattached\n", name.c_str());
    }
    bool applied = false;
    {
      std::lock_guard<std::mutex> guard(m_mapLock);
      auto it = m_map.find(id);
      if (it != m_map.end() && it->second.InterfaceThread == nullptr) {
        it->second.InterfaceThread = driver;
        applied = true;
      }
    }
    if (!applied) {
      DebugOutError("Cannot apply changes to interface %s!\n", name.c_str());
      StopDriver(driver);
    }
  }
  for (auto& [id, info] : copy)
    if (info.Setup != nullptr) info.Setup->Release();

  // Drivers are asked outside the lock: a driver's answer may ask the list again.
  std::vector<std::pair<std::string, TInterfaceThread*>> running;
  {
    std::lock_guard<std::mutex> guard(m_mapLock);
    for (const auto& [id, info] : m_map)
      if (info.Setup != nullptr && info.InterfaceThread != nullptr)
        running.emplace_back(info.Setup->GetName(), info.InterfaceThread);
  }
  std::vector<std::string> unattached;
  for (const auto& [name, driver] : running)
    if (!driver->IsAttached()) unattached.push_back(name);
  for (const std::string& name : unattached) {
    Send(MakeQltNotAttachedError(name.c_str()));
    DebugOutWarning("QLT %s is configured with a non attached video matrix\n", name.c_str());
  }
}

bool TTaviIOInterfaceInfoList::PostToInterfaces(CTaviMessage* message) {
  bool posted = false;
  std::lock_guard<std::mutex> guard(m_mapLock);
  for (auto& [id, info] : m_map) {
    if (info.InterfaceThread == nullptr) continue;
    info.InterfaceThread->PostServerMessage(message);
    posted = true;
  }
  return posted;
}

bool TTaviIOInterfaceInfoList::PostToInterface(CTaviMessage* message, int64_t interface_id) {
  std::lock_guard<std::mutex> guard(m_mapLock);
  auto it = m_map.find(interface_id);
  if (it == m_map.end() || it->second.InterfaceThread == nullptr) return false;
  it->second.InterfaceThread->PostServerMessage(message);
  return true;
}

bool TTaviIOInterfaceInfoList::IsInterfaceAttached(int64_t interface_id) {
  TInterfaceThread* driver = nullptr;
  {
    std::lock_guard<std::mutex> guard(m_mapLock);
    auto it = m_map.find(interface_id);
    if (it == m_map.end() || it->second.InterfaceThread == nullptr) return false;
    driver = it->second.InterfaceThread;
  }
  return driver->IsAttached();
}

void TTaviIOInterfaceInfoList::MarkInterfaceLost(int64_t interface_id) {
  std::lock_guard<std::mutex> guard(m_lostLock);
  m_lost.insert(interface_id);
}

size_t TTaviIOInterfaceInfoList::Size() {
  std::lock_guard<std::mutex> guard(m_mapLock);
  return m_map.size();
}

bool TTaviIOInterfaceInfoList::IsRunning(int64_t interface_id) {
  std::lock_guard<std::mutex> guard(m_mapLock);
  auto it = m_map.find(interface_id);
  return it != m_map.end() && it->second.InterfaceThread != nullptr;
}
