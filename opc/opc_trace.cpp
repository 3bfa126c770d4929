/*
 * Keeps the trace level in one atomic shared by all threads and formats result codes. Relaxed
 * order is enough because the level guards no other data.
 */
#include "opc/opc_trace.h"

#include <atomic>
#include <cstdio>

namespace opc {

namespace {
std::atomic<uint32_t> g_trace_level{0};
}

uint32_t TraceLevel() { return g_trace_level.load(std::memory_order_relaxed); }
void SetTraceLevel(uint32_t level) { g_trace_level.store(level, std::memory_order_relaxed); }

std::string HResultToHex(HRESULT hr) {
  char text[16];
  std::snprintf(text, sizeof text, "%08x", static_cast<uint32_t>(hr));
  return text;
}

std::string CodeSuffix(HRESULT hr) { return " [0x" + HResultToHex(hr) + "]"; }

}  // namespace opc
