#include "platform/dbi/exports/calling_module.h"

#include <dlfcn.h>

uintptr_t ModuleOfAddress(const void* address) {
  Dl_info info{};
  if (address == nullptr || dladdr(address, &info) == 0) return 0;
  return reinterpret_cast<uintptr_t>(info.dli_fbase);
}
