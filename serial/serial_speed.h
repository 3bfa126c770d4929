// The rate of a serial device, set exactly and read back as the driver holds
// it. Kept apart from the port's termios code: the kernel's termios2 record
// and glibc's <termios.h> cannot be declared in one translation unit.
#pragma once

#include <cstdint>

// Sets the device's input and output rate to any rate in baud through
// termios2 (BOTHER, TCSETS2); the other settings stay. False, with errno,
// when the driver refuses it.
bool SetSerialSpeed(int fd, uint32_t baud);

// The device's output rate in baud as the driver holds it (TCGETS2: a driver
// that rounds a rate gives the rate it runs at); 0 when it cannot be read.
uint32_t SerialSpeed(int fd);
