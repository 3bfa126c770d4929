#include "base/processor_exception.h"

#include <dlfcn.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/debug_out.h"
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

// Size of an alternate signal stack: room for the filter's formatting.
size_t SignalStackSize() {
  long minimum = sysconf(_SC_SIGSTKSZ);
  size_t size = 64 * 1024;
  if (minimum > 0 && static_cast<size_t>(minimum) > size) size = static_cast<size_t>(minimum);
  return size;
}

void* InstallSignalStack() {
  size_t size = SignalStackSize();
  void* memory = malloc(size);
  if (memory == nullptr) return nullptr;
  stack_t stack{};
  stack.ss_sp = memory;
  stack.ss_size = size;
  if (sigaltstack(&stack, nullptr) != 0) {
    free(memory);
    return nullptr;
  }
  return memory;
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

struct FaultPlace {
  uintptr_t pc = 0;
  uintptr_t sp = 0;
  ProcessorAccess access = ProcessorAccess::kUndefined;
};

FaultPlace PlaceOf(void* context) {
  FaultPlace place;
#if defined(__x86_64__)
  if (context != nullptr) {
    const auto* uc = static_cast<const ucontext_t*>(context);
    place.pc = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
    place.sp = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
    // Page fault error code: bit 1 set for a write.
    place.access = (uc->uc_mcontext.gregs[REG_ERR] & 2) ? ProcessorAccess::kWrite : ProcessorAccess::kRead;
  }
#elif defined(__aarch64__)
  if (context != nullptr) {
    const auto* uc = static_cast<const ucontext_t*>(context);
    place.pc = static_cast<uintptr_t>(uc->uc_mcontext.pc);
    place.sp = static_cast<uintptr_t>(uc->uc_mcontext.sp);
  }
#else
  (void)context;
#endif
  return place;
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
  switch (signal) {
    case SIGSEGV:
      return PROCESSOR_EXCEPTION_ACCESS_VIOLATION;
    case SIGBUS:
      return signal_code == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    case SIGILL:
      return (signal_code == ILL_PRVOPC || signal_code == ILL_PRVREG) ? 0xC0000096 : 0xC000001D;
    case SIGFPE:
      switch (signal_code) {
        case FPE_INTDIV:
          return 0xC0000094;
        case FPE_INTOVF:
          return 0xC0000095;
        case FPE_FLTDIV:
          return 0xC000008E;
        case FPE_FLTOVF:
          return 0xC0000091;
        case FPE_FLTUND:
          return 0xC0000093;
        case FPE_FLTRES:
          return 0xC000008F;
        case FPE_FLTINV:
          return 0xC0000090;
        case FPE_FLTSUB:
          return 0xC000008C;
        default:
          return 0xC0000090;
      }
    case SIGINT:
      return 0x40010005;
    case SIGTRAP:
      return signal_code == TRAP_TRACE ? 0x80000004 : 0x80000003;
    default:
      return 0;
  }
}

void ProcessExceptionFilter(int signal, siginfo_t* info, void* context) {
  // Reporting may block (a fault inside the allocator or the output lock);
  // the process aborts a few seconds later whatever happens.
  struct sigaction on_alarm{};
  on_alarm.sa_handler = AbortOnAlarm;
  sigaction(SIGALRM, &on_alarm, nullptr);
  alarm(5);

  FaultPlace place = PlaceOf(context);
  int signal_code = info != nullptr ? info->si_code : 0;
  uintptr_t accessed = info != nullptr ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;
  uint32_t code = EProcessorException::CodeOfSignal(signal, signal_code);
  ProcessorAccess access = ProcessorAccess::kNone;
  if (code == PROCESSOR_EXCEPTION_ACCESS_VIOLATION) {
    // A fault right next to the stack pointer is the stack running out.
    uintptr_t distance = accessed > place.sp ? accessed - place.sp : place.sp - accessed;
    if (place.sp != 0 && distance < 64 * 1024) {
      code = PROCESSOR_EXCEPTION_STACK_OVERFLOW;
    } else {
      access = place.access;
    }
  }
  uintptr_t relative = place.pc;
  Dl_info module{};
  if (place.pc != 0 && dladdr(reinterpret_cast<void*>(place.pc), &module) != 0 && module.dli_fbase != nullptr) {
    relative = place.pc - reinterpret_cast<uintptr_t>(module.dli_fbase);
  }
  EProcessorException exception(code, place.pc, relative, access, accessed, info);
  const char* text = exception.what();
  WriteAll(STDERR_FILENO, text, strlen(text));
  WriteAll(STDERR_FILENO, "\n", 1);
  ReportToEventLog(DEBUGOUT_EVENT_ERROR, text);
  AbortProcess();
}

void InstallProcessorExceptionFilter() {
  static void* main_stack = InstallSignalStack();  // lives as long as the process
  (void)main_stack;
  struct sigaction action{};
  action.sa_sigaction = ProcessExceptionFilter;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) sigaction(signal, &action, nullptr);
}

ThreadSignalStack::ThreadSignalStack() {
  stack_t current{};
  // Keep a stack that someone else installed.
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
  m_stack = InstallSignalStack();
}

ThreadSignalStack::~ThreadSignalStack() {
  if (m_stack == nullptr) return;
  stack_t off{};
  off.ss_flags = SS_DISABLE;
  sigaltstack(&off, nullptr);
  free(m_stack);
}
