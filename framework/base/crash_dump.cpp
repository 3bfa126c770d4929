#include "framework/base/crash_dump.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "compat/fault_signal.h"
#include "compat/signal_safe.h"
#include "framework/base/crash_handler.h"
#include "framework/base/debug_out.h"
#include "framework/base/debug_out_settings.h"
#include "framework/base/deliverable.h"
#include "framework/base/exception.h"
#include "framework/base/module.h"
#include "framework/base/registry.h"
#include "framework/base/system_info.h"
#include "framework/base/text_format.h"
#include "framework/base/xml_search.h"

namespace Zantor::CrashHandler {

namespace {

constexpr int kRotationCount = 11;
constexpr size_t kPathSize = 4096;
constexpr size_t kStackCopy = 64 * 1024;
constexpr size_t kMapsSize = 1024 * 1024;

// Where the files of a process go, made before any failure.
struct DumpPlan {
  DumpNaming naming = DumpNaming::kRotating;
  char base[kPathSize] = {};    // the name up to the index suffix
  char folder[kPathSize] = {};  // made before writing; empty beside the program
};

DumpPlan g_plan;
std::atomic<bool> g_plan_ready{false};
std::once_flag g_plan_once;

// The decision.
std::atomic<bool> g_decided{false};
bool g_enabled = false;
std::mutex g_decision_lock;

// The last dump file name, guarded by a spin lock a handler can take.
char g_last_name[kPathSize] = {};
std::atomic_flag g_last_name_lock = ATOMIC_FLAG_INIT;

void LockLastName() {
  // An interrupted holder would never let go: give up waiting after a while.
  for (int i = 0; i < 1000000 && g_last_name_lock.test_and_set(std::memory_order_acquire); ++i) {
  }
}

void UnlockLastName() { g_last_name_lock.clear(std::memory_order_release); }

void DebuggerLine(std::string_view text) {
  compat::SafeWriteAll(STDERR_FILENO, text);
  compat::SafeWriteAll(STDERR_FILENO, "\r\n");
}

const CrashForms& Forms() { return *CurrentDeliverable().crash; }

std::string ProgramPath() { return ModuleFileNameA(nullptr, kModulePath); }

void CopyInto(char (&out)[kPathSize], const std::string& text) {
  const size_t count = text.size() < kPathSize - 1 ? text.size() : kPathSize - 1;
  memcpy(out, text.data(), count);
  out[count] = '\0';
}

// The plan of an administrator or not; `create` makes the local folder (or raises).
void BuildPlan(DumpPlan& plan, bool administrator, bool create) {
  plan.naming = Forms().naming;
  plan.folder[0] = '\0';
  std::string path = ProgramPath();
  if (plan.naming == DumpNaming::kFixedBesideProgram) {
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) path.resize(dot);
  } else if (plan.naming == DumpNaming::kRotating && !administrator) {
    std::string folder;
    const int flags = kFolderLocalAppData | (create ? kFolderFlagCreate : kFolderFlagDontVerify);
    if (!GetSpecialFolderPath(folder, flags, "PLAVIK/Dumpfiles")) ThrowLastSystemError("Zantor::GetFolderPath");
    CopyInto(plan.folder, folder);
    path = folder + "/" + ModuleFileNameA(nullptr, kModuleFileNameOnly);
  }
  CopyInto(plan.base, path);
}

bool IsAdministrator() {
  bool administrator = false;
  return IsUserAdministrator(administrator) == 0 && administrator;
}

void MakeName(const DumpPlan& plan, DumpKind kind, int index, compat::SafeText& out) {
  out.Clear();
  out.Add(plan.base);
  const bool mini = kind == DumpKind::kMini;
  switch (plan.naming) {
    case DumpNaming::kFixedBesideProgram:
      out.Add(mini ? "MiniDump.dmp" : "FullDump.dmp");
      return;
    case DumpNaming::kRotatingBesideProgram:
      if (index > 0) out.Add('#').Unsigned(static_cast<unsigned>(index + 1));
      out.Add(mini ? ".MiniDump.dmp" : ".FullDump.dmp");
      return;
    case DumpNaming::kRotating:
      if (index > 0) out.Add('#').Unsigned(static_cast<unsigned>(index + 1));
      out.Add(mini ? ".mini.dmp" : ".full.dmp");
      return;
  }
}

bool NameFree(const char* name) {
  struct stat info;
  return stat(name, &info) != 0 || S_ISDIR(info.st_mode);
}

// The rotation: the first free name of eleven; all taken: delete them once and
// start again; taken again: the last one is overwritten.
void NextName(DumpKind kind, compat::SafeText& out) {
  const DumpPlan& plan = g_plan;
  if (plan.folder[0] != '\0') compat::SafeMakeDirectories(plan.folder, 0755);
  if (plan.naming == DumpNaming::kFixedBesideProgram) {
    MakeName(plan, kind, 0, out);
  } else {
    bool found = false;
    for (int pass = 0; pass < 2 && !found; ++pass) {
      for (int index = 0; index < kRotationCount && !found; ++index) {
        MakeName(plan, kind, index, out);
        found = NameFree(out.data());
      }
      if (!found && pass == 0) {
        for (int index = 0; index < kRotationCount; ++index) {
          MakeName(plan, kind, index, out);
          unlink(out.data());
        }
      }
    }
    if (!found) MakeName(plan, kind, kRotationCount - 1, out);
  }
  char line[kPathSize + 32];
  compat::SafeText text(line, sizeof line);
  DebuggerLine(text.Add("Dump file name: ").Add(out.view()).view());
}

// ---- the dump file ----

char g_io[64 * 1024];
char g_stack[kStackCopy];
char g_maps[kMapsSize];
size_t g_maps_length = 0;

struct Range {
  uintptr_t start, end;
};
constexpr size_t kMaxCodeRanges = 512;
Range g_code[kMaxCodeRanges];
size_t g_code_count = 0;

bool Put(int fd, std::string_view text) { return compat::SafeWriteAll(fd, text); }

bool PutLine(int fd, compat::SafeText& text) {
  text.Add('\n');
  const bool ok = Put(fd, text.view());
  text.Clear();
  return ok;
}

// Pages never touched read as zeros: a full dump leaves out the parts of a
// writable mapping with no page in memory, so that reserved ranges (the
// sanitizers' shadow: terabytes) cost one call per window of pages.
constexpr uintptr_t kPageBytes = 4096;
constexpr size_t kWindowPages = 65536;
unsigned char g_core[kWindowPages];

// Fills g_core for the window; false when the system cannot tell (all count as in memory).
bool PagesInMemory(uintptr_t start, uintptr_t end) {
  return mincore(reinterpret_cast<void*>(start), static_cast<size_t>(end - start), g_core) == 0;
}

// Eight entries at a time: over a reserved range this test is the whole cost
// (in the thread sanitizer's build each load is a call of its own).
bool AnyInMemory(size_t first_page, size_t pages) {
  constexpr uint64_t kInMemoryBits = 0x0101010101010101ull;
  const size_t end = first_page + pages;
  size_t i = first_page;
  for (; i + sizeof(uint64_t) <= end; i += sizeof(uint64_t)) {
    uint64_t entries;
    std::memcpy(&entries, g_core + i, sizeof entries);
    if ((entries & kInMemoryBits) != 0) return true;
  }
  for (; i < end; ++i) {
    if ((g_core[i] & 1) != 0) return true;
  }
  return false;
}

// Reads the own memory through /proc/self/mem: a gap ends the read, nothing faults.
size_t ReadOwnMemory(int mem, uintptr_t address, char* out, size_t count) {
  size_t done = 0;
  while (done < count) {
    const ssize_t n = pread(mem, out + done, count - done, static_cast<off_t>(address + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

void ReadMaps() {
  g_maps_length = 0;
  const int fd = open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  while (g_maps_length < sizeof g_maps) {
    const ssize_t n = read(fd, g_maps + g_maps_length, sizeof g_maps - g_maps_length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    g_maps_length += static_cast<size_t>(n);
  }
  close(fd);
}

uintptr_t ParseHex(const char*& p, const char* end) {
  uintptr_t value = 0;
  for (; p < end; ++p) {
    const char c = *p;
    int digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else break;
    value = value * 16 + static_cast<uintptr_t>(digit);
  }
  return value;
}

// Calls `take(start, end, permissions)` for each line of the maps text.
template <typename Take>
void ForEachMapping(Take take) {
  const char* p = g_maps;
  const char* const end = g_maps + g_maps_length;
  while (p < end) {
    const char* line_end = static_cast<const char*>(memchr(p, '\n', static_cast<size_t>(end - p)));
    if (line_end == nullptr) line_end = end;
    const uintptr_t start = ParseHex(p, line_end);
    if (p < line_end && *p == '-') ++p;
    const uintptr_t stop = ParseHex(p, line_end);
    if (p < line_end && *p == ' ') ++p;
    if (line_end - p >= 4) take(start, stop, p);
    p = line_end + 1;
  }
}

bool InCode(uintptr_t value) {
  for (size_t i = 0; i < g_code_count; ++i) {
    if (value >= g_code[i].start && value < g_code[i].end) return true;
  }
  return false;
}

void WriteRegisters(int fd, const ucontext_t* context, compat::SafeText& line) {
  Put(fd, "registers:\n");
  if (context == nullptr) return;
#if defined(__x86_64__)
  static const char* const kNames[] = {"r8",  "r9",  "r10", "r11", "r12", "r13",    "r14", "r15",
                                       "rdi", "rsi", "rbp", "rbx", "rdx", "rax",    "rcx", "rsp",
                                       "rip", "eflags", "csgsfs", "err", "trapno", "oldmask", "cr2"};
  static_assert(sizeof kNames / sizeof kNames[0] == NGREG);
  for (int i = 0; i < NGREG; ++i) {
    line.Add("  ").Add(kNames[i]).Add(" 0x").Hex(static_cast<uint64_t>(context->uc_mcontext.gregs[i]), 16);
    PutLine(fd, line);
  }
#elif defined(__aarch64__)
  for (int i = 0; i < 31; ++i) {
    line.Add("  x").Unsigned(static_cast<unsigned>(i)).Add(" 0x").Hex(context->uc_mcontext.regs[i], 16);
    PutLine(fd, line);
  }
  line.Add("  sp 0x").Hex(context->uc_mcontext.sp, 16);
  PutLine(fd, line);
  line.Add("  pc 0x").Hex(context->uc_mcontext.pc, 16);
  PutLine(fd, line);
  line.Add("  pstate 0x").Hex(context->uc_mcontext.pstate, 16);
  PutLine(fd, line);
#endif
}

bool WriteDumpFile(int fd, const FaultRecord& fault, DumpKind kind) {
  char line_buffer[512];
  compat::SafeText line(line_buffer, sizeof line_buffer);
  const int mem = open("/proc/self/mem", O_RDONLY | O_CLOEXEC);
  ReadMaps();
  g_code_count = 0;
  ForEachMapping([](uintptr_t start, uintptr_t end, const char* permissions) {
    if (permissions[2] == 'x' && g_code_count < kMaxCodeRanges) g_code[g_code_count++] = {start, end};
  });

  bool ok = Put(fd, "HALCYRA CRASH DUMP 1\n");
  ok = ok && Put(fd, kind == DumpKind::kMini ? "kind: mini\n" : "kind: full\n");
  ok = ok && Put(fd, "report:\n") && Put(fd, std::string_view(fault.report ? fault.report : "", fault.report_length)) &&
       Put(fd, "\nend report\n");
  line.Add("signal: ").Decimal(fault.signal).Add(' ').Add(fault.signal ? compat::SignalName(fault.signal) : "none");
  ok = ok && PutLine(fd, line);
  line.Add("si_code: ").Decimal(fault.signal_code);
  ok = ok && PutLine(fd, line);
  line.Add("exception code: ").Hex(fault.code, 8);
  ok = ok && PutLine(fd, line);
  line.Add("fault address: 0x").Hex(fault.fault_address, 16);
  ok = ok && PutLine(fd, line);
  line.Add("exception address: 0x").Hex(fault.exception_address, 16);
  ok = ok && PutLine(fd, line);
  line.Add("thread id: ").Decimal(gettid());
  ok = ok && PutLine(fd, line);
  if (!ok) {
    if (mem >= 0) close(mem);
    return false;
  }
  WriteRegisters(fd, fault.context, line);

  // The failing stack from its stack pointer on.
  const uintptr_t sp = compat::ContextStackPointer(fault.context);
  const size_t stack_length = (sp != 0 && mem >= 0) ? ReadOwnMemory(mem, sp, g_stack, sizeof g_stack) : 0;
  Put(fd, "return addresses:\n");
  for (size_t at = 0; at + sizeof(uintptr_t) <= stack_length; at += sizeof(uintptr_t)) {
    uintptr_t word;
    memcpy(&word, g_stack + at, sizeof word);
    if (!InCode(word)) continue;
    line.Add("  0x").Hex(word, 16);
    PutLine(fd, line);
  }
  line.Add("stack 0x").Hex(sp, 16).Add(' ').Unsigned(stack_length);
  ok = PutLine(fd, line) && compat::SafeWriteAll(fd, g_stack, stack_length) && Put(fd, "\n");

  line.Add("maps ").Unsigned(g_maps_length);
  ok = ok && PutLine(fd, line) && compat::SafeWriteAll(fd, g_maps, g_maps_length) && Put(fd, "\n");

  if (ok && kind == DumpKind::kFull && mem >= 0) {
    ForEachMapping([&](uintptr_t start, uintptr_t end, const char* permissions) {
      if (!ok || permissions[0] != 'r' || permissions[1] != 'w' || permissions[3] != 'p') return;
      bool gap = false;
      for (uintptr_t window = start; window < end && ok && !gap; window += kWindowPages * kPageBytes) {
        const uintptr_t window_end = end - window < kWindowPages * kPageBytes ? end : window + kWindowPages * kPageBytes;
        const bool known = PagesInMemory(window, window_end);
        if (known && !AnyInMemory(0, static_cast<size_t>((window_end - window + kPageBytes - 1) / kPageBytes))) continue;
        for (uintptr_t at = window; at < window_end && ok;) {
          const size_t want = window_end - at < sizeof g_io ? static_cast<size_t>(window_end - at) : sizeof g_io;
          if (known && !AnyInMemory(static_cast<size_t>((at - window) / kPageBytes),
                                    static_cast<size_t>((want + kPageBytes - 1) / kPageBytes))) {
            at += want;
            continue;
          }
          const size_t got = ReadOwnMemory(mem, at, g_io, want);
          if (got == 0) {
            gap = true;
            break;
          }
          line.Add("memory 0x").Hex(at, 16).Add(' ').Unsigned(got);
          ok = PutLine(fd, line) && compat::SafeWriteAll(fd, g_io, got) && Put(fd, "\n");
          at += got;
        }
      }
    });
  }
  if (mem >= 0) close(mem);
  return ok && Put(fd, "end\n");
}

int CreateDumpFile(const char* name) {
  // The dump holds the process's memory: readable by its owner only.
  return open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
}

// That dumps are on is a debug line of the debugger output: written where the
// debug output lets DEBUG lines through (a deliverable that reads no debug
// settings lets every line through), once per process.
void ReportEnabled() {
  static std::atomic<bool> reported{false};
  DebugOutSettings::Publish();
  const DebugOutSettings* settings = DebugOutSettings::Current();
  if (settings != nullptr && !settings->IsEnabled(nullptr, kDebugOutDebug)) return;
  if (!reported.exchange(true)) OutputDebugText("Enabled minidumps for application\r\n");
}

bool PatternListMatches(const char* const* patterns, const std::string& upper_name, bool report) {
  bool any = false;
  for (const char* const* pattern = patterns; pattern != nullptr && *pattern != nullptr; ++pattern) {
    std::string upper_pattern = *pattern;
    Text::UpperCaseAscii(upper_pattern);
    if (!MatchWildcard(upper_name, upper_pattern)) continue;
    any = true;
    if (!report) return true;
    OutputDebugText("Mini dump generation disabled due to matching filter\r\n");
  }
  return any;
}

bool Decide() {
  const CrashForms& forms = Forms();
  if (forms.switch_kind == CrashSwitch::kNone) return false;
  if (forms.switch_kind == CrashSwitch::kAlways) return true;
  std::string name;
  std::string path;
  try {
    name = ModuleFileNameA(nullptr, kModuleFileNameOnly);
    path = ProgramPath();
  } catch (const ZantorException&) {
  }
  Text::UpperCaseAscii(name);
  const bool enabling = PatternListMatches(forms.enabling, name, false);
  const bool excluded = enabling && PatternListMatches(forms.excluding, name, true);
  if (enabling && !excluded) {
    // Read only for a program on the list, where it matters.
    const bool disabled = ReadDisableMinidumps();
    if (disabled) {
      if (!forms.disable_read_at_decision) OutputDebugText("Disabled minidumps due to registry key SOFTWARE\r\n");
      return false;
    }
    ReportEnabled();
    return true;
  }
  const int32_t enable =
      ReadRegistryInteger(kLocalMachine, kSwitchKey, kKeyRead | kKeyWow64_64Key, "EnableMinidumps", 0);
  if (enable == 0) return false;
  const std::string line = Text::Format(
      "Enabled minidumps due to registry key SOFTWARE\\Quandrel\\Zantor\\EnableMinidumps != 0 for application {0}",
      path);
  if (forms.registry_line_as_debug_out) {
    DebugOut("REGISTRY", kDebugOutInfo) << line;
  } else {
    OutputDebugText(line + "\r\n");
  }
  return true;
}

}  // namespace

bool ReadDisableMinidumps() {
  const int32_t value =
      ReadRegistryInteger(kLocalMachine, kSwitchKey, kKeyRead | kKeyWow64_64Key, "DisableMinidumps", 0);
  if (value != 0) {
    OutputDebugText("Disabled minidumps due to registry key SOFTWARE\r\n");
    return true;
  }
  ReportEnabled();
  return false;
}

bool ConfigureMinidumps() {
  if (g_decided.load(std::memory_order_acquire)) return g_enabled;
  std::lock_guard<std::mutex> guard(g_decision_lock);
  if (!g_decided.load(std::memory_order_relaxed)) {
    g_enabled = Decide();
    g_decided.store(true, std::memory_order_release);
  }
  return g_enabled;
}

void PrepareDumpWriters() {
  std::call_once(g_plan_once, [] {
    try {
      BuildPlan(g_plan, IsAdministrator(), false);
      g_plan_ready.store(true, std::memory_order_release);
    } catch (const ZantorException& e) {
      OutputDebugText(std::string("Crash dump names unavailable: ") + e.Message() + "\r\n");
    }
  });
}

std::string MakeDumpFileName(DumpKind kind, int index, bool administrator) {
  static DumpPlan plan;  // one caller at a time, under the lock below
  static std::mutex lock;
  std::lock_guard<std::mutex> guard(lock);
  BuildPlan(plan, administrator, true);
  char buffer[kPathSize + 32];
  compat::SafeText name(buffer, sizeof buffer);
  MakeName(plan, kind, index < 0 ? 0 : (index >= kRotationCount ? kRotationCount - 1 : index), name);
  return std::string(name.view());
}

std::string NextDumpFileName(DumpKind kind) {
  PrepareDumpWriters();
  if (!g_plan_ready.load(std::memory_order_acquire)) ThrowLastSystemError("Zantor::GetFolderPath");
  char buffer[kPathSize + 32];
  compat::SafeText name(buffer, sizeof buffer);
  NextName(kind, name);
  return std::string(name.view());
}

bool NextDumpFileNameInto(DumpKind kind, char* out, size_t size) {
  if (!g_plan_ready.load(std::memory_order_acquire)) return false;
  compat::SafeText name(out, size);
  NextName(kind, name);
  return true;
}

bool WriteDump(const FaultRecord* fault, DumpKind kind) {
  if (!g_plan_ready.load(std::memory_order_acquire)) {
    DebuggerLine("Failed to write mini dump");
    return false;
  }
  static char buffer[kPathSize + 32];  // one failing thread writes
  compat::SafeText name(buffer, sizeof buffer);
  NextName(kind, name);
  const int fd = CreateDumpFile(name.data());
  bool ok = fd >= 0;
  if (ok) {
    const FaultRecord none;
    ok = WriteDumpFile(fd, fault != nullptr ? *fault : none, kind);
    close(fd);
  }
  if (!ok) {
    DebuggerLine("Failed to write mini dump");
    return false;
  }
  char line[kPathSize + 64];
  compat::SafeText text(line, sizeof line);
  DebuggerLine(text.Add("Written mini dump to ").Add(name.view()).view());
  SetLastDumpFileName(name.data());
  ShowDumpMessage();
  return true;
}

uint32_t WriteDumpOfCaller(uint32_t dump_type, const char* file_name) {
  static ucontext_t context;
  static FaultRecord fault;
  if (file_name == nullptr || strnlen(file_name, 261) > 260) return 3;
  if (getcontext(&context) != 0) {
    DebuggerLine("WriteDumpOfCaller: the thread context cannot be read");
    return 4;
  }
  fault = FaultRecord();
  fault.context = &context;
  fault.exception_address = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
  const int fd = CreateDumpFile(file_name);
  if (fd < 0) return 4;
  const bool ok = WriteDumpFile(fd, fault, (dump_type & 2) != 0 ? DumpKind::kFull : DumpKind::kMini);
  close(fd);
  return ok ? 0 : 5;
}

void SetLastDumpFileName(const char* name) {
  LockLastName();
  const size_t length = name != nullptr ? strnlen(name, kPathSize - 1) : 0;
  memcpy(g_last_name, name != nullptr ? name : "", length);
  g_last_name[length] = '\0';
  UnlockLastName();
}

std::string LastDumpFileName() {
  LockLastName();
  std::string name = g_last_name;
  UnlockLastName();
  return name;
}

size_t CopyLastDumpFileName(char* out, size_t size) {
  if (size == 0) return 0;
  LockLastName();
  const size_t length = strnlen(g_last_name, size - 1);
  memcpy(out, g_last_name, length);
  out[length] = '\0';
  UnlockLastName();
  return length;
}

}  // namespace Zantor::CrashHandler
