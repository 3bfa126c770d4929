#include "base/processor_exception.h"

#include <gtest/gtest.h>

#include <csignal>

#include "base/tests/test_support.h"
#include "base/thread.h"

using test_support::DatagramListener;
using test_support::ScopedEnv;
using test_support::TempDir;

namespace {

TEST(ProcessorExceptionTest, ExceptionNames) {
  const std::pair<uint32_t, const char*> cases[] = {
      {0x40010005, "Control C exit"},       {0x80000002, "Datatype misalignment"},
      {0x80000003, "Breakpoint"},           {0x80000004, "Single step"},
      {0xC0000005, "Access violation"},     {0xC0000006, "In page error"},
      {0xC000001D, "Illegal instruction"},  {0xC0000025, "Noncontinuable exception"},
      {0xC0000026, "Invalid disposition"},  {0xC000008C, "Array bounds exceeded"},
      {0xC000008D, "Float denormal operand"}, {0xC000008E, "Float divide by zero"},
      {0xC000008F, "Float inexact result"}, {0xC0000090, "Float invalid operation"},
      {0xC0000091, "Float overflow"},       {0xC0000092, "Float stack check"},
      {0xC0000093, "Float underflow"},      {0xC0000094, "Integer divide by zero"},
      {0xC0000095, "Integer overflow"},     {0xC0000096, "Privileged instruction"},
      {0xC00000FD, "Stack overflow"},       {0xC0000004, "Unknown processor exception"},
      {0, "Unknown processor exception"},
  };
  for (const auto& [code, name] : cases) EXPECT_STREQ(EProcessorException::ExceptionName(code), name) << code;
}

TEST(ProcessorExceptionTest, SignalsMapToExceptionCodes) {
  struct Case {
    int signal, signal_code;
    uint32_t code;
  };
  const Case cases[] = {
      {SIGSEGV, SEGV_MAPERR, 0xC0000005}, {SIGSEGV, SEGV_ACCERR, 0xC0000005}, {SIGBUS, BUS_ADRALN, 0x80000002},
      {SIGBUS, BUS_ADRERR, 0xC0000006},   {SIGILL, ILL_ILLOPC, 0xC000001D},   {SIGILL, ILL_PRVOPC, 0xC0000096},
      {SIGFPE, FPE_INTDIV, 0xC0000094},   {SIGFPE, FPE_INTOVF, 0xC0000095},   {SIGFPE, FPE_FLTDIV, 0xC000008E},
      {SIGFPE, FPE_FLTOVF, 0xC0000091},   {SIGFPE, FPE_FLTUND, 0xC0000093},   {SIGFPE, FPE_FLTRES, 0xC000008F},
      {SIGFPE, FPE_FLTINV, 0xC0000090},   {SIGFPE, FPE_FLTSUB, 0xC000008C},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(EProcessorException::CodeOfSignal(c.signal, c.signal_code), c.code) << c.signal << "/" << c.signal_code;
  }
}

TEST(ProcessorExceptionTest, Texts) {
  struct Case {
    uint32_t code;
    uintptr_t address, relative;
    ProcessorAccess access;
    uintptr_t accessed;
    const char* text;
  };
  const Case cases[] = {
      {0xC0000005, 0x401A2F, 0x1A2F, ProcessorAccess::kWrite, 0x10,
       "EProcessorException: Access violation at 401A2F (relative addr = 1A2F) (Write access to 10)"},
      {0xC0000005, 0x7F0000001000, 0x1000, ProcessorAccess::kRead, 0,
       "EProcessorException: Access violation at 7F0000001000 (relative addr = 1000) (Read access to 0)"},
      {0xC0000005, 0x10, 0x10, ProcessorAccess::kUndefined, 0xDEAD,
       "EProcessorException: Access violation at 10 (relative addr = 10) (Undefined access to DEAD)"},
      {0xC0000094, 0xABC, 0xBC, ProcessorAccess::kNone, 0,
       "EProcessorException: Integer divide by zero at ABC (relative addr = BC)"},
      {0x12345678, 1, 1, ProcessorAccess::kNone, 0,
       "EProcessorException: Unknown processor exception at 1 (relative addr = 1)"},
  };
  for (const Case& c : cases) {
    EProcessorException e(c.code, c.address, c.relative, c.access, c.accessed);
    EXPECT_STREQ(e.what(), c.text);
    EXPECT_EQ(e.GetCode(), c.code);
    EXPECT_EQ(e.GetAddress(), c.address);
  }
}

// Faults in a child process: the filter logs the fault and the process aborts.
class ProcessorFaultTest : public ::testing::Test {
 protected:
  ProcessorFaultTest() : m_env("HALCYRA_SYSLOG_SOCKET", m_dir.File("syslog")), m_syslog(m_dir.File("syslog")) {
    // The child is a fork of this process: it reports to our listener.
    GTEST_FLAG_SET(death_test_style, "fast");
  }

  // The event log line the child sent.
  std::string SyslogLine() {
    auto line = m_syslog.Receive(5000);
    return line ? *line : std::string();
  }

  TempDir m_dir;
  ScopedEnv m_env;
  DatagramListener m_syslog;
};

// The faults are the point: the undefined-behaviour sanitizer leaves them to the signal.
__attribute__((no_sanitize("undefined"))) void WriteThroughNull() {
  volatile int* volatile pointer = nullptr;
  *pointer = 1;
}

__attribute__((no_sanitize("undefined"))) void ReadThroughNull() {
  volatile int* volatile pointer = nullptr;
  volatile int value = *pointer;
  (void)value;
}

__attribute__((no_sanitize("undefined"))) void DivideByZero() {
  volatile int zero = 0;
  volatile int dividend = 7;
  volatile int result = dividend / zero;
  (void)result;
}

int Recurse(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (depth == -1) return 0;  // never: the stack runs out first
  return Recurse(depth + 1) + frame[0];
}

TEST_F(ProcessorFaultTest, AccessViolationOnWriteIsLoggedAndAborts) {
  ASSERT_TRUE(m_syslog.valid());
  EXPECT_EXIT(
      {
        InstallProcessorExceptionFilter();
        WriteThroughNull();
        fprintf(stderr, "continued after the fault\n");
        exit(0);
      },
      ::testing::KilledBySignal(SIGABRT),
      "EProcessorException: Access violation at [0-9A-F]+ \\(relative addr = [0-9A-F]+\\) \\(Write access to 0\\)");
  std::string line = SyslogLine();
  EXPECT_EQ(line.rfind("<27>", 0), 0u) << line;
  EXPECT_NE(line.find("EProcessorException: Access violation at "), std::string::npos) << line;
}

TEST_F(ProcessorFaultTest, FaultTable) {
  struct Case {
    void (*fault)();
    const char* pattern;
  };
  const Case cases[] = {
      {ReadThroughNull, "EProcessorException: Access violation at [0-9A-F]+ \\(relative addr = [0-9A-F]+\\) "
                        "\\(Read access to 0\\)"},
      {DivideByZero, "EProcessorException: Integer divide by zero at [0-9A-F]+ \\(relative addr = [0-9A-F]+\\)\n"},
      {[] { Recurse(0); }, "EProcessorException: Stack overflow at [0-9A-F]+"},
      {[] { raise(SIGILL); }, "EProcessorException: Illegal instruction at"},
  };
  for (const Case& c : cases) {
    EXPECT_EXIT(
        {
          InstallProcessorExceptionFilter();
          c.fault();
          exit(0);
        },
        ::testing::KilledBySignal(SIGABRT), c.pattern);
    EXPECT_NE(SyslogLine().find("EProcessorException: "), std::string::npos) << c.pattern;
  }
}

class FaultingThread : public CThread {
 public:
  const char* GetTypeName() const override { return "CFaultingThread"; }

 protected:
  void Execute() override { WriteThroughNull(); }
};

TEST_F(ProcessorFaultTest, FaultInAWorkerThreadAbortsTheProcess) {
  EXPECT_EXIT(
      {
        InstallProcessorExceptionFilter();
        auto* thread = new FaultingThread;
        thread->StartThread();
        thread->GetEndedEvent().Wait(5000);
        fprintf(stderr, "continued after the fault\n");
        exit(0);
      },
      ::testing::KilledBySignal(SIGABRT), "EProcessorException: Access violation at .*Write access to 0");
  EXPECT_NE(SyslogLine().find("EProcessorException: Access violation"), std::string::npos);
}

}  // namespace
