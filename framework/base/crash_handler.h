#pragma once

#include <signal.h>

#include <cstdint>
#include <string_view>

#include "framework/base/crash_dump.h"

namespace compat {
class SafeText;
}

// The handlers that write crash dumps when a process fails: the fatal-signal
// handler (SIGSEGV, SIGBUS, SIGFPE, SIGILL), the terminate handler, the
// failure report and the termination message. Installed at load when dumps
// are on, and on every framework thread through its start hook.

namespace Zantor {

// Installs the handlers once, as the deliverable's forms decide (the first
// call does it: the framework's own load step or a deliverable's load sequence).
void InstallCrashHandlers();

// The failure as text lines (CR LF); a null record gives the invalid-pointer text.
void WriteExceptionInfoToDebugOut(compat::SafeText& out, const CrashHandler::FaultRecord* fault);
// Writes the report and the dumps and ends the process (abort). Returns only
// when dumps are off (the fault then takes its default action).
void StructuredExceptionHandler(CrashHandler::FaultRecord* fault);

namespace CrashHandler {

// "STATUS_ACCESS_VIOLATION", ...; "USER_EXCEPTION_MINI_DUMP" for 0x00112233,
// "UKNOWN EXCEPTION" for any other code.
const char* ExceptionCodeName(uint32_t code);

// The fatal-signal handler.
void UnhandledExceptionFilter(int signal, siginfo_t* info, void* context);
// The process's terminate handler: a dump of the caller, then the termination function.
[[noreturn]] void TerminateHandler();
// The termination message and the "BUG" line with the caller's address.
void TerminationFunction();
// The message after a written dump, in the form of the deliverable.
void ShowDumpMessage();
// One "BUG" line of the report.
void ReportException(FaultRecord* fault);
// The calling thread's part: an alternate signal stack and the terminate handler.
void InstallThreadHandlers();
void EnableLowFragmentationHeap();

// Debug output lines of the handlers ("ERROR [<source>,<thread>] <text>" CR LF)
// straight to standard error and as one event-log error, without locks.
void SendHandlerLine(const char* source, std::string_view text);

inline constexpr const char* kTerminationCaption = "Application has been terminated / Applikation wurde beendet";

}  // namespace CrashHandler

}  // namespace Zantor
