// A UART's rate handling over a pseudo-terminal, for the rate checks of the
// serial port (LD_PRELOAD). A pseudo-terminal takes any rate; a UART driver
// divides its base clock and stores the rate it runs at, or refuses. With
// HALCYRA_TEST_UART=round a rate given through termios2 (BOTHER) becomes
// 115200 / n for the nearest whole n; with HALCYRA_TEST_UART=refuse such a
// rate is refused with EINVAL. Rates of the termios table pass unchanged.
// Not <sys/ioctl.h>: its declaration of ioctl would clash with the one here.
#include <asm/ioctls.h>
#include <asm/termbits.h>
#include <dlfcn.h>

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

constexpr unsigned kBaseRate = 115200;

using IoctlFunction = int (*)(int, unsigned long, ...);

IoctlFunction RealIoctl() {
  static const IoctlFunction real = reinterpret_cast<IoctlFunction>(dlsym(RTLD_NEXT, "ioctl"));
  return real;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int ioctl(int fd, unsigned long request, ...) {
  va_list arguments;
  va_start(arguments, request);
  void* argument = va_arg(arguments, void*);
  va_end(arguments);
  const char* mode = std::getenv("HALCYRA_TEST_UART");
  if (request == TCSETS2 && mode != nullptr && argument != nullptr) {
    termios2 state;
    std::memcpy(&state, argument, sizeof state);
    if ((state.c_cflag & CBAUD) == BOTHER && state.c_ospeed != 0) {
      if (std::strcmp(mode, "refuse") == 0) {
        errno = EINVAL;
        return -1;
      }
      unsigned divisor = (kBaseRate + state.c_ospeed / 2) / state.c_ospeed;
      if (divisor == 0) divisor = 1;
      state.c_ospeed = state.c_ispeed = kBaseRate / divisor;
      return RealIoctl()(fd, request, &state);
    }
  }
  return RealIoctl()(fd, request, argument);
}
