#pragma once

#include <string>

namespace PlxPLC {

// One line to the debugger output (standard error) in one write, a line feed
// added; usable while the framework's own output is not there yet or gone.
void WriteDebuggerLine(const std::string& line);

}  // namespace PlxPLC
