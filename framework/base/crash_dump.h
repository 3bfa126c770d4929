#pragma once

#include <signal.h>
#include <ucontext.h>

#include <cstdint>
#include <string>

// Whether a process writes crash dumps (a registry switch and program-name
// patterns), the names of the dump files with their rotation, and the dump
// writers. The writers run inside fatal-signal handlers: they use only
// async-signal-safe calls and buffers prepared beforehand.

namespace Zantor::CrashHandler {

enum class DumpKind { kMini, kFull };

// Dump types of WriteDumpOfCaller.
inline constexpr uint32_t kMiniDumpNormal = 0;
inline constexpr uint32_t kMiniDumpFull = 0x367;

inline constexpr const char* kSwitchKey = "SOFTWARE\\Quandrel\\Zantor";

// What a handler knows of a failure.
struct FaultRecord {
  int signal = 0;  // 0: no signal (a dump of the calling code)
  int signal_code = 0;
  uint32_t code = 0;  // exception code
  uintptr_t fault_address = 0;
  uintptr_t exception_address = 0;  // the instruction
  const ucontext_t* context = nullptr;
  const char* report = nullptr;  // the report lines
  size_t report_length = 0;
};

// DisableMinidumps exists and is nonzero (writes its debugger line).
bool ReadDisableMinidumps();
// Decided once per process; the same result ever after.
bool ConfigureMinidumps();
// Makes ready what the writers need (names, syslog record); runs at load when dumps are on.
void PrepareDumpWriters();

// The file name of a kind and index 0..10. The local application data folder
// is created when needed; failing that raises SystemException "Zantor::GetFolderPath".
std::string MakeDumpFileName(DumpKind kind, int index, bool administrator);
// The name to write next (rotation of eleven names).
std::string NextDumpFileName(DumpKind kind);
// The same into a caller's buffer, for a handler (false when the names are not ready).
bool NextDumpFileNameInto(DumpKind kind, char* out, size_t size);

// Writes a dump of the failure; true when written.
bool WriteDump(const FaultRecord* fault, DumpKind kind);
// A dump of the calling code: 0 written, 3 bad file name, 4 file not created, 5 write failed.
uint32_t WriteDumpOfCaller(uint32_t dump_type, const char* file_name);

void SetLastDumpFileName(const char* name);
std::string LastDumpFileName();
// Into a caller's buffer, for a handler; the length.
size_t CopyLastDumpFileName(char* out, size_t size);

// The dump file layout, written by the writers:
//   "HALCYRA CRASH DUMP 1" LF, then "kind: mini|full" LF,
//   "report:" LF, the report lines, LF "end report" LF,
//   "signal: <number> <name>" LF, "si_code: <n>" LF, "exception code: <8 hex>" LF,
//   "fault address: 0x<16 hex>" LF, "exception address: 0x<16 hex>" LF, "thread id: <n>" LF,
//   "registers:" LF and one "  <name> 0x<16 hex>" LF per register of the context,
//   "return addresses:" LF and "  0x<16 hex>" LF for each stack word that points into code,
//   "stack 0x<address> <length>" LF, the bytes (up to 64 KiB from the stack pointer), LF,
//   "maps <length>" LF, the text of /proc/self/maps, LF,
//   a full dump: "memory 0x<address> <length>" LF, the bytes, LF, for every piece
//   (64 KiB at most) of each readable, writable, private mapping,
//   "end" LF.

}  // namespace Zantor::CrashHandler
