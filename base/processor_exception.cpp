#include "base/processor_exception.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/debug_out.h"
#include "compat/fault_signal.h"
#include "base/debug_out_internal.h"
#include "base/format_string.h"

namespace {

struct CodeName {
  uint32_t code;
  const char* name;
};

constexpr CodeName kExceptionNames[] = {
    {0x40010005, "Control C exit"},
    {0x80000002, "Datatype misalignment"},
    {0x80000003, "Breakpoint"},
    {0x80000004, "Single step"},
    {0xC0000005, "Access violation"},
    {0xC0000006, "In page error"},
    {0xC000001D, "Illegal instruction"},
    {0xC0000025, "Noncontinuable exception"},
    {0xC0000026, "Invalid disposition"},
    {0xC000008C, "Array bounds exceeded"},
    {0xC000008D, "Float denormal operand"},
    {0xC000008E, "Float divide by zero"},
    {0xC000008F, "Float inexact result"},
    {0xC0000090, "Float invalid operation"},
    {0xC0000091, "Float overflow"},
    {0xC0000092, "Float stack check"},
    {0xC0000093, "Float underflow"},
    {0xC0000094, "Integer divide by zero"},
    {0xC0000095, "Integer overflow"},
    {0xC0000096, "Privileged instruction"},
    {0xC00000FD, "Stack overflow"},
};

const char* AccessText(ProcessorAccess access) {
  switch (access) {
    case ProcessorAccess::kRead:
      return "Read";
    case ProcessorAccess::kWrite:
      return "Write";
    default:
      return "Undefined";
  }
}

std::string BuildText(uint32_t code, uintptr_t address, uintptr_t relative_address, ProcessorAccess access,
                      uintptr_t accessed_address) {
  char text[EException::kMaxMessage + 1];
  int length = FormatString(text, sizeof text, "EProcessorException: %s at %llX (relative addr = %llX)",
                            EProcessorException::ExceptionName(code), static_cast<unsigned long long>(address),
                            static_cast<unsigned long long>(relative_address));
  if (length >= 0 && access != ProcessorAccess::kNone) {
    FormatString(text + length, static_cast<int>(sizeof text) - length, " (%s access to %llX)", AccessText(access),
                 static_cast<unsigned long long>(accessed_address));
  }
  return text;
}

[[noreturn]] void AbortProcess() {
  signal(SIGABRT, SIG_DFL);
  abort();
}

void AbortOnAlarm(int) { AbortProcess(); }

void WriteAll(int fd, const char* text, size_t length) {
  while (length > 0) {
    ssize_t written = write(fd, text, length);
    if (written <= 0) return;
    text += written;
    length -= static_cast<size_t>(written);
  }
}

}  // namespace

EProcessorException::EProcessorException(uint32_t code, uintptr_t address, uintptr_t relative_address,
                                         ProcessorAccess access, uintptr_t accessed_address, const siginfo_t* record)
    : EException(BuildText(code, address, relative_address, access, accessed_address).c_str(),
                 static_cast<int32_t>(code)),
      m_code(code),
      m_address(address) {
  if (record != nullptr) m_record = *record;
}

const char* EProcessorException::ExceptionName(uint32_t code) {
  for (const CodeName& entry : kExceptionNames) {
    if (entry.code == code) return entry.name;
  }
  return "Unknown processor exception";
}

uint32_t EProcessorException::CodeOfSignal(int signal, int signal_code) {
  return compat::ExceptionCodeOfSignal(signal, signal_code);
}

void ProcessExceptionFilter(int signal, siginfo_t* info, void* context) {
  // Reporting may block (a fault inside the allocator or the output lock);
  // the process aborts a few seconds later whatever happens.
  struct sigaction on_alarm{};
  on_alarm.sa_handler = AbortOnAlarm;
  sigaction(SIGALRM, &on_alarm, nullptr);
  alarm(5);

  const uintptr_t pc = compat::ContextInstructionPointer(context);
  uintptr_t accessed = info != nullptr ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
  uint32_t code = compat::ExceptionCodeOfFault(signal, info, context);
  ProcessorAccess access = ProcessorAccess::kNone;
  if (code == PROCESSOR_EXCEPTION_ACCESS_VIOLATION) {
    access = compat::ContextWriteAccess(context) ? ProcessorAccess::kWrite : ProcessorAccess::kRead;
  }
  uintptr_t relative = pc;
  Dl_info module{};
  if (pc != 0 && dladdr(reinterpret_cast<void*>(pc), &module) != 0 && module.dli_fbase != nullptr) {
    relative = pc - reinterpret_cast<uintptr_t>(module.dli_fbase);
  }
  EProcessorException exception(code, pc, relative, access, accessed, info);
  const char* text = exception.what();
  WriteAll(STDERR_FILENO, text, strlen(text));
  WriteAll(STDERR_FILENO, "\n", 1);
  ReportToEventLog(DEBUGOUT_EVENT_ERROR, text);
  AbortProcess();
}

void InstallProcessorExceptionFilter() {
  // Lives as long as the process; kept in a variable the compiler must keep.
  __attribute__((used)) static void* main_stack = compat::InstallSignalStack();
  struct sigaction action{};
  action.sa_sigaction = ProcessExceptionFilter;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigaction(signal, &action, nullptr);
}
