#include "serial/serial_speed.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

bool SetSerialSpeed(int fd, uint32_t baud) {
  termios2 state{};
  if (ioctl(fd, TCGETS2, &state) != 0) return false;
  // Output and input rate both given in full (the input field above IBSHIFT).
  state.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
  state.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
  state.c_ospeed = baud;
  state.c_ispeed = baud;
  return ioctl(fd, TCSETS2, &state) == 0;
}

uint32_t SerialSpeed(int fd) {
  termios2 state{};
  if (ioctl(fd, TCGETS2, &state) != 0) return 0;
  return state.c_ospeed;
}
