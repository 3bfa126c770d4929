// Process-wide debug output: a level mask picks which lines are produced, and a
// destination per level picks where each line goes. All operations may be called
// from any thread; one lock serialises them. None of them throws.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

// Levels: bits of DebugOutLevelMask.
constexpr int32_t DEBUGOUT_LEVEL_GENERAL = 0x01;  // DebugOut
constexpr int32_t DEBUGOUT_LEVEL_TRACE = 0x02;    // DebugOutTrace
constexpr int32_t DEBUGOUT_LEVEL_04 = 0x04;       // no operation
constexpr int32_t DEBUGOUT_LEVEL_COLOR = 0x08;    // DebugOutColor
constexpr int32_t DEBUGOUT_LEVEL_ERROR = 0x10;    // DebugOutError
constexpr int32_t DEBUGOUT_LEVEL_WARNING = 0x20;  // DebugOutWarning
constexpr int32_t DEBUGOUT_LEVEL_40 = 0x40;       // no operation
constexpr int32_t DEBUGOUT_LEVEL_NOTICE = 0x80;   // DebugOutNotice

constexpr int32_t DEBUGOUT_DEFAULT_LEVEL_MASK = 0x30;

// Destinations of a level.
constexpr int32_t DEBUGOUT_DEST_CONSOLE = 1;    // standard output
constexpr int32_t DEBUGOUT_DEST_DEBUGGER = 2;   // standard error
constexpr int32_t DEBUGOUT_DEST_RESERVED = 4;   // not implemented: the line is lost
constexpr int32_t DEBUGOUT_DEST_PIPE = 8;       // "TAVI_DEBUGOUTPUT_NAMED_PIPE" in the run folder
constexpr int32_t DEBUGOUT_DEST_NONE = 16;      // nowhere
constexpr int32_t DEBUGOUT_DEST_EVENTLOG = 32;  // the system log

// Event types of DebugOutEventLog.
constexpr int32_t DEBUGOUT_EVENT_ERROR = 1;
constexpr int32_t DEBUGOUT_EVENT_WARNING = 2;
constexpr int32_t DEBUGOUT_EVENT_INFORMATION = 4;

// Console colours of DebugOutColor: bit 1 blue, 2 green, 4 red (made intense).
constexpr int32_t DEBUGOUT_COLOR_BLUE = 1;
constexpr int32_t DEBUGOUT_COLOR_GREEN = 2;
constexpr int32_t DEBUGOUT_COLOR_RED = 4;

// Lines longer than this are cut on every destination but the console.
constexpr size_t DEBUGOUT_MAX_LINE = 1024;

// The process-wide level mask (default 0x30: errors and warnings).
extern std::atomic<int32_t> DebugOutLevelMask;

void DebugOut(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugOutTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugOutColor(int32_t color, const char* format, ...) __attribute__((format(printf, 2, 3)));
// "### ERROR: " + the line; intense red on a console.
void DebugOutError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "### WARNING: " + the line; intense magenta on a console.
void DebugOutWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A line at the warning level (0x20) without the warning's prefix.
void DebugOutInfo(const char* format, ...) __attribute__((format(printf, 1, 2)));
void DebugOutNotice(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Straight to the event log with the given event type, whatever the mask.
void DebugOutEventLog(int32_t event_type, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Hex dump through DebugOutNotice, one line per 16 bytes.
void DebugHexDump(const void* bytes, size_t count);

// level 0 sets all eight destinations; 1, 2, 4, ..., 128 sets one. Any other level
// throws an exception carrying "WRONG LEVEL".
void SetDebugOutputDestination(int32_t level, int32_t destination);
// The destination of one level (1, 2, 4, ..., 128); 0 for any other level.
int32_t GetDebugOutputDestination(int32_t level);

// Source name of event log lines ("Halcyra" when none is set); nullptr clears it.
void SetDebugOutputEventSourceName(const char* name);

// Start-up and shut-down of the module. Output works before and after as well.
void DebugOutStartup();
void DebugOutShutdown();
