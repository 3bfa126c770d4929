#pragma once

#include <string>

namespace Plx {

// The local host name in UTF-16, read once when the library loads: at most 63
// bytes of what gethostname gives, "localhost" when that fails or is empty.
const std::u16string& LocalHostName();

// The text for what gethostname gave (null: it failed).
std::u16string HostNameText(const char* name);

}  // namespace Plx
