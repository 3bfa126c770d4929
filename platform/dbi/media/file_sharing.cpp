#include "platform/dbi/media/file_sharing.h"

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "compat/win_error.h"
#include "framework/base/exception.h"

namespace {

constexpr uint32_t kErrorSharingViolation = 32;

}  // namespace

void HoldFileOrRefuse(Zantor::THugeHandleStream& stream, bool exclusive) {
  if (flock(stream.Handle(), (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return;
  const uint32_t error = errno == EWOULDBLOCK ? kErrorSharingViolation : compat::LastWinError();
  stream.Close();
  Zantor::ThrowSystemError(error, kFileOpenErrorText);
}

void HoldEmptiedOrRefuse(Zantor::THugeHandleStream& stream) {
  HoldFileOrRefuse(stream, true);
  struct stat status{};
  if (fstat(stream.Handle(), &status) != 0 || !S_ISREG(status.st_mode) || ftruncate(stream.Handle(), 0) == 0) return;
  const uint32_t error = compat::LastWinError();
  stream.Close();
  Zantor::ThrowSystemError(error, kFileOpenErrorText);
}
