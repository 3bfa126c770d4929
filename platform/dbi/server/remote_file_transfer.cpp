// The file transfer of the remote server: the server keeps what it already
// holds, so only blocks it lacks or holds otherwise go over the wire.
//   900  16 id bytes, int32 1, tagged wide name  -> int64 transfer h, int32 w
//   902  int64 h, int64 position, int32 length   -> int32 has, 64 digest bytes
//   903  int64 h, int64 position, int32 length, the bytes (second form)
//                                                -> int32 stop
//   901  int64 h (second form), at the end and after any failure past 900
// Blocks are 65536 bytes from the start of the file; the digest is SHA-512.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "framework/base/digests.h"
#include "framework/base/exception.h"
#include "framework/base/text_convert.h"
#include "platform/dbi/server/command_request.h"
#include "platform/dbi/server/remote_commands.h"
#include "platform/dbi/server/remote_server.h"
#include "platform/dbi/support/virtual_buffer.h"

using Zantor::Client::CommandRequest;

namespace {

constexpr uint32_t kBlockSize = 65536;
constexpr size_t kDigestSize = 64;
constexpr int32_t kTransferFlags = 1;
constexpr const char* kContext = "TPlxRemoteServer::TransferFile";

class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(const std::u16string& path)
      : fd_(open(Zantor::WideToUtf8(path).c_str(), O_RDONLY | O_CLOEXEC)) {
    if (fd_ < 0) Zantor::ThrowLastSystemError(kContext);
  }
  ~ReadOnlyFile() { close(fd_); }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // Fills `block` as far as the file goes; 0 at its end.
  uint32_t Read(uint8_t* block, uint32_t size) {
    uint32_t filled = 0;
    while (filled < size) {
      const ssize_t got = read(fd_, block + filled, size - filled);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) Zantor::ThrowLastSystemError(kContext);
      if (got == 0) break;
      filled += static_cast<uint32_t>(got);
    }
    return filled;
  }

 private:
  int fd_;
};

struct BlockBuffer {
  TVirtualBuffer memory{kBlockSize, nullptr};
  ~BlockBuffer() { memory.Free(); }
};

// 902, then 903 when the server lacks the block or holds it otherwise; true
// when the server asks to stop.
bool SendBlock(CommandRequest& request, int64_t transfer, int64_t position, const uint8_t* block, uint32_t length) {
  uint8_t digest[kDigestSize];
  Zantor::Sha512(block, length, digest);
  request.SetCommand(kTransferDigestCommand);
  request.Request().AppendInt64(transfer);
  request.Request().AppendInt64(position);
  request.Request().AppendInt32(static_cast<int32_t>(length));
  const Zantor::Buffer::PtrType held = request.Send();
  const int32_t has = held->ReadRawInt32();
  uint8_t theirs[kDigestSize];
  held->Read(theirs, sizeof theirs);
  if (has != 0 && std::memcmp(digest, theirs, kDigestSize) == 0) return false;
  request.SetCommand(kTransferBlockCommand);
  request.Request().AppendInt64(transfer);
  request.Request().AppendInt64(position);
  request.Request().AppendInt32(static_cast<int32_t>(length));
  request.Request().Append(block, length);
  return request.Send(true)->ReadRawInt32() != 0;
}

void CloseTransfer(CommandRequest& request, int64_t transfer) {
  request.SetCommand(kTransferCloseCommand);
  request.Request().AppendInt64(transfer);
  request.Send(true);
}

}  // namespace

void TPlxRemoteServer::TransferFile(const std::u16string& local_path, const Zantor::Guid& identifier,
                                    const std::u16string& name) {
  ReadOnlyFile file(local_path);
  CommandRequest request(GetConnection(), kServerCommandGroup, kTransferOpenCommand);
  request.Request().AppendGuid(identifier);
  request.Request().AppendInt32(kTransferFlags);
  request.Request().WriteWideString(name);
  const Zantor::Buffer::PtrType opened = request.Send();
  const int64_t transfer = opened->ReadRawInt64();
  const int32_t wanted = opened->ReadRawInt32();
  if (wanted == 0) return;
  try {
    const BlockBuffer buffer;
    int64_t position = 0;
    for (;;) {
      const uint32_t length = file.Read(buffer.memory.data, kBlockSize);
      if (length == 0) break;
      if (SendBlock(request, transfer, position, buffer.memory.data, length)) break;
      position += length;
    }
  } catch (...) {
    try {
      CloseTransfer(request, transfer);
    } catch (...) {
      // the failure that ended the transfer is the one passed on
    }
    throw;
  }
  CloseTransfer(request, transfer);
}
