#pragma once

#include <string_view>

// One framework library serves every deliverable that carries it. Where older
// deliverables keep older forms, this table says which form each one uses.
// A deliverable names itself at build time (halcyra_framework_deliverable in
// cmake/Halcyra.cmake); without a name the first row (PlxDBI) holds.

namespace Zantor {

enum class DateTextForm {
  kCurrent,
  kOlder,
};

// What a debug line sends before the library has finished loading.
enum class StaticOutputForm {
  kStatout,   // "STATOUT: " and the text to the debugger
  kOverride,  // the override banner and the text to the debugger and standard output
};

struct DeliverableForms {
  const char* name;
  DateTextForm date_text;
  bool debug_settings;  // reads the debug output settings; without them every line passes
  StaticOutputForm static_output;
  bool event_log_output_check;  // the event log writer looks for EventLogOutput
};

// Null for an unknown name.
const DeliverableForms* FindDeliverable(std::string_view name);
const DeliverableForms& CurrentDeliverable();
// For programs that choose at run time (the probe); false for an unknown name.
bool SelectDeliverable(std::string_view name);

}  // namespace Zantor
