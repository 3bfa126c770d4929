// The GUID the value tests write and read: {6B29FC40-CA47-1067-B31D-00DD010662DA}.
#pragma once

#include "platform/actions/include/plx_actions.h"

namespace PlxPLC::testing {

inline constexpr TPlxGuid kSampleGuid = {0x6B29FC40, 0xCA47, 0x1067, {0xB3, 0x1D, 0x00, 0xDD, 0x01, 0x06, 0x62, 0xDA}};

}  // namespace PlxPLC::testing
