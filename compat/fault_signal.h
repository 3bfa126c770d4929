#pragma once

#include <signal.h>

#include <cstddef>
#include <cstdint>

// Processor fault signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL): their exception
// codes, the place a fault happened, alternate signal stacks and the rule by
// which a library installs its fault handler.

namespace compat {

inline constexpr uint32_t kStatusAccessViolation = 0xC0000005;
inline constexpr uint32_t kStatusInPageError = 0xC0000006;
inline constexpr uint32_t kStatusIllegalInstruction = 0xC000001D;
inline constexpr uint32_t kStatusIntegerDivideByZero = 0xC0000094;
inline constexpr uint32_t kStatusStackOverflow = 0xC00000FD;

inline constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL};

// The exception code of a fault signal and its si_code (0 for another signal).
// SIGSEGV always gives the access violation; StackOverflowFault tells the stack
// guard apart.
uint32_t ExceptionCodeOfSignal(int signal, int signal_code);
// True when a SIGSEGV hit the memory right around the stack pointer: the
// thread's stack ran out.
bool StackOverflowFault(const siginfo_t* info, const void* context);
// The exception code of a delivered fault, the stack guard included.
uint32_t ExceptionCodeOfFault(int signal, const siginfo_t* info, const void* context);

// Instruction and stack pointer of a signal context (0 when unknown).
uintptr_t ContextInstructionPointer(const void* context);
uintptr_t ContextStackPointer(const void* context);
// True when the faulting access of a SIGSEGV context was a write.
bool ContextWriteAccess(const void* context);

// "SIGSEGV", "SIGBUS", ...; "SIGNAL" for others. Async-signal-safe.
const char* SignalName(int signal);

// At least 64 KiB (more when the system asks for more).
size_t SignalStackSize();
// Gives the calling thread an alternate signal stack; the memory, or null.
void* InstallSignalStack();

// An alternate signal stack for the current thread while the object lives; a
// stack someone else installed is kept.
class ThreadSignalStack {
 public:
  ThreadSignalStack();
  ~ThreadSignalStack();
  ThreadSignalStack(const ThreadSignalStack&) = delete;
  ThreadSignalStack& operator=(const ThreadSignalStack&) = delete;

 private:
  void* stack_ = nullptr;
};

using FaultHandler = void (*)(int, siginfo_t*, void*);
// Installs `handler` (on the alternate stack, the fault signals blocked while
// it runs) only while `signal` still has its default action; true when installed.
bool InstallFaultHandlerWhereDefault(int signal, FaultHandler handler);
// Puts the default action back only while `handler` is still installed.
void RemoveFaultHandlerIfOurs(int signal, FaultHandler handler);
// Default action for `signal` (async-signal-safe).
void RestoreDefaultAction(int signal);

// A debugger (any tracer) is attached: TracerPid of /proc/self/status is not 0.
bool DebuggerAttached();

}  // namespace compat
