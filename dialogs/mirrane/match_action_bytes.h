// A match action of MrvActions as the bytes of a message buffer and back.
#pragma once

#include <cstdint>
#include <vector>

#include "mrv_actions.h"

namespace MrvPLC {

// The match action's form in `bytes` (made at least 240 bytes long, grown to
// what MrvActions asks for when that is not enough); its length, 0 on failure.
int32_t StoreMatchActionToBytes(MRVACTIONHANDLE match, std::vector<uint8_t>& bytes);
// A new match action (the caller's) from the bytes of a write buffer; null on failure.
MRVACTIONHANDLE CreateMatchActionFromBytes(const void* data, int32_t size);

}  // namespace MrvPLC
