// Windows-1252, the code page the matrix's character set is given in and the
// text-table files of the Windows installations are written in.
#pragma once

#include <string>
#include <string_view>

namespace tavitext {

// The Windows-1252 bytes as UTF-8 (the five unassigned codes stay the C1
// control characters of the same number).
std::string Windows1252ToUtf8(std::string_view bytes);
// The UTF-8 text in Windows-1252 bytes, as the matrix receives its lines; a
// character without a code there becomes "?".
std::string Utf8ToWindows1252(std::string_view text);

}  // namespace tavitext
