#include "server/housekeeping_thread.h"

#include "base/debug_out.h"
#include "base/format_string.h"
#include "compat/clock.h"
#include "compat/wait.h"
#include "base/event_log.h"
#include "server/global_vars.h"
#include "server/opc_calls.h"
#include "server/server_options.h"

namespace {

// A flag option: missing counts as 0. `inverted` flags hold the opposite of the value.
void ApplyFlagOption(const char* name, std::atomic<bool>& flag, bool inverted, const char* on_text,
                     const char* off_text) {
  uint32_t value = 0;
  const bool set = ReadServerOptionDword(name, &value) && value != 0;
  const bool wanted = inverted ? !set : set;
  if (flag.load() == wanted) return;
  flag = wanted;
  DebugOutNotice("%s", set ? on_text : off_text);
}

// A number option: missing keeps the current setting; clamped to [low, high].
void ApplyClampedOption(const char* name, std::atomic<int32_t>& setting, int32_t low, int32_t high) {
  uint32_t value = 0;
  if (!ReadServerOptionDword(name, &value)) return;
  const int64_t number = static_cast<int32_t>(value);
  const int32_t clamped = static_cast<int32_t>(number < low ? low : number > high ? high : number);
  if (setting.load() == clamped) return;
  setting = clamped;
  DebugOutNotice("TAVISERVER: %s = %d\n", name, clamped);
}

}  // namespace

void CServerHousekeepingThread::Execute() {
  int32_t period = kFirstPassDelay;
  for (;;) {
    const int result = compat::WaitAny({GetStopEvent()}, period);
    if (IsStopRequested() || result == 0) return;
    period = kPassPeriod;
    try {
      ReportDatabaseBusy();
      ApplyStopDatabase();
      ReadServerOptions();
    } catch (...) {
      DebugOutError("%s: exception in a housekeeping pass\n", GetTypeName());
    }
  }
}

void CServerHousekeepingThread::ReportDatabaseBusy() {
  if (!g_DatabaseBusy.load() && g_DatabaseLostActions.load() == 0) return;
  const uint32_t now = compat::TickCount();
  if (now - g_ServerOptions.LastDatabaseBusyReport.load() <= kBusyReportInterval) return;
  g_ServerOptions.LastDatabaseBusyReport = now;
  const int32_t lost = g_DatabaseLostActions.exchange(0);
  char text[512];
  FormatString(text, sizeof text, "DATABASE is to busy, %d actions lost!", lost);
  TWindowsEventLog::ReportProcess(DEBUGOUT_EVENT_ERROR, text);
  DebugOutWarning("%s\n", text);
}

void CServerHousekeepingThread::ApplyStopDatabase() {
  CServerDatabaseObjectRef* database = m_globals.GetDatabaseObject();
  if (database == nullptr) return;
  uint32_t value = 0;
  const int32_t wanted = ReadServerOptionDword("StopDatabase", &value) && value != 0 ? 2 : 1;
  if (wanted == g_ServerOptions.LastAppliedDatabaseState.load()) return;
  int32_t result = 0;
  if (wanted == 1 && !g_DatabaseRunning.load()) {
    if (database->StartDatabase(result)) {
      TWindowsEventLog::ReportProcess(DEBUGOUT_EVENT_INFORMATION, "DATABASE auto started due to registry settings!");
    } else {
      DebugOutError("Cannot autostart the database, reason: %s\n", database->ResultText(result));
    }
  } else if (wanted == 2 && g_DatabaseRunning.load()) {
    if (database->StopDatabase(result)) {
      TWindowsEventLog::ReportProcess(DEBUGOUT_EVENT_INFORMATION, "DATABASE auto stopped due to registry settings!");
    } else {
      DebugOutError("Cannot autostop the database, reason: %s\n", database->ResultText(result));
    }
  }
  g_ServerOptions.LastAppliedDatabaseState = wanted;
}

void CServerHousekeepingThread::ReadServerOptions() {
  TServerOptionState& o = g_ServerOptions;
  ApplyFlagOption("ShowActions", o.ShowActions, false, "TAVISERVER: activate actions output\n",
                  "TAVISERVER: deactivate actions output\n");
  ApplyFlagOption("NoBackRedirection", o.BackRedirection, true, "TAVISERVER: deactivate back redirection\n",
                  "TAVISERVER: activate back redirection\n");
  ApplyClampedOption("MaxTranslateDepth", o.MaxTranslateDepth, MAX_TRANSLATE_DEPTH_MIN, MAX_TRANSLATE_DEPTH_MAX);
  ApplyClampedOption("MaxTranslateAtOneStep", o.MaxTranslateAtOneStep, MAX_TRANSLATE_AT_ONE_STEP_MIN,
                     MAX_TRANSLATE_AT_ONE_STEP_MAX);
  uint32_t verbosity = 0;
  if (ReadServerOptionDword("OPCVerbosity", &verbosity) && static_cast<int32_t>(verbosity) != o.OPCVerbosity.load()) {
    o.OPCVerbosity = static_cast<int32_t>(verbosity);
    CallOPCSetVerbosityLevel(o.OPCVerbosity.load());
  }
  ApplyFlagOption("DisableMdaskCrossSwitchRepeatFilter", o.DisableMdaskCrossSwitchRepeatFilter, false,
                  "TAVISERVER: disable MDask CrossSwitch repeat filter\n",
                  "TAVISERVER: enable MDask CrossSwitch repeat filter (default)\n");
  ApplyFlagOption("DisableCrossSwitchFilter", o.DisableCrossSwitchFilter, false,
                  "TAVISERVER: disable CrossSwitch filter\n", "TAVISERVER: enable CrossSwitch filter (default)\n");
  ApplyFlagOption("EnableVSSetArmed", o.VirtualVSSetArmedOff, true, "TAVISERVER: enable virtual VSSetArmed\n",
                  "TAVISERVER: disable virtual VSSetArmed (default)\n");
}
