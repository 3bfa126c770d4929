#include "server/pipe/pipe_setup_changes.h"

#include <climits>
#include <cstring>
#include <set>
#include <string>

#include "base/debug_out.h"
#include "server/pipe/pipe_status.h"
#include "setupmodel/client_setup.h"
#include "setupmodel/interface_setup.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/tours_cycles.h"
#include "setupmodel/video_resource.h"

namespace pipe_wire {

namespace {

constexpr int32_t kNewCycleDwell = 5000;
// A cycle is active above this dwell time (ms).
constexpr int32_t kActiveDwell = 100;

bool HeldBy(TVideoOutput& output, int32_t cycle_id) {
  CMonitorCycle* holder = nullptr;
  return output.GetDefaultCycle(holder) && holder->GetGlobalID() == cycle_id;
}

CMonitorCycle* FindOrCreateCycle(CServerServerSetup& setup, int32_t n) {
  if (CMonitorCycle* cycle = setup.MonitorCycles().Find(n)) return cycle;
  const std::string name = "Cycle " + std::to_string(n);
  auto* cycle = new CMonitorCycle(&setup.ServerInterface(), n, name, name, true, kNewCycleDwell);
  if (!setup.MonitorCycles().Add(cycle)) {
    cycle->Release();
    return nullptr;
  }
  DebugOutNotice("creating cycle %d\n", n);
  return cycle;
}

void UpdateCycle(CServerServerSetup& setup, int32_t n, const TCycleBlock& block) {
  DebugOutNotice("--------------------------------------\n");
  DebugOutNotice("updating cycle %d\n", n);
  CMonitorCycle* cycle = FindOrCreateCycle(setup, n);
  if (cycle == nullptr) return;
  const int64_t dwell = static_cast<int64_t>(block.Dwell) * 1000;
  const int32_t dwell_ms = dwell > INT32_MAX ? INT32_MAX : dwell < 0 ? 0 : static_cast<int32_t>(dwell);
  cycle->SetCycleTime(dwell_ms);
  cycle->SetEnabled(dwell_ms > kActiveDwell);

  TCameraList& cameras = cycle->Cameras();
  cameras.Clear();
  for (int32_t j = 0; j < kCycleEntries; ++j) {
    const int32_t c = block.Cameras[j];
    DebugOutNotice("checking camera[%d] - %d\n", j, c);
    if (c == 0) break;
    if (TVideoInput* input = setup.VideoInputs().Find(c)) {
      cameras.AddEntry(new CCameraListEntry(input, true));
      DebugOutNotice(" OK\n");
    } else {
      DebugOutNotice(" FAILED - camera does not exist\n");
    }
  }

  std::set<int32_t> named;
  for (int32_t j = 0; j < kCycleEntries; ++j) {
    const int32_t m = block.Monitors[j];
    DebugOutNotice("checking monitor[%d] - %d\n", j, m);
    if (m == 0) break;
    TVideoOutput* output = setup.VideoOutputs().Find(m);
    if (output == nullptr) {
      DebugOutNotice(" FAILED - monitor does not exist\n");
      continue;
    }
    DebugOutNotice(" OK\n");
    named.insert(m);
    if (!HeldBy(*output, n)) output->SetDefaultCycle(cycle);
  }
  setup.VideoOutputs().ForEach([&](TVideoOutput& output) {
    if (!HeldBy(output, n) || named.count(output.GetGlobalID()) != 0) return;
    output.SetDefaultCycle(nullptr);
    DebugOutNotice("clear monitor %d\n", output.GetGlobalID());
  });
}

}  // namespace

bool SetMrvCredentials(CServerServerSetup& setup, const std::string& user, const std::string& stored_password) {
  if (setup.MrvServers.Servers.empty()) return false;
  TTaviMrvServerSetupEntry& entry = setup.MrvServers.Servers.front();
  entry.User = user;
  entry.Password = stored_password;
  return true;
}

bool SetKeyboardConnection(CServerServerSetup& setup, const TKeyboardBlock& block) {
  bool changed = false;
  ForEachMDaskInterface(setup, [&](CKC0_SO_InterfaceComPort& keyboard) {
    CKC0_SO_ComPort& port = keyboard.Port();
    port.ConnectionType = static_cast<int32_t>(block.ConnectionType);
    port.PortNr = block.PortNr;
    port.IpHost.assign(block.Host, strnlen(block.Host, sizeof block.Host - 1));
    if (block.IpPort != 0) port.IpPort = static_cast<int32_t>(block.IpPort);
    keyboard.SetModified(true);
    if (CKC0_SO_Client* client = keyboard.GetClient()) client->SetModified(true);
    changed = true;
  });
  return changed;
}

bool SetMonitorCycles(CServerServerSetup& setup, const TCyclesBlock& block) {
  for (int32_t n = 1; n <= kCycleCount; ++n) UpdateCycle(setup, n, block.Cycles[n - 1]);
  return true;
}

}  // namespace pipe_wire
