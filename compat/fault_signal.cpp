/*
 * Translates fault signals into exception codes, reads registers out of signal contexts, and
 * manages fault handlers and the alternate stacks they run on. ExceptionCodeOfFault tries the
 * stack overflow test before the plain mapping by signal and si_code. Handlers installed here ask
 * for the alternate stack, which is set per thread, so each thread needs one of its own for the
 * handler to run after its normal stack ran out.
 */
#include "compat/fault_signal.h"

#include <ucontext.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace compat {

uint32_t ExceptionCodeOfSignal(int signal, int signal_code) {
  switch (signal) {
    case SIGSEGV:
      return kStatusAccessViolation;
    case SIGBUS:
      return signal_code == BUS_ADRALN ? 0x80000002 : kStatusInPageError;
    case SIGILL:
      return (signal_code == ILL_PRVOPC || signal_code == ILL_PRVREG) ? 0xC0000096 : kStatusIllegalInstruction;
    case SIGFPE:
      switch (signal_code) {
        case FPE_INTDIV:
          return kStatusIntegerDivideByZero;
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
          // Also reached with si_code 0, which ExceptionCodeOfFault passes when it has no siginfo.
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

uintptr_t ContextInstructionPointer(const void* context) {
  if (context == nullptr) return 0;
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.pc);
#else
  (void)uc;
  return 0;
#endif
}

uintptr_t ContextStackPointer(const void* context) {
  if (context == nullptr) return 0;
  const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
  return static_cast<uintptr_t>(uc->uc_mcontext.sp);
#else
  (void)uc;
  return 0;
#endif
}

bool ContextWriteAccess(const void* context) {
#if defined(__x86_64__)
  // Page fault error code: bit 1 set for a write.
  return context != nullptr && (static_cast<const ucontext_t*>(context)->uc_mcontext.gregs[REG_ERR] & 2) != 0;
#else
  (void)context;
  // False here means unknown as well as read.
  return false;
#endif
}

bool StackOverflowFault(const siginfo_t* info, const void* context) {
  if (info == nullptr || info->si_signo != SIGSEGV) return false;
  const uintptr_t sp = ContextStackPointer(context);
  const uintptr_t accessed = reinterpret_cast<uintptr_t>(info->si_addr);
  if (sp == 0) return false;
  // Subtracts the smaller from the larger because an unsigned difference would wrap. An access 8
  // bytes below sp gives 8 and counts as overflow; a null pointer gives sp itself, normally far
  // beyond 64 KiB.
  const uintptr_t distance = accessed > sp ? accessed - sp : sp - accessed;
  return distance < 64 * 1024;
}

uint32_t ExceptionCodeOfFault(int signal, const siginfo_t* info, const void* context) {
  if (signal == SIGSEGV && StackOverflowFault(info, context)) return kStatusStackOverflow;
  return ExceptionCodeOfSignal(signal, info != nullptr ? info->si_code : 0);
}

const char* SignalName(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGFPE:
      return "SIGFPE";
    case SIGILL:
      return "SIGILL";
    case SIGABRT:
      return "SIGABRT";
    default:
      return "SIGNAL";
  }
}

size_t SignalStackSize() {
  const long minimum = sysconf(_SC_SIGSTKSZ);
  size_t size = 64 * 1024;
  // sysconf gives -1 when the value is unknown, and 64 KiB then stands.
  if (minimum > 0 && static_cast<size_t>(minimum) > size) size = static_cast<size_t>(minimum);
  return size;
}

void* InstallSignalStack() {
  const size_t size = SignalStackSize();
  void* memory = malloc(size);
  if (memory == nullptr) return nullptr;
  stack_t stack{};
  stack.ss_sp = memory;
  stack.ss_size = size;
  // On success the caller owns the memory and must keep it until the thread's alternate stack is
  // switched off.
  if (sigaltstack(&stack, nullptr) != 0) {
    free(memory);
    return nullptr;
  }
  return memory;
}

ThreadSignalStack::ThreadSignalStack() {
  stack_t current{};
  // stack_ stays null here, so the destructor leaves the other owner's stack alone.
  if (sigaltstack(nullptr, &current) == 0 && (current.ss_flags & SS_DISABLE) == 0) return;
  stack_ = InstallSignalStack();
}

ThreadSignalStack::~ThreadSignalStack() {
  if (stack_ == nullptr) return;
  stack_t off{};
  off.ss_flags = SS_DISABLE;
  // Switched off before the free, or a later signal would run on freed memory. sigaltstack acts on
  // the calling thread, so the object has to be destroyed on the thread that made it.
  sigaltstack(&off, nullptr);
  free(stack_);
}

bool InstallFaultHandlerWhereDefault(int signal, FaultHandler handler) {
  struct sigaction current{};
  if (sigaction(signal, nullptr, &current) != 0) return false;
  // sa_handler is meaningful only without SA_SIGINFO, so the flag is tested first. An ignored
  // signal is not at its default and is left alone too.
  if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL) return false;
  struct sigaction action{};
  action.sa_sigaction = handler;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  // On Linux a fault raised while its signal is blocked ends the process, so a fault inside the
  // handler does not re-enter it.
  for (int fault : kFaultSignals) sigaddset(&action.sa_mask, fault);
  return sigaction(signal, &action, nullptr) == 0;
}

void RemoveFaultHandlerIfOurs(int signal, FaultHandler handler) {
  struct sigaction current{};
  if (sigaction(signal, nullptr, &current) != 0) return;
  if ((current.sa_flags & SA_SIGINFO) == 0 || current.sa_sigaction != handler) return;
  RestoreDefaultAction(signal);
}

void RestoreDefaultAction(int signal) {
  struct sigaction action{};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

bool DebuggerAttached() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The prefix is 10 characters long and stol skips the tab after it: "TracerPid:\t1234" gives
    // 1234, hence true.
    if (line.rfind("TracerPid:", 0) == 0) return std::stol(line.substr(10)) != 0;
  }
  return false;
}

}  // namespace compat
