#pragma once

#include <cstdint>
#include <string>

#include "compat/com/com.h"
#include "framework/base/debug_out.h"

// The library's trace level (0 at load; lifecycle lines from 1, per-call lines
// from 2) and the text form of codes in trace lines.

namespace opc {

uint32_t TraceLevel();
void SetTraceLevel(uint32_t level);
inline bool TraceLifecycle() { return TraceLevel() >= 1; }
inline bool TraceCalls() { return TraceLevel() >= 2; }

// Eight lower-case hexadecimal digits, zero-filled, no prefix.
std::string HResultToHex(HRESULT hr);
// " [0x" + HResultToHex + "]".
std::string CodeSuffix(HRESULT hr);

// One line on a source: DEBUG unless a level is given.
inline void Trace(const char* source, const std::string& text) { Zantor::DebugOut(source) << text; }
inline void TraceWarning(const char* source, const std::string& text) {
  Zantor::DebugOut(source, Zantor::kDebugOutWarning) << text;
}
inline void TraceError(const char* source, const std::string& text) {
  Zantor::DebugOut(source, Zantor::kDebugOutError) << text;
}

}  // namespace opc
