#include "server/dispatch/foreign_bridges.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "base/debug_out.h"
#include "base/multi_lock.h"
#include "messages/action_registry.h"
#include "messages/actions/actions.h"
#include "messages/foreign_action_library.h"
#include "messages/foreign_actions.h"
#include "messages/queries/query_classes.h"
#include "server/bridges/redirect_resources.h"
#include "server/dispatch/dispatch_services.h"
#include "server/dispatch/dispatch_thread.h"
#include "server/dispatch/plavik_bridge.h"
#include "server/global_vars.h"
#include "server/server_options.h"
#include "server/udp/udp_status_lists.h"
#include "setupmodel/server_list_setup.h"
#include "setupmodel/server_setup.h"
#include "tavi_mrv.h"

using namespace TaviAPI_Namespace;

namespace {

// What differs between the two products.
struct TBridgeProduct {
  const char* Name;
  int32_t MessageCode;  // WarningCode / ErrorCode
  int32_t DropCode;     // a flagged action of this code is dropped
  bool Platform;
  void (*MarkConnected)(const std::string&);
  void (*MarkDisconnected)(const std::string&);
  CAction* (*Connected)(const char*);
  CAction* (*Disconnected)(const char*);
  CAction* (*ConnectionFailed)(const char*);
  const TForeignActionLibrary* (*Library)();
  CActForeignAction* (*Wrap)(const char*, TForeignActionHandle);
};

const TBridgeProduct kMrv = {
    "TaviMrv", kMrvMessageCode, 7, false, SetMrvServerConnected, SetMrvServerDisconnected,
    [](const char* name) -> CAction* { return new CActMirraneServerConnected(name); },
    [](const char* name) -> CAction* { return new CActMirraneServerDisconnected(name); },
    [](const char* name) -> CAction* { return new CActMirraneServerConnectionFailed(name); },
    MrvActionLibrary,
    [](const char* server, TForeignActionHandle handle) -> CActForeignAction* {
      return new CActMrvAction(server, handle, false);
    },
};

const TBridgeProduct kPlavik = {
    "TaviPlavik", kPlavikMessageCode, 1007, true, SetPlavikServerConnected, SetPlavikServerDisconnected,
    [](const char* name) -> CAction* { return new CActPlavikServerConnected(name); },
    [](const char* name) -> CAction* { return new CActPlavikServerDisconnected(name); },
    [](const char* name) -> CAction* { return new CActPlavikServerConnectionFailed(name); },
    PlxActionLibrary,
    [](const char* server, TForeignActionHandle handle) -> CActForeignAction* {
      return new CActPlavikAction(server, handle, false);
    },
};

std::mutex g_bridgeLock;
CDispatchThread* g_dispatcher = nullptr;  // registered and running

// The running dispatcher that registered the context; null otherwise. The
// caller holds g_bridgeLock.
CDispatchThread* Running(void* context) {
  return context != nullptr && context == g_dispatcher ? g_dispatcher : nullptr;
}

void OnConnection(const TBridgeProduct& product, void* context, const char* server, int32_t state) {
  if (context == nullptr) return;
  std::lock_guard<std::mutex> lock(g_bridgeLock);
  CDispatchThread* dispatcher = Running(context);
  if (dispatcher == nullptr) return;
  const std::string name = server != nullptr ? server : "";
  switch (state) {
    case 0:
      product.MarkDisconnected(name);
      dispatcher->PostNormal(product.Disconnected(name.c_str()));
      break;
    case 1:
      dispatcher->PostNormal(product.ConnectionFailed(name.c_str()));
      break;
    case 2:
      product.MarkConnected(name);
      dispatcher->PostNormal(product.Connected(name.c_str()));
      break;
    default:
      break;
  }
}

void OnMessage(const TBridgeProduct& product, bool error, void* context, int32_t code, const char* text) {
  if (context == nullptr) return;
  std::lock_guard<std::mutex> lock(g_bridgeLock);
  CDispatchThread* dispatcher = Running(context);
  if (dispatcher == nullptr) return;
  const char* body = text != nullptr ? text : "";
  if (error) {
    dispatcher->PostNormal(new CActSystemError(0, product.MessageCode, code, body));
  } else {
    dispatcher->PostNormal(new CActSystemWarning(0, product.MessageCode, code, body));
  }
}

void OnAction(const TBridgeProduct& product, void* context, const char* server, const void* buffer, int32_t length,
              int32_t flag) {
  if (context == nullptr) return;
  std::lock_guard<std::mutex> lock(g_bridgeLock);
  CDispatchThread* dispatcher = Running(context);
  if (dispatcher == nullptr) return;
  if (buffer == nullptr || length <= 0 || length > kForeignBufferLimit) {
    DebugOutError("%s: action of %d bytes dropped\n", product.Name, length);
    return;
  }
  const TForeignActionLibrary* library = product.Library();
  if (library == nullptr) return;
  TForeignActionHandle handle = library->CreateFromBinBuffer(buffer, length, 1, nullptr);
  if (handle == nullptr) return;
  int32_t code = 0;
  library->GetActionCode(handle, &code);
  if (flag != 0 && code == product.DropCode) {
    library->CloseHandle(handle);
    return;
  }
  if (g_ServerOptions.BackRedirection.load()) {
    if (product.Platform) {
      RedirectResources().BackRedirectPlxAction(handle);
    } else {
      RedirectResources().BackRedirectMrvAction(handle);
    }
  }
  const bool named = server != nullptr && server[0] != '\0';
  CActForeignAction* action = product.Wrap(named ? server : "", handle);
  action->SetDistribute(!named);
  dispatcher->PostNormal(action);
}

void OnEventStates(const TBridgeProduct& product, void* context, int32_t count, const void* states) {
  if (context == nullptr || count == 0) return;
  std::lock_guard<std::mutex> lock(g_bridgeLock);
  CDispatchThread* dispatcher = Running(context);
  if (dispatcher == nullptr) return;
  if (count < 0 || count > kForeignEventStateLimit || states == nullptr) {
    DebugOutError("%s: %d event states dropped\n", product.Name, count);
    return;
  }
  dispatcher->Services().ForeignEventStates(product.Platform, count, states);
}

void MrvConnection(void* context, const char* server, int32_t state) { OnConnection(kMrv, context, server, state); }
void MrvAction(void* context, const char* server, const void* buffer, int32_t length, int32_t flag) {
  OnAction(kMrv, context, server, buffer, length, flag);
}
void MrvEventStates(void* context, int32_t count, const void* states) { OnEventStates(kMrv, context, count, states); }
void MrvWarning(void* context, int32_t code, const char* text) { OnMessage(kMrv, false, context, code, text); }
void MrvError(void* context, int32_t code, const char* text) { OnMessage(kMrv, true, context, code, text); }

void PlavikConnection(void* context, const char* server, int32_t state) {
  OnConnection(kPlavik, context, server, state);
}
void PlavikAction(void* context, const char* server, const void* buffer, int32_t length, int32_t flag) {
  OnAction(kPlavik, context, server, buffer, length, flag);
}
void PlavikEventStates(void* context, int32_t count, const TTaviPlavikEventState* states) {
  OnEventStates(kPlavik, context, count, states);
}
void PlavikWarning(void* context, int32_t code, const char* text) { OnMessage(kPlavik, false, context, code, text); }
void PlavikError(void* context, int32_t code, const char* text) { OnMessage(kPlavik, true, context, code, text); }

TaviMrvServerRecord MrvRecord(const TTaviMrvServerSetupEntry& e) {
  return TaviMrvServerRecord{e.Alias.c_str(),
                             e.Host.c_str(),
                             e.User.c_str(),
                             e.Password.c_str(),
                             e.DeactivateLiveCheck ? 1 : 0,
                             e.DeactivateEcho ? 1 : 0,
                             0,
                             e.DialUpConnection ? 1 : 0,
                             e.DialUpBroadcastAware ? 1 : 0,
                             e.DialUpKeepAlive ? 1 : 0,
                             e.DialUpKeepAliveTime,
                             e.DialUpKeepAliveRetrigger ? 1 : 0,
                             PackHourFlags(e.DialUpCPATimeSettings),
                             e.DialUpCPAConnection ? 1 : 0,
                             e.DialUpCPAConnectionInterval};
}

}  // namespace

void CDispatchThread::StartForeignBridges() {
  std::lock_guard<std::mutex> lock(g_bridgeLock);
  g_dispatcher = this;
  TaviMrv_SetConnectionCallback(this, MrvConnection);
  TaviMrv_SetActionCallback(this, MrvAction);
  TaviMrv_SetEventStateCallback(this, MrvEventStates);
  TaviMrv_SetWarningCallback(this, MrvWarning);
  TaviMrv_SetErrorCallback(this, MrvError);
  TTaviPlavikBridge& plavik = PlavikBridge();
  plavik.SetConnectionCallback(this, PlavikConnection);
  plavik.SetActionCallback(this, PlavikAction);
  plavik.SetEventStateCallback(this, PlavikEventStates);
  plavik.SetWarningCallback(this, PlavikWarning);
  plavik.SetErrorCallback(this, PlavikError);
}

void CDispatchThread::StopForeignBridges() {
  {
    // From here on the callbacks post nothing; the bridges' threads may still
    // be inside one, so the lock is not held while they are shut down.
    std::lock_guard<std::mutex> lock(g_bridgeLock);
    if (g_dispatcher == this) g_dispatcher = nullptr;
  }
  TaviMrv_Shutdown();
  TaviMrv_SetServerList(nullptr, 0);
  TaviMrvDialUpSettings settings{};
  settings.WorkerThreads = 10;
  settings.LimitActionCount = 10;
  settings.LimitTimeDepth = 10;
  TaviMrv_SetDialUpSettings(&settings, nullptr, 0);
  {
    std::lock_guard<std::mutex> lock(g_bridgeLock);
    TaviMrv_SetConnectionCallback(nullptr, nullptr);
    TaviMrv_SetActionCallback(nullptr, nullptr);
    TaviMrv_SetEventStateCallback(nullptr, nullptr);
    TaviMrv_SetWarningCallback(nullptr, nullptr);
    TaviMrv_SetErrorCallback(nullptr, nullptr);
  }
  TTaviPlavikBridge& plavik = PlavikBridge();
  plavik.SetConnectionList(nullptr, 0);
  std::lock_guard<std::mutex> lock(g_bridgeLock);
  plavik.SetConnectionCallback(nullptr, nullptr);
  plavik.SetActionCallback(nullptr, nullptr);
  plavik.SetEventStateCallback(nullptr, nullptr);
  plavik.SetWarningCallback(nullptr, nullptr);
  plavik.SetErrorCallback(nullptr, nullptr);
}

void CDispatchThread::ApplyForeignServerLists() {
  CAutoMultiLock lock(m_globals.GetSetupLock());
  if (CServerServerSetup* setup = m_globals.GetSetup()) {
    setup->MrvServers.Apply();
    setup->PlavikServers.Apply();
  }
}

CStateAnswer* CDispatchThread::AnswerFailoverQuery(int32_t index) {
  TaviMrvFailoverRecord r{};
  if (!TaviMrv_GetFailoverInfo(index, &r) || r.PrimaryChannel == 0) return nullptr;
  auto text = [](const char (&field)[64]) { return std::string(field, strnlen(field, sizeof field)); };
  return new CSAIPFailoverInfo(r.Index, text(r.PrimaryDVR).c_str(), r.PrimaryValue, r.PrimaryChannel,
                               text(r.Text2).c_str(), text(r.Text3).c_str(), text(r.SecondaryDVR).c_str(),
                               r.SecondaryValue, r.SecondaryChannel, text(r.Text5).c_str(), text(r.Text6).c_str(),
                               text(r.PrimaryIP).c_str(), r.Flag != 0);
}

void ForwardForeignAction(CAction* action, int32_t kind) {
  if (!IsMasterServer()) return;
  auto* foreign = dynamic_cast<CActForeignAction*>(action);
  if (foreign == nullptr || foreign->GetHandle() == nullptr || !foreign->GetDistribute()) return;
  const int32_t type = action->GetTypeId();
  const bool platform = kind == RESOURCE_KIND_PLAVIK_ACTION;
  if (platform ? type < PLAVIK_ACTION_TYPE_BASE : (type < MRV_ACTION_TYPE_BASE || type >= PLAVIK_ACTION_TYPE_BASE)) {
    return;
  }
  const TForeignActionLibrary* library = platform ? PlxActionLibrary() : MrvActionLibrary();
  if (library == nullptr) return;
  uint8_t buffer[4096];
  int32_t length = 0;
  if (!library->StoreToBinBuffer(foreign->GetHandle(), buffer, sizeof buffer, &length) || length <= 0 ||
      length > static_cast<int32_t>(sizeof buffer)) {
    return;
  }
  if (platform) {
    PlavikBridge().DistributeAction(foreign->GetServerName().c_str(), buffer, length);
  } else {
    TaviMrv_DistributeAction(foreign->GetServerName().c_str(), buffer, length);
  }
}

void TTaviMrvServerSetupObject::Apply() const {
  TaviMrv_SetFailoverActive(FailoverActive);
  std::vector<TaviMrvServerRecord> direct;
  std::vector<TaviMrvServerRecord> dialUp;
  for (const TTaviMrvServerSetupEntry& entry : Servers) {
    if (!entry.Enabled) continue;
    (entry.DialUpConnection ? dialUp : direct).push_back(MrvRecord(entry));
  }
  TaviMrv_SetServerList(direct.empty() ? nullptr : direct.data(), static_cast<int32_t>(direct.size()));
  const std::vector<int32_t> codes(DialUpActions.begin(), DialUpActions.end());  // ascending
  TaviMrvDialUpSettings settings{};
  settings.Actions = codes.empty() ? nullptr : codes.data();
  settings.ActionCount = static_cast<int32_t>(codes.size());
  settings.WorkerThreads = DialUpWorkerThreads;
  settings.LimitActionCount = DialUpLimitActionCount;
  settings.LimitTimeDepth = DialUpLimitTimeDepth;
  settings.CPAResponseWindow = DialUpCPAResponseWindow;
  settings.CPAThreshold = DialUpCPAThreshold;
  for (int day = 0; day < 7; ++day) settings.CPADays[day] = PackHourFlags(DialUpCPADays[day]);
  TaviMrv_SetDialUpSettings(&settings, dialUp.empty() ? nullptr : dialUp.data(),
                            static_cast<int32_t>(dialUp.size()));
}

void TTaviPlavikServerSetupObject::Apply() const {
  std::vector<TTaviPlavikServer> records;
  for (const TTaviPlavikServerSetupEntry& entry : Servers) {
    if (!entry.Enabled) continue;
    records.push_back(TTaviPlavikServer{entry.Alias.c_str(), entry.Host.c_str(), entry.User.c_str(),
                                        entry.Password.c_str(), entry.DeactivateLiveCheck ? 1 : 0,
                                        entry.DeactivateEcho ? 1 : 0, 0, 0});
  }
  PlavikBridge().SetConnectionList(records.empty() ? nullptr : records.data(), static_cast<int32_t>(records.size()));
}
