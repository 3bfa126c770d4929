#include "framework/base/crash_handler.h"

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <exception>
#include <mutex>

#include "compat/event_log.h"
#include "compat/fault_signal.h"
#include "compat/signal_safe.h"
#include "framework/base/config_file.h"
#include "framework/base/debug_out_settings.h"
#include "framework/base/deliverable.h"
#include "framework/base/event_log.h"
#include "framework/base/exception.h"
#include "framework/base/line_writer.h"
#include "framework/comm/thread.h"

namespace Zantor {

namespace {

using CrashHandler::DumpKind;
using CrashHandler::FaultRecord;

struct CodeName {
  uint32_t code;
  const char* name;
};

constexpr CodeName kCodeNames[] = {
    {0x40000005, "STATUS_SEGMENT_NOTIFICATION"},
    {0x40010003, "DBG_TERMINATE_THREAD"},
    {0x40010004, "DBG_TERMINATE_PROCESS"},
    {0x40010005, "DBG_CONTROL_C"},
    {0x40010008, "DBG_CONTROL_BREAK"},
    {0x40010009, "DBG_COMMAND_EXCEPTION"},
    {0x80000001, "STATUS_GUARD_PAGE_VIOLATION"},
    {0x80000002, "STATUS_DATATYPE_MISALIGNMENT"},
    {0x80000003, "STATUS_BREAKPOINT"},
    {0x80000004, "STATUS_SINGLE_STEP"},
    {0x80010001, "DBG_EXCEPTION_NOT_HANDLED"},
    {0xC0000005, "STATUS_ACCESS_VIOLATION"},
    {0xC0000006, "STATUS_IN_PAGE_ERROR"},
    {0xC0000008, "STATUS_INVALID_HANDLE"},
    {0xC0000017, "STATUS_NO_MEMORY"},
    {0xC000001D, "STATUS_ILLEGAL_INSTRUCTION"},
    {0xC0000025, "STATUS_NONCONTINUABLE_EXCEPTION"},
    {0xC0000026, "STATUS_INVALID_DISPOSITION"},
    {0xC000008C, "STATUS_ARRAY_BOUNDS_EXCEEDED"},
    {0xC000008D, "STATUS_FLOAT_DENORMAL_OPERAND"},
    {0xC000008E, "STATUS_FLOAT_DIVIDE_BY_ZERO"},
    {0xC000008F, "STATUS_FLOAT_INEXACT_RESULT"},
    {0xC0000090, "STATUS_FLOAT_INVALID_OPERATION"},
    {0xC0000091, "STATUS_FLOAT_OVERFLOW"},
    {0xC0000092, "STATUS_FLOAT_STACK_CHECK"},
    {0xC0000093, "STATUS_FLOAT_UNDERFLOW"},
    {0xC0000094, "STATUS_INTEGER_DIVIDE_BY_ZERO"},
    {0xC0000095, "STATUS_INTEGER_OVERFLOW"},
    {0xC0000096, "STATUS_PRIVILEGED_INSTRUCTION"},
    {0xC00000FD, "STATUS_STACK_OVERFLOW"},
    {0xC000013A, "STATUS_CONTROL_C_EXIT"},
    {0xC00002B4, "STATUS_FLOAT_MULTIPLE_FAULTS"},
    {0xC00002B5, "STATUS_FLOAT_MULTIPLE_TRAPS"},
    {0xC00002C9, "STATUS_REG_NAT_CONSUMPTION"},
    {0x00112233, "USER_EXCEPTION_MINI_DUMP"},
};

constexpr const char* kShortText =
    "The application has been terminated due to an error. A dump file has been written.\r\n"
    "Die Applikation wurde wegen eines Fehlers beendet. Eine Diagnosedatei wurde geschrieben.";

compat::PreparedSyslog g_syslog;
// The thread handling a failure (0: none); the just-once guard of the process.
std::atomic<pid_t> g_handling{0};
FaultRecord g_fault;
char g_report[2048];
bool g_installed[sizeof compat::kFaultSignals / sizeof compat::kFaultSignals[0]] = {};
std::once_flag g_terminate_once;
std::terminate_handler g_previous_terminate = nullptr;

const CrashForms& Forms() { return *CurrentDeliverable().crash; }

// True when the calling thread handles the failure; another thread that fails
// meanwhile waits here until the process ends.
bool TakeFailure() {
  const pid_t self = gettid();
  pid_t expected = 0;
  if (g_handling.compare_exchange_strong(expected, self)) return true;
  if (expected == self) return false;
  for (;;) pause();
}

[[noreturn]] void EndProcess() {
  compat::RestoreDefaultAction(SIGABRT);
  abort();
}

void WriteText(compat::SafeText& text) {
  compat::SafeWriteAll(STDERR_FILENO, text.view());
  g_syslog.SendError(text.view());
}

// The message that tells the program ended: on standard error and in the event log.
void ShowTerminationText(TerminationText form) {
  if (form == TerminationText::kNone) return;
  static char buffer[10240];
  compat::SafeText text(buffer, sizeof buffer);
  if (form == TerminationText::kShort) {
    text.Add(kShortText);
  } else {
    char name[4096];
    const size_t length = CrashHandler::CopyLastDumpFileName(name, sizeof name);
    const std::string_view file(name, length);
    text.Add("The application has been terminated due to an error.\r\n")
        .Add("A diagnosis file has been written to \r\n\r\n[")
        .Add(file)
        .Add("]\r\n\r\nDie Applikation wurde wegen eines Fehlers beendet.\r\n")
        .Add("Eine Diagnosedatei mit dem Namen \r\n\r\n[")
        .Add(file)
        .Add("]\r\n\r\n wurde geschrieben.");
  }
  compat::SafeWriteAll(STDERR_FILENO, CrashHandler::kTerminationCaption);
  compat::SafeWriteAll(STDERR_FILENO, "\r\n");
  compat::SafeWriteAll(STDERR_FILENO, text.view());
  compat::SafeWriteAll(STDERR_FILENO, "\r\n");
  g_syslog.SendError(text.view());
}

void AddressLine(const void* address) {
  char buffer[96];
  compat::SafeText text(buffer, sizeof buffer);
  text.Add("Termination function called: Address:").Hex(reinterpret_cast<uintptr_t>(address), 16).Add("\r\n");
  CrashHandler::SendHandlerLine("BUG", text.view());
}

void WriteDumps(FaultRecord* fault) {
  const CrashForms& forms = Forms();
  if (fault->code == compat::kStatusStackOverflow) {
    if (forms.report_after_stack_dump) {
      CrashHandler::WriteDump(fault, DumpKind::kMini);
      CrashHandler::ReportException(fault);
    } else {
      CrashHandler::ReportException(fault);
      CrashHandler::WriteDump(fault, DumpKind::kMini);
    }
    return;
  }
  CrashHandler::ReportException(fault);
  const bool mini = CrashHandler::WriteDump(fault, DumpKind::kMini);
  CrashHandler::WriteDump(fault, DumpKind::kFull);
  if (mini && forms.final_minidump_line) {
    CrashHandler::SendHandlerLine("MINIDUMP",
                                  "StructuredExceptionHandler called,\r\nmini dump written,\r\nleaving application.");
  }
}

std::atomic<bool> g_handlers_installed{false};

// Load and unload of the handlers: installed here unless the deliverable's
// own load sequence did it first.
struct CrashHandlerLifetime {
  CrashHandlerLifetime() { InstallCrashHandlers(); }
  ~CrashHandlerLifetime() {
    SetThreadCrashHandlerHook(nullptr);
    for (size_t i = 0; i < std::size(compat::kFaultSignals); ++i) {
      if (g_installed[i]) compat::RemoveFaultHandlerIfOurs(compat::kFaultSignals[i], CrashHandler::UnhandledExceptionFilter);
    }
    if (std::get_terminate() == CrashHandler::TerminateHandler) std::set_terminate(g_previous_terminate);
  }
};

CrashHandlerLifetime g_lifetime;

}  // namespace

void InstallCrashHandlers() {
  if (g_handlers_installed.exchange(true)) return;
  try {
    const CrashForms& forms = Forms();
    if (forms.switch_kind == CrashSwitch::kNone) return;
    if (CrashHandler::ConfigureMinidumps()) {
      CrashHandler::PrepareDumpWriters();
      g_syslog.Prepare(ProgramEventSourceName());
      for (size_t i = 0; i < std::size(compat::kFaultSignals); ++i) {
        g_installed[i] =
            compat::InstallFaultHandlerWhereDefault(compat::kFaultSignals[i], CrashHandler::UnhandledExceptionFilter);
      }
    }
    if (forms.heap_switch) CrashHandler::EnableLowFragmentationHeap();
    CrashHandler::InstallThreadHandlers();
    SetThreadCrashHandlerHook(CrashHandler::InstallThreadHandlers);
  } catch (const std::exception& e) {
    OutputDebugText(std::string("Crash handlers not installed: ") + e.what() + "\r\n");
  }
}

void WriteExceptionInfoToDebugOut(compat::SafeText& out, const FaultRecord* fault) {
  if (fault == nullptr) {
    out.Add("Invalid exception record pointer in WriteExceptionInfoToDebugOut");
    return;
  }
  uint32_t parameters = 0;
  if (fault->code == compat::kStatusAccessViolation) parameters = 2;
  if (fault->code == compat::kStatusInPageError) parameters = 3;
  out.Add("Win64 exception catched: ").Add(CrashHandler::ExceptionCodeName(fault->code)).Add("\r\n");
  out.Add("ExceptionCode:   ").Hex(fault->code, 8).Add("\r\n");
  out.Add("ExceptionFlags:  ").Unsigned(0).Add("\r\n");
  out.Add("ExceptionAddress:").Hex(fault->exception_address, 16).Add("\r\n");
  out.Add("NumberParameters:").Unsigned(parameters).Add("\r\n");
  out.Add("Exit process.....").Add("\r\n");
}

void StructuredExceptionHandler(FaultRecord* fault) {
  if (!TakeFailure()) return;
  LineWriter::FlushAllForCrash();
  if (!CrashHandler::ConfigureMinidumps()) {
    compat::SafeWriteAll(STDERR_FILENO,
                         "Zantor-StructuredExceptionHandler called -> due to registry settings / process name no dump "
                         "file will be written\r\n");
    g_handling.store(0);
    return;
  }
  WriteDumps(fault);
  EndProcess();
}

namespace CrashHandler {

const char* ExceptionCodeName(uint32_t code) {
  for (const CodeName& entry : kCodeNames) {
    if (entry.code == code) return entry.name;
  }
  return "UKNOWN EXCEPTION";
}

void SendHandlerLine(const char* source, std::string_view text) {
  static char buffer[4096];
  compat::SafeText line(buffer, sizeof buffer);
  line.Add("ERROR [").Add(source).Add(',').Unsigned(static_cast<uint64_t>(gettid())).Add("] ").Add(text).Add("\r\n");
  WriteText(line);
}

void ReportException(FaultRecord* fault) {
  compat::SafeText text(g_report, sizeof g_report);
  WriteExceptionInfoToDebugOut(text, fault);
  if (fault != nullptr) {
    fault->report = g_report;
    fault->report_length = text.size();
  }
  text.Add("\r\n");
  SendHandlerLine("BUG", text.view());
}

void UnhandledExceptionFilter(int signal, siginfo_t* info, void* context) {
  g_fault = FaultRecord();
  g_fault.signal = signal;
  g_fault.signal_code = info != nullptr ? info->si_code : 0;
  g_fault.code = compat::ExceptionCodeOfFault(signal, info, context);
  g_fault.fault_address = info != nullptr ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
  g_fault.exception_address = compat::ContextInstructionPointer(context);
  g_fault.context = static_cast<const ucontext_t*>(context);
  StructuredExceptionHandler(&g_fault);
  // Dumps are off: the fault takes its default action when the instruction runs again.
  compat::RestoreDefaultAction(signal);
}

__attribute__((noinline)) void TerminationFunction() {
  ShowTerminationText(TerminationText::kFull);
  AddressLine(__builtin_return_address(0));
}

void ShowDumpMessage() {
  switch (Forms().dump_message) {
    case TerminationText::kFull:
      TerminationFunction();
      break;
    case TerminationText::kShort:
      ShowTerminationText(TerminationText::kShort);
      break;
    case TerminationText::kNone:
      break;
  }
}

void TerminateHandler() {
  if (!TakeFailure()) EndProcess();
  LineWriter::FlushAllForCrash();
  const CrashForms& forms = Forms();
  if (forms.terminate == TerminateForm::kShortText) {
    ShowTerminationText(TerminationText::kShort);
    SendHandlerLine("BUG", "Termination function called\r\n");
    EndProcess();
  }
  static char name[4200];
  if (NextDumpFileNameInto(DumpKind::kMini, name, sizeof name) && WriteDumpOfCaller(kMiniDumpNormal, name) == 0) {
    SetLastDumpFileName(name);
  }
  if (forms.terminate == TerminateForm::kDumpAndFullText) {
    TerminationFunction();
  } else {
    ShowTerminationText(TerminationText::kShort);
    AddressLine(__builtin_return_address(0));
  }
  EndProcess();
}

void InstallThreadHandlers() {
  if (!ConfigureMinidumps()) return;
  // Room for the handler when the thread's own stack has run out.
  thread_local compat::ThreadSignalStack signal_stack;
  (void)signal_stack;
  std::call_once(g_terminate_once, [] { g_previous_terminate = std::set_terminate(TerminateHandler); });
}

void EnableLowFragmentationHeap() {
  if (compat::DebuggerAttached()) {
    OutputDebugText(u"Low fragmentation heap disabled - debugger attached\r\n");
    return;
  }
  try {
    const ConfigValue value = GetConfigValue(u"Internals\\System\\LowFragmentationHeap");
    if (value.found != 0 && value.value == u"0") {
      OutputDebugText(u"Low fragmentation heap disabled\r\n");
      return;
    }
  } catch (const ZantorException&) {
  }
  // The C library's heap has no low-fragmentation mode to switch to.
}

}  // namespace CrashHandler

}  // namespace Zantor

// Named by the framework's link options so that every program that links the
// framework carries its crash handlers.
extern "C" void zantor_crash_handlers_linked() {}
