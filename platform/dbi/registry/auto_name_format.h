#pragma once

#include <cstddef>

// Formats of CreateSubNodeAutoName, which come from callers: at most one
// integer conversion ("%d", "%i", "%u", "%x", "%X" or "%o" with flags from
// "-+ 0#" and a width of at most 3 digits), otherwise literal bytes and "%%".

namespace Zantor {

bool IsAutoNameFormat(const char* format);

// The counter formatted into the buffer; a name that does not fit raises the
// system error with "Zantor::TPlxRegNode::CreateSubNodeAutoName". Only for
// formats IsAutoNameFormat accepts.
void FormatAutoName(char* out, size_t size, const char* format, int counter);

}  // namespace Zantor
