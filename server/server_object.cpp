#include "server/server_object.h"

#include "base/debug_out.h"

const char* ServerObjectStateText(int32_t state) {
  switch (state) {
    case SERVER_OBJECT_OK:
      return "Ok";
    case SERVER_OBJECT_TIMEOUT:
      return "Timeout";
    case SERVER_OBJECT_NOT_STARTED:
      return "Was not started";
    case SERVER_OBJECT_DATABASE_MISSING:
      return "Database doesn't exist";
    case SERVER_OBJECT_DATABASE_CORRUPT:
      return "Database corrupt";
    case SERVER_OBJECT_SETUP_MISSING:
      return "Setup doesn't exist";
    case SERVER_OBJECT_SETUP_CORRUPT:
      return "Setup corrupt";
    default:
      return "Unknown Value";
  }
}

const char* ServerStatusLabel(int32_t position) {
  static const char* const kLabels[STATUS_COUNT] = {
      "WaitThreads:    ", "SetupObject:    ", "DatabaseObject: ", "DispatchObject: ",
      "EventHandler:   ", "AlarmHandler:   ", "TimeScheduler:  ", "QsmIIConnection:  "};
  return position >= 0 && position < STATUS_COUNT ? kLabels[position] : "Unknown: ";
}

void PrintServerStatus(int32_t count, const int32_t* states) {
  for (int32_t i = 0; i < count; ++i) {
    if (states[i] != SERVER_OBJECT_OK) DebugOut("%s%s\n", ServerStatusLabel(i), ServerObjectStateText(states[i]));
  }
}
