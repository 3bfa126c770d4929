#include "server/pipe/pipe_status.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/multi_lock.h"
#include "base/text_cut.h"
#include "server/client_list.h"
#include "server/global_vars.h"
#include "base/version.h"
#include "setupmodel/device_interfaces.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/tours_cycles.h"
#include "setupmodel/user_list.h"
#include "setupmodel/video_resource.h"

namespace pipe_wire {

namespace {

template <size_t N>
void CopyField(char (&field)[N], const std::string& text) {
  CopyTextCut(field, N, text.data(), text.size());
}

int32_t Clamp(uint64_t value) { return value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value); }

// The kB figures of the lines that start with keys[i] into bytes[i], from one
// reading of the file; 0 for a key that is absent.
template <size_t N>
void ReadKilobytes(const char* file, const char* const (&keys)[N], uint64_t (&bytes)[N]) {
  for (uint64_t& value : bytes) value = 0;
  FILE* f = std::fopen(file, "re");
  if (f == nullptr) return;
  char line[256];
  while (std::fgets(line, sizeof line, f) != nullptr) {
    for (size_t i = 0; i < N; ++i) {
      const size_t key_length = std::strlen(keys[i]);
      if (std::strncmp(line, keys[i], key_length) != 0 || line[key_length] != ':') continue;
      unsigned long long kb = 0;
      if (std::sscanf(line + key_length + 1, "%llu", &kb) == 1) bytes[i] = static_cast<uint64_t>(kb) * 1024;
      break;
    }
  }
  std::fclose(f);
}

void FillCycleBlock(CServerServerSetup& setup, CMonitorCycle& cycle, TCycleBlock& block) {
  block.Dwell = cycle.GetCycleTime() / 1000;
  int32_t count = 0;
  cycle.Cameras().ForEach([&](CCameraListEntry* entry) {
    TVideoInput* input = entry->GetVideoInput();
    if (count < kCycleEntries && input != nullptr) block.Cameras[count++] = input->GetGlobalID();
  });
  count = 0;
  setup.VideoOutputs().ForEach([&](TVideoOutput& output) {
    CMonitorCycle* holder = nullptr;
    if (count < kCycleEntries && output.GetDefaultCycle(holder) && holder->GetGlobalID() == cycle.GetGlobalID())
      block.Monitors[count++] = output.GetGlobalID();
  });
}

}  // namespace

void FillVersionRecord(TVersionRecord& record) {
  std::memset(&record, 0, sizeof record);
  char path[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n > 0) CopyField(record.ProgramPath, std::string(path, static_cast<size_t>(n)));
  CopyField(record.Version, kServerVersionText);
}

void FillCountsRecord(TCountsRecord& record) {
  std::memset(&record, 0, sizeof record);
  record.DeviceClients = CountClients(GetDevicePortClients());
  record.UserClients = CountClients(GetUserPortClients());
  record.SetupClients = CountClients(GetSetupPortClients());
}

void FillDatabaseInfoRecord(TaviServerGlobalVarsRef& globals, TDatabaseInfoRecord& record) {
  std::memset(&record, 0, sizeof record);
  record.Status = 1;
  CServerDatabaseObjectRef* database = globals.GetDatabaseObject();
  std::string path;
  int32_t size_mb = 0;
  bool started = false;
  bool usable = false;
  if (database == nullptr || !database->GetState(path, size_mb, started, usable)) return;
  record.Status = 0;
  CopyField(record.Path, path);
  record.SizeMB = size_mb;
  record.Started = started ? 1 : 0;
  record.Usable = usable ? 1 : 0;
}

void FillDatabaseStatisticsRecord(TaviServerGlobalVarsRef& globals, TDatabaseStatisticsRecord& record) {
  std::memset(&record, 0, sizeof record);
  CServerDatabaseObjectRef* database = globals.GetDatabaseObject();
  if (database == nullptr) {
    record.Status = 1;
    return;
  }
  static_assert(sizeof record.Info == CServerDatabaseObjectRef::kInfoRecordSize);
  uint8_t info[sizeof record.Info] = {};
  int32_t result = 0;
  if (database->GetInfo(info, result) && result == 0) {
    std::memcpy(record.Info, info, sizeof info);
  } else {
    record.Status = result != 0 ? result : 1;
  }
}

void FillServerStatisticsRecord(TaviServerGlobalVars& globals, TServerStatisticsRecord& record) {
  std::memset(&record, 0, sizeof record);
  int32_t dispatch[6];
  int32_t alarms[4];
  int32_t events[4];
  globals.GetDispatchStatistics(dispatch);
  globals.GetAlarmStatistics(alarms);
  globals.GetEventStatistics(events);
  record.PriorCount = dispatch[0];
  record.PriorHighest = dispatch[1];
  record.NormalCount = dispatch[2];
  record.NormalHighest = dispatch[3];
  record.DispatchAverage = dispatch[4];
  record.DispatchLongest = dispatch[5];
  record.AlarmCount = alarms[0];
  record.AlarmHighest = alarms[1];
  record.AlarmAverage = alarms[2];
  record.AlarmLongest = alarms[3];
  record.EventCount = events[0];
  record.EventHighest = events[1];
  record.EventAverage = events[2];
  record.EventLongest = events[3];
  uint64_t counters[9] = {};
  if (globals.m_dispatchObject != nullptr) globals.m_dispatchObject->GetCounters(counters);
  for (int i = 0; i < 9; ++i) {
    record.Counters[i][0] = static_cast<uint32_t>(counters[i]);
    record.Counters[i][1] = static_cast<uint32_t>(counters[i] >> 32);
  }
}

TMemoryFigures ReadMemoryFigures() {
  TMemoryFigures figures;
  uint64_t process[2];
  ReadKilobytes("/proc/self/status", {"VmHWM", "VmRSS"}, process);
  // Both from one reading, and the peak never below the current size.
  figures.PeakWorkingSet = std::max(process[0], process[1]);
  figures.WorkingSet = process[1];
  uint64_t system[4];
  ReadKilobytes("/proc/meminfo", {"MemTotal", "MemAvailable", "SwapTotal", "SwapFree"}, system);
  figures.TotalPhysical = system[0];
  figures.AvailablePhysical = system[1];
  figures.TotalSwap = system[2];
  figures.AvailableSwap = system[3];
  return figures;
}

void FillMemoryRecord(const TMemoryFigures& figures, TQsmNativeDateTime start, TMemoryRecord& record) {
  std::memset(&record, 0, sizeof record);
  record.StartTime = start.Time;
  record.StartDate = start.Date;
  record.PeakWorkingSet = Clamp(figures.PeakWorkingSet);
  record.WorkingSet = Clamp(figures.WorkingSet);
  record.AvailablePhysical = Clamp(figures.AvailablePhysical);
  const uint64_t hundredth = (figures.TotalPhysical + figures.TotalSwap) / 100;
  if (hundredth > 0) {
    const uint64_t free_share = (figures.AvailablePhysical + figures.AvailableSwap) / hundredth;
    record.MemoryLoad = free_share >= 100 ? 0 : static_cast<int32_t>(100 - free_share);
  }
}

void ForEachMDaskInterface(CServerServerSetup& setup, const std::function<void(CKC0_SO_InterfaceComPort&)>& fn) {
  setup.Users().ForEachUser([&](CGeneralUser& user) {
    if (user.GetKind() != USER_KIND_INTERFACE || !UserNamesEqual(user.GetName(), "MDask")) return;
    auto* keyboard = dynamic_cast<CTaviTelInterface*>(&user);
    if (keyboard != nullptr && keyboard->GetInterfaceType() == INTERFACE_TAVITEL) fn(*keyboard);
  });
}

void FillSettingsRecord(CServerServerSetup* setup, TSettingsRecord& record) {
  std::memset(&record, 0, sizeof record);
  if (setup == nullptr) return;
  if (!setup->MrvServers.Servers.empty()) CopyField(record.MrvUser, setup->MrvServers.Servers.front().User);
  ForEachMDaskInterface(*setup, [&](CKC0_SO_InterfaceComPort& keyboard) {
    const CKC0_SO_ComPort& port = keyboard.Port();
    record.KeyboardConnectionType = port.ConnectionType;
    record.KeyboardPort = port.PortNr;
    std::memset(record.KeyboardHost, 0, sizeof record.KeyboardHost);
    CopyField(record.KeyboardHost, port.IpHost);
    record.KeyboardIpPort = port.IpPort;
  });
  for (int32_t n = 1; n <= kCycleCount; ++n) {
    if (CMonitorCycle* cycle = setup->MonitorCycles().Find(n)) FillCycleBlock(*setup, *cycle, record.Cycles[n - 1]);
  }
}

}  // namespace pipe_wire
