// taviadmin-launch: opens the administration applet as the control panel
// would (initialise, count, inquire, double-click, stop, exit), from
// libTaviAdmin.so beside this program.
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "tools/taviadmin/cpl_applet.h"

namespace {

using TCPlApplet = intptr_t (*)(intptr_t, uint32_t, intptr_t, intptr_t);

std::filesystem::path LibraryPath() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return (error ? std::filesystem::path(".") : self.parent_path()) / "libTaviAdmin.so";
}

}  // namespace

int main() {
  const std::filesystem::path library = LibraryPath();
  void* module = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    std::fprintf(stderr, "taviadmin-launch: %s\n", dlerror());
    return 1;
  }
  auto applet = reinterpret_cast<TCPlApplet>(dlsym(module, "CPlApplet"));
  if (applet == nullptr) {
    std::fprintf(stderr, "taviadmin-launch: %s has no CPlApplet\n", library.c_str());
    return 1;
  }
  int result = 1;
  if (applet(0, CPL_INIT, 0, 0) != 0) {
    if (applet(0, CPL_GETCOUNT, 0, 0) >= 1) {
      TNewCplInfo info{};
      info.dwSize = sizeof info;
      applet(0, CPL_NEWINQUIRE, 0, reinterpret_cast<intptr_t>(&info));
      if (applet(0, CPL_DBLCLK, 0, info.lData) == 0) result = 0;
      applet(0, CPL_STOP, 0, info.lData);
    }
    applet(0, CPL_EXIT, 0, 0);
  }
  // The library stays loaded: the application it may have made lives in it
  // until the process ends.
  return result;
}
