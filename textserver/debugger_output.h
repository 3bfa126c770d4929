#pragma once

#include <string>

#include "framework/base/debug_out_settings.h"

namespace travo {

// One line of the listener's and handlers' diagnostics on the debugger output.
inline void DebuggerLine(const std::string& text) { Zantor::OutputDebugText(text + "\n"); }

}  // namespace travo
