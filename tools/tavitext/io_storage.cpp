#include "tools/tavitext/io_storage.h"

#include <stdexcept>

#include "compat/win_error.h"

namespace tavitext {

namespace {

[[noreturn]] void AbstractCall() {
  throw std::logic_error("Incorrect call to abstract method");
}

}  // namespace

int TransferErrorCode(int err) {
  if (err == 0) return 2;
  const uint32_t code = compat::WinErrorFromErrno(err);
  if (code == compat::kErrorGenFailure && compat::ErrnoFromWinError(code) != err) return err;
  return static_cast<int>(code);
}

int TIOStorage::BeginWriteSection(const std::string&) { AbstractCall(); }
int TIOStorage::EndSection() { AbstractCall(); }
int TIOStorage::WriteKey(const std::string&, const std::string&) { AbstractCall(); }
int TIOStorage::BeginReadSection(const std::string&) { AbstractCall(); }
int TIOStorage::ReadNextKey(std::string&, std::string&) { AbstractCall(); }

}  // namespace tavitext
