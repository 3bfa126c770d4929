#pragma once

#include <cstdint>

// The calling module of an export: the load base of the shared object or
// program that holds the export's return address, 0 when no loaded object
// holds it. Server objects keep it as the caller's identity only.
uintptr_t ModuleOfAddress(const void* address);

// Evaluate in the export's own body (not in a lambda) so that the return
// address is the export's.
#define PLXDBI_CALLING_MODULE() ModuleOfAddress(__builtin_return_address(0))
