#include "server/dispatch/ptz_globals.h"

#include "setupmodel/setup_globals.h"

TPTZGlobals g_PTZGlobals;

void PublishInternals(const TServerInternals& internals) {
  g_PTZGlobals.Exclusive.store(internals.EnablePTZExclusive);
  g_PTZGlobals.ExclusiveIntervalMs.store(internals.PTZExclusiveInterval * 1000);
  g_PTZGlobals.AlarmRestrictions.store(internals.EnablePTZAlarmRestrictions);
  g_PTZGlobals.MovementOnlyRestrictions.store(internals.PTZMovementOnlyRestrictions);
}
