// Processor faults. A fault cannot become a C++ exception here: the filter logs
// it with its name and address and the process aborts.
#pragma once

#include <signal.h>

#include <cstdint>

#include "base/exception.h"
#include "compat/fault_signal.h"

// Exception codes of processor faults.
constexpr uint32_t PROCESSOR_EXCEPTION_ACCESS_VIOLATION = compat::kStatusAccessViolation;
constexpr uint32_t PROCESSOR_EXCEPTION_STACK_OVERFLOW = compat::kStatusStackOverflow;

enum class ProcessorAccess { kNone, kRead, kWrite, kUndefined };

class EProcessorException : public EException {
 public:
  // The text: "EProcessorException: <name> at <address> (relative addr = <relative>)",
  // for an access violation with details followed by " (<Read|Write|Undefined>
  // access to <accessed address>)"; addresses in upper-case hexadecimal.
  EProcessorException(uint32_t code, uintptr_t address, uintptr_t relative_address,
                      ProcessorAccess access = ProcessorAccess::kNone, uintptr_t accessed_address = 0,
                      const siginfo_t* record = nullptr);

  uint32_t GetCode() const { return m_code; }
  uintptr_t GetAddress() const { return m_address; }
  const siginfo_t& GetRecord() const { return m_record; }

  // "Access violation", "Integer divide by zero", ...; "Unknown processor
  // exception" for a code without a name.
  static const char* ExceptionName(uint32_t code);
  // The exception code of a fault signal and its si_code.
  static uint32_t CodeOfSignal(int signal, int signal_code);

 private:
  uint32_t m_code;
  uintptr_t m_address;
  siginfo_t m_record{};
};

// The process's filter for faults that nothing handles: logs the fault's text
// to the debugger and to the event log as an error, then aborts the process.
void ProcessExceptionFilter(int signal, siginfo_t* info, void* context);
// Installs ProcessExceptionFilter for SIGSEGV, SIGBUS, SIGFPE and SIGILL, with
// an alternate signal stack for the calling thread.
void InstallProcessorExceptionFilter();

// An alternate signal stack for the current thread while it lives, so that a
// stack overflow can still be reported. Worker threads hold one.
using ThreadSignalStack = compat::ThreadSignalStack;
