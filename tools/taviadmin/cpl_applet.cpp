// The export of libTaviAdmin.so: the control panel's protocol over the applet
// module, which lives from CPL_INIT to CPL_EXIT.
#include "tools/taviadmin/cpl_applet.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>

#include "dialogs/common/host/library_application.h"
#include "tools/taviadmin/tavi_manager.h"

namespace {

std::mutex g_lock;
std::unique_ptr<TTaviManager> g_module;

intptr_t Answer(uint32_t message, intptr_t lParam1, intptr_t lParam2) {
  std::unique_lock lock(g_lock);
  switch (message) {
    case CPL_INIT:
      if (!g_module) g_module = std::make_unique<TTaviManager>();
      return 1;
    case CPL_GETCOUNT:
      return g_module ? 1 : 0;
    case CPL_INQUIRE:
    case CPL_NEWINQUIRE:
      // One applet, index 0; a record to fill.
      if (!g_module || lParam1 != 0 || lParam2 == 0) return 1;
      g_module->Inquire(*reinterpret_cast<TNewCplInfo*>(lParam2));
      return 0;
    case CPL_DBLCLK: {
      if (!g_module || lParam1 != 0) return 1;
      const TTaviManager module = *g_module;
      lock.unlock();
      // The error box needs an application: the host's, else one of ours.
      EnsureApplication();
      module.AppletModuleActivate();
      return 0;
    }
    case CPL_STOP:
      return 0;
    case CPL_EXIT:
      g_module.reset();
      return 0;
    default:
      return 0;
  }
}

}  // namespace

extern "C" intptr_t CPlApplet(intptr_t /*window*/, uint32_t message, intptr_t lParam1, intptr_t lParam2) {
  try {
    return Answer(message, lParam1, lParam2);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "TaviAdmin: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "TaviAdmin: exception\n");
  }
  return 1;
}
