/*
 * Runs a serial device through a non-blocking descriptor. Open locks and configures the device,
 * checks the rate it really runs at and only then stores the descriptor. ReadAsync and WriteAsync
 * note the caller's buffer, and the matching Complete call finishes the transfer, waiting with
 * poll on the device and the stop event together. The Async call must therefore come first, and
 * the buffer must stay valid until the Complete call ends. Purge can mark a pending transfer as
 * aborted, which its Complete call sees at the top of its loop.
 */
#include "serial/com_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>

#include "framework/base/debug_out_settings.h"
#include "framework/base/exception.h"
#include "serial/serial_speed.h"

namespace {

using Clock = std::chrono::steady_clock;

// The line counts as quiet this long after data began.
constexpr int kReadIntervalMs = 4;
// Used for a write whose time-out is 0 or negative; a read with such a time-out waits without
// limit.
constexpr int kDefaultWriteTimeoutMs = 10000;
// The rates a port may ask for; a driver may run up to 2 % beside the rate asked.
constexpr uint32_t kMaxBaud = 4000000;
constexpr uint64_t kBaudTolerancePercent = 2;

void Fail(const char* message) { throw Zantor::ZantorException(message, 0, 0); }

// Errors of the device itself. ReadAvailable treats other read errors as "nothing there yet".
bool HardError(int error) { return error == EIO || error == ENXIO || error == EBADF || error == ENODEV; }

// Returns 0 for a rate without a constant in the table, such as 250000; Open then sets it through
// SetSerialSpeed.
speed_t SpeedFor(uint32_t baud) {
  static const struct {
    uint32_t baud;
    speed_t speed;
  } kRates[] = {{50, B50},         {75, B75},           {110, B110},         {134, B134},
                {150, B150},       {200, B200},         {300, B300},         {600, B600},
                {1200, B1200},     {1800, B1800},       {2400, B2400},       {4800, B4800},
                {9600, B9600},     {19200, B19200},     {38400, B38400},     {57600, B57600},
                {115200, B115200}, {230400, B230400},   {460800, B460800},   {500000, B500000},
                {576000, B576000}, {921600, B921600},   {1000000, B1000000}, {1152000, B1152000},
                {1500000, B1500000}, {2000000, B2000000}};
  for (const auto& rate : kRates) {
    if (rate.baud == baud) return rate.speed;
  }
  return 0;
}

// Values other than 5, 6 and 7 give eight data bits, 0 included.
tcflag_t CharacterSize(uint8_t bits) {
  switch (bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

// Milliseconds left until the deadline (-1: none), never below 0.
int Remaining(bool limited, Clock::time_point deadline) {
  // A negative time-out makes poll wait for ever, so a deadline that has passed must give 0 and
  // not a negative rest.
  if (!limited) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// 0 stop event, 1 device, -1 time-out; revents of the device in `device_events`.
int WaitStopOrDevice(int stop, int device, short events, int timeout_ms, short& device_events) {
  pollfd items[2] = {{stop, POLLIN, 0}, {device, events, 0}};
  for (;;) {
    const int n = poll(items, 2, timeout_ms);
    if (n < 0 && errno == EINTR) continue;
    device_events = items[1].revents;
    if (n == 0) return -1;
    if (n < 0) return 1;  // the device call that follows finds the failure
    // Looked at first, so the stop event wins when the device is ready too.
    if (items[0].revents & POLLIN) return 0;
    return 1;
  }
}

}  // namespace

// Number 3 gives "/dev/ttyS2", or "/tmp/ports/COM3" if HALCYRA_COM_DIR is "/tmp/ports". A number
// below 1 gives an empty path, which Open rejects.
std::string TTaviSerialComPort::DevicePath(int com_number) {
  if (com_number <= 0) return {};
  if (const char* dir = std::getenv("HALCYRA_COM_DIR"); dir != nullptr && *dir != '\0') {
    return std::string(dir) + "/COM" + std::to_string(com_number);
  }
  return "/dev/ttyS" + std::to_string(com_number - 1);
}

TTaviSerialComPort::~TTaviSerialComPort() { Close(); }

void TTaviSerialComPort::Close() {
  if (device_ >= 0) close(device_);
  // The value -1 marks the port as closed, so Close can be repeated and a later Complete call
  // fails instead of using an old descriptor.
  device_ = -1;
  read_pending_ = write_pending_ = false;
}

void TTaviSerialComPort::Open() {
  Close();
  const std::string path = DevicePath(params_.com_number);
  if (path.empty()) Fail("Could not open port");
  const uint32_t baud = params_.baud_rate;
  if (baud == 0 || baud > kMaxBaud) {
    const std::string text =
        "Could not open port: " + std::to_string(baud) + " baud is outside 1 to " + std::to_string(kMaxBaud) + " baud";
    Fail(text.c_str());
  }
  // O_NONBLOCK keeps open from waiting for a carrier and lets read and write return at once, on
  // which the loops below depend. O_NOCTTY keeps the device from becoming the controlling
  // terminal, and O_CLOEXEC keeps the descriptor out of programs started later.
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) Fail("Could not open port");
  // No sharing: other openers of the device are refused.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    Fail("Could not open port");
  }
  ioctl(fd, TIOCEXCL);
  // Drops bytes left over from before this open.
  tcflush(fd, TCIOFLUSH);

  termios state{};
  if (tcgetattr(fd, &state) != 0) {
    close(fd);
    Fail("Could not determine the comm status!");
  }
  // Switches off echo, line editing, signal characters and translations, so binary data passes
  // unchanged.
  cfmakeraw(&state);
  // A rate of the table through its constant, any other through termios2.
  const speed_t speed = SpeedFor(baud);
  if (speed != 0) {
    cfsetspeed(&state, speed);
    // The input rate follows the output rate (an input field left by an
    // earlier termios2 rate would keep that rate for input).
    state.c_cflag &= ~CIBAUD;
  }
  // Cleared first, so that the settings already on the device cannot mix with the parameters.
  state.c_cflag &= ~(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
  // CLOCAL ignores the modem control lines, so a missing carrier does not count as a hang-up;
  // CREAD enables the receiver.
  state.c_cflag |= CharacterSize(params_.data_bits) | CREAD | CLOCAL;
  // 1 is odd, 2 even, 3 mark and 4 space parity; any other value means none. With CMSPAR the
  // parity bit is constant, and PARODD makes it 1.
  switch (params_.parity) {
    case 1: state.c_cflag |= PARENB | PARODD; break;
    case 2: state.c_cflag |= PARENB; break;
    case 3: state.c_cflag |= PARENB | PARODD | CMSPAR; break;
    case 4: state.c_cflag |= PARENB | CMSPAR; break;
    default: break;
  }
  // One and a half stop bits are not available: two are used.
  if (params_.stop_bits != 0) state.c_cflag |= CSTOPB;
  // The handshake value is a set of bits: 2 is RTS/CTS and 4 is XON/XOFF, so 6 turns on both.
  if (params_.handshake & 2) state.c_cflag |= CRTSCTS;
  state.c_iflag &= ~(IXON | IXOFF | IXANY);
  if (params_.handshake & 4) state.c_iflag |= IXON | IXOFF;
  state.c_cc[VSTART] = 0x11;
  state.c_cc[VSTOP] = 0x13;
  // With O_NONBLOCK an empty device answers EAGAIN; 0 bytes means hung up.
  state.c_cc[VMIN] = 1;
  state.c_cc[VTIME] = 0;
  tcsetattr(fd, TCSANOW, &state);
  // Has to follow tcsetattr, which writes the speed held in state and would undo the special rate.
  if (speed == 0) SetSerialSpeed(fd, baud);
  // Nothing goes out at another rate than the one asked for: a driver that
  // refused it or runs beside it fails the open.
  const uint32_t actual = SerialSpeed(fd);
  const uint64_t off = actual > baud ? actual - baud : baud - actual;
  // Compares without division, in 64 bits so that the products cannot overflow. For 115200 baud
  // the limit is 230400: a device at 117000 is 1800 off and passes with 180000, one at 118000 is
  // 2800 off and fails with 280000.
  if (actual == 0 || off * 100 > uint64_t{baud} * kBaudTolerancePercent) {
    close(fd);
    Zantor::OutputDebugText("TaviSerial: " + path + " asked for " + std::to_string(baud) + " baud, the device gave " +
                            std::to_string(actual) + " baud");
    Fail("Could not open port");
  }

  // DTR held on (termios has no DSR flow control); RTS held on unless the
  // driver drives it for RTS/CTS.
  int lines = TIOCM_DTR;
  if (!(params_.handshake & 2)) lines |= TIOCM_RTS;
  ioctl(fd, TIOCMBIS, &lines);

  device_ = fd;
  read_aborted_ = write_aborted_ = false;
}

// An abort flag is raised only for a transfer that is pending. Aborting also discards the queued
// bytes of that direction, just as clearing does.
void TTaviSerialComPort::Purge(uint32_t flags) {
  if (device_ < 0) return;
  if ((flags & kPurgeAbortReceive) && read_pending_) read_aborted_ = true;
  if ((flags & kPurgeAbortTransmit) && write_pending_) write_aborted_ = true;
  const bool in = flags & (kPurgeAbortReceive | kPurgeClearReceive);
  const bool out = flags & (kPurgeAbortTransmit | kPurgeClearTransmit);
  if (in || out) tcflush(device_, in && out ? TCIOFLUSH : in ? TCIFLUSH : TCOFLUSH);
}

// True means failure, not data. Bytes are collected in read_done_ until the buffer is full or the
// device has no more: with room for 10 and 6 bytes waiting, it returns false with read_done_ at 6.
bool TTaviSerialComPort::ReadAvailable() {
  while (read_done_ < read_size_) {
    const ssize_t n = read(device_, read_buffer_ + read_done_, static_cast<size_t>(read_size_ - read_done_));
    if (n > 0) {
      read_done_ += static_cast<int32_t>(n);
      continue;
    }
    if (n == 0) return true;
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return false;
    return HardError(errno);
  }
  return false;
}

// True means failure here too. It is stricter than the read side: any error other than EINTR and
// EAGAIN fails the write.
bool TTaviSerialComPort::WriteAvailable() {
  while (write_done_ < write_size_) {
    const ssize_t n = write(device_, write_buffer_ + write_done_, static_cast<size_t>(write_size_ - write_done_));
    if (n > 0) {
      write_done_ += static_cast<int32_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
    return true;
  }
  return false;
}

// Only notes the request; the bytes are read in ReadComplete. A negative size counts as 0.
void TTaviSerialComPort::ReadAsync(void* buffer, int32_t size, int32_t* bytes) {
  read_buffer_ = static_cast<char*>(buffer);
  read_size_ = size < 0 ? 0 : size;
  read_done_ = 0;
  read_pending_ = true;
  read_aborted_ = false;
  *bytes = 0;
}

void TTaviSerialComPort::ReadComplete(int32_t* bytes, int32_t timeout_ms) {
  *bytes = 0;
  if (device_ < 0 || !read_pending_) {
    read_pending_ = false;
    Fail("Could not receive a message!");
  }
  const bool limited = timeout_ms > 0;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limited ? timeout_ms : 0);
  short device_events = 0;
  for (;;) {
    // The exchange also clears the flag, so one abort ends one read.
    if (read_aborted_.exchange(false)) {
      read_pending_ = false;
      Fail("Could not receive a message, operation aborted!");
    }
    // A hang-up seen by the last poll fails the read only if this round brought no new byte, so
    // data that came before the hang-up is still delivered.
    const int32_t before = read_done_;
    const bool failed = ReadAvailable();
    // A device that is gone fails the read instead of being retried for ever.
    if (failed || (read_done_ == before && (device_events & (POLLHUP | POLLERR | POLLNVAL)))) {
      read_pending_ = false;
      Fail("Could not receive a message!");
    }
    if (read_done_ > 0) {
      // Data began: the read ends when the buffer is full or the line is quiet.
      pollfd item{device_, POLLIN, 0};
      // A full buffer returns at once; otherwise 4 ms without an event end the read. At 9600 baud
      // with 10 bits per character, one character takes about 1 ms, so this is a gap of roughly
      // four characters.
      if (read_done_ >= read_size_ || poll(&item, 1, kReadIntervalMs) == 0) {
        read_pending_ = false;
        *bytes = read_done_;
        return;
      }
      // POLLIN is masked out, as the next round reads the data anyway; hang-up and error bits are
      // kept for the check above.
      device_events = item.revents & ~POLLIN;
      continue;
    }
    const int ready = WaitStopOrDevice(stop_event_, device_, POLLIN, Remaining(limited, deadline), device_events);
    if (ready == 0) {
      read_pending_ = false;
      *bytes = -1;
      return;
    }
    if (ready < 0) {
      read_pending_ = false;
      // Drops input that arrives around the time-out, so the next read does not take it for its
      // own.
      tcflush(device_, TCIFLUSH);
      Fail("Could not receive a message!");
    }
  }
}

void TTaviSerialComPort::WriteAsync(const void* buffer, int32_t size, int32_t* bytes) {
  write_buffer_ = static_cast<const char*>(buffer);
  write_size_ = size < 0 ? 0 : size;
  write_done_ = 0;
  write_pending_ = true;
  write_aborted_ = false;
  *bytes = 0;
  // The count is reported only if the driver took everything at once. After a partial or failed
  // write it stays 0, and WriteComplete sends the rest or reports the failure.
  if (device_ >= 0 && !WriteAvailable() && write_done_ == write_size_) *bytes = write_done_;
}

void TTaviSerialComPort::WriteComplete(int32_t* bytes, int32_t timeout_ms) {
  *bytes = 0;
  if (device_ < 0 || !write_pending_) {
    write_pending_ = false;
    Fail("Could not send a message!");
  }
  const int32_t limit = timeout_ms > 0 ? timeout_ms : kDefaultWriteTimeoutMs;
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(limit);
  short device_events = 0;
  for (;;) {
    if (write_aborted_.exchange(false)) {
      write_pending_ = false;
      Fail("Could not send a message, operation aborted!");
    }
    if (WriteAvailable() || (device_events & (POLLHUP | POLLERR | POLLNVAL))) {
      write_pending_ = false;
      Fail("Could not send a message!");
    }
    // Done means that the driver has taken all bytes, not that they have left the line. A write of
    // size 0 ends here in the first round with count 0.
    if (write_done_ >= write_size_) {
      write_pending_ = false;
      *bytes = write_done_;
      return;
    }
    const int ready = WaitStopOrDevice(stop_event_, device_, POLLOUT, Remaining(true, deadline), device_events);
    if (ready == 0) {
      write_pending_ = false;
      *bytes = -1;
      return;
    }
    if (ready < 0) {
      write_pending_ = false;
      // Discards output still queued in the driver, so the rest of a timed-out write does not go
      // out later.
      tcflush(device_, TCOFLUSH);
      Fail("Could not send a message!");
    }
  }
}
