// The administration pipe's status records: version, client counts, database
// state and statistics, server statistics, memory, keyboard and cycle settings.
#pragma once

#include <cstdint>
#include <functional>

#include "base/time_stamp.h"
#include "server/pipe/pipe_records.h"

class CKC0_SO_InterfaceComPort;
class CServerServerSetup;
class TaviServerGlobalVars;
class TaviServerGlobalVarsRef;

namespace pipe_wire {

void FillVersionRecord(TVersionRecord& record);
void FillCountsRecord(TCountsRecord& record);
void FillDatabaseInfoRecord(TaviServerGlobalVarsRef& globals, TDatabaseInfoRecord& record);
void FillDatabaseStatisticsRecord(TaviServerGlobalVarsRef& globals, TDatabaseStatisticsRecord& record);
void FillServerStatisticsRecord(TaviServerGlobalVars& globals, TServerStatisticsRecord& record);

// Memory figures in bytes.
struct TMemoryFigures {
  uint64_t PeakWorkingSet = 0;
  uint64_t WorkingSet = 0;
  uint64_t TotalPhysical = 0;
  uint64_t AvailablePhysical = 0;
  uint64_t TotalSwap = 0;
  uint64_t AvailableSwap = 0;
};
// From /proc/self/status and /proc/meminfo; figures that cannot be read stay 0.
TMemoryFigures ReadMemoryFigures();
// Values above 2147483647 are clamped; the load is computed in 64 bits.
void FillMemoryRecord(const TMemoryFigures& figures, TQsmNativeDateTime start, TMemoryRecord& record);

// Call with the setup lock held shared; a null setup leaves the record zero.
void FillSettingsRecord(CServerServerSetup* setup, TSettingsRecord& record);

// The keyboard interfaces the pipe reports and sets: users named "MDask" of user
// kind 2 and interface type 5.
void ForEachMDaskInterface(CServerServerSetup& setup, const std::function<void(CKC0_SO_InterfaceComPort&)>& fn);

}  // namespace pipe_wire
