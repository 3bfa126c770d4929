#include "compat/win_error.h"

#include <cerrno>
#include <iterator>

namespace compat {

namespace {

struct ErrorPair {
  uint32_t win;
  int err;
};

// Where several errno values share one Windows number, or the reverse, the
// first row in each direction wins.
constexpr ErrorPair kTable[] = {
    {2, ENOENT},        {3, ENOTDIR},      {4, EMFILE},       {4, ENFILE},
    {5, EACCES},        {5, EPERM},        {6, EBADF},        {8, ENOMEM},
    {15, ENODEV},       {17, EXDEV},       {19, EROFS},       {25, ESPIPE},
    {31, EIO},          {32, ETXTBSY},     {33, EDEADLK},     {50, EOPNOTSUPP},
    {80, EEXIST},       {87, EINVAL},      {109, EPIPE},      {112, ENOSPC},
    {122, ERANGE},      {145, ENOTEMPTY},  {170, EBUSY},      {206, ENAMETOOLONG},
    {267, EISDIR},      {995, ECANCELED},  {1117, ENXIO},
    {1392, EUCLEAN},    {1460, ETIMEDOUT}, {1784, EFAULT},    {10035, EAGAIN},
    {10004, EINTR},     {1168, ENODATA},   {1450, ENOBUFS},   {1167, ENXIO},
    {223, EFBIG},       {1921, ELOOP},     {1222, ENETDOWN},  {1231, ENETUNREACH},
    {1232, EHOSTUNREACH}, {1225, ECONNREFUSED}, {10054, ECONNRESET}, {10048, EADDRINUSE},
    {1113, EILSEQ},
};

}  // namespace

uint32_t WinErrorFromErrno(int err) {
  if (err == 0) return kErrorSuccess;
  for (const ErrorPair& pair : kTable) {
    if (pair.err == err) return pair.win;
  }
  return kErrorGenFailure;
}

uint32_t LastWinError() {
  return WinErrorFromErrno(errno);
}

int ErrnoFromWinError(uint32_t code) {
  for (const ErrorPair& pair : kTable) {
    if (pair.win == code) return pair.err;
  }
  return 0;
}

}  // namespace compat
