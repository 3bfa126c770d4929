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

// Who writes crash dumps.
enum class CrashSwitch {
  kByName,  // program-name patterns and the registry switches
  kAlways,
  kNone,    // no dumps, no crash handlers
};

// Where dumps go.
enum class DumpNaming {
  kRotating,               // "<base>[#n].mini.dmp", beside the program for an administrator
  kRotatingBesideProgram,  // "<program>[#n].MiniDump.dmp", always beside the program
  kFixedBesideProgram,     // "<program without extension>MiniDump.dmp", overwritten
};

// The termination message after a dump.
enum class TerminationText {
  kFull,   // with the dump file name
  kShort,  // the older text without a name
  kNone,
};

// What the terminate handler does.
enum class TerminateForm {
  kDumpAndFullText,   // dump of the caller, the termination function
  kDumpAndShortText,  // dump of the caller, the short text, the address line
  kShortText,         // no dump, the short text, the line without address
};

struct CrashForms {
  CrashSwitch switch_kind;
  const char* const* enabling;  // program-name patterns, null-terminated
  const char* const* excluding;
  bool disable_read_at_decision;    // DisableMinidumps read when deciding (else at load)
  bool registry_line_as_debug_out;  // the enabling line as a "REGISTRY" debug line
  DumpNaming naming;
  TerminationText dump_message;
  bool report_after_stack_dump;  // stack overflow: the dump first, then the report
  bool final_minidump_line;      // the closing "MINIDUMP" line after a written dump
  TerminateForm terminate;
  bool heap_switch;  // the low-fragmentation heap switch runs at load
};

struct DeliverableForms {
  const char* name;
  DateTextForm date_text;
  bool debug_settings;  // reads the debug output settings; without them every line passes
  StaticOutputForm static_output;
  bool event_log_output_check;  // the event log writer looks for EventLogOutput
  const CrashForms* crash;
};

// Null for an unknown name.
const DeliverableForms* FindDeliverable(std::string_view name);
const DeliverableForms& CurrentDeliverable();
// For programs that choose at run time (the probe); false for an unknown name.
bool SelectDeliverable(std::string_view name);

}  // namespace Zantor
