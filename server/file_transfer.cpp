#include "server/file_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "base/command_telegrams.h"
#include "base/debug_out.h"
#include "base/handshake_records.h"
#include "server/internet_server.h"

namespace {

// The close telegram after the last block; answered here unless answer_due
// is given, which then tells whether the client waits for the answer.
int32_t WaitForCloseFile(CInternetServer& connection, bool* answer_due = nullptr) {
  DebugOutNotice("FILE TRANSFER COMPLETE - WAITING FOR CMD_CLOSE_FILE");
  uint32_t command = 0;
  bool request = false;
  const int32_t status = connection.WaitForCommand(command, request, FILE_TRANSFER_TIMEOUT_SECONDS);
  if (status != WAIT_COMMAND_OK) return status;
  if (command == CMD_CLOSE_FILE) {
    if (answer_due != nullptr) {
      *answer_due = request;
    } else if (request) {
      SendTransferOk(connection);
    }
    return TRANSFER_OK;
  }
  if (request) SendTransferError(connection, "CLOSE FILE FAILED");
  DebugOutNotice("### CMD_CLOSE_FILE EXPECTED - BUT RECEIVED OTHER CMD ###");
  return TRANSFER_FAILED;
}

// A continue flag of false cancels the transfer.
bool Cancelled(CInternetServer& connection, bool keep_going, bool request) {
  if (keep_going) return false;
  if (request) SendTransferError(connection, "FILE TRANSFER CANCLED");
  DebugOutNotice("FILETRANSFER CANCELED BY CLIENT ###");
  return true;
}

bool WriteAll(int fd, const uint8_t* data, int32_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, data, static_cast<size_t>(length));
    if (written <= 0) return false;
    data += written;
    length -= static_cast<int32_t>(written);
  }
  return true;
}

}  // namespace

int CreateTemporaryFile() {
  const char* dir = std::getenv("TMPDIR");
  if (dir == nullptr || dir[0] == '\0') dir = "/tmp";
  int fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string path = std::string(dir) + "/halcyra-transfer-XXXXXX";
  fd = mkostemp(path.data(), O_CLOEXEC);
  if (fd >= 0) unlink(path.c_str());
  return fd;
}

bool ReadOpenFileParams(CInternetServer& connection, bool& load_from_server) {
  CQSMIIBuf& buffer = connection.GetReceiveBuffer();
  CBasicString name;
  if (buffer.ReadBool(load_from_server) != 0 || buffer.ReadStringLimited(name, 1024) != 0) return false;
  return buffer.CheckConsumed(0) == 0;
}

void SendTransferOk(CInternetServer& connection) {
  CQSMIIBuf& buffer = connection.GetSendBuffer();
  buffer.Clear();
  buffer.StartCommand(0, false);
  connection.Send();
}

void SendTransferError(CInternetServer& connection, const char* text) { SendErrorReply(connection, 0, 0, text); }

int32_t SendFileToClient(CInternetServer& connection, int fd) {
  if (fd < 0) return TRANSFER_NO_FILE;
  SendTransferOk(connection);
  struct stat info = {};
  const off_t size = fstat(fd, &info) == 0 ? info.st_size : 0;
  off_t position = 0;
  lseek(fd, 0, SEEK_SET);
  // Per transfer: a thread-local area would cost every thread of the process its size.
  std::vector<uint8_t> area(FILE_BLOCK_SIZE);
  uint8_t* block = area.data();
  for (bool last = false; !last;) {
    DebugOutNotice("READING COMMAND CMD_READ_FILE ....");
    uint32_t command = 0;
    bool request = false;
    if (connection.WaitForCommand(command, request, FILE_TRANSFER_TIMEOUT_SECONDS) != WAIT_COMMAND_OK ||
        command != CMD_READ_FILE) {
      DebugOutNotice("WRONG COMMAND -- EXPECTED CMD_READ_FILE -- COMMAND");
      return TRANSFER_FAILED;
    }
    CQSMIIBuf& buffer = connection.GetReceiveBuffer();
    bool keep_going = false;
    if (buffer.ReadBool(keep_going) != 0 || buffer.CheckConsumed(0) != 0) {
      DebugOutNotice("WRONG PARAMETER -- EXPECTED BOOL bContinueTransfer");
      return TRANSFER_FAILED;
    }
    DebugOutNotice("OK");
    if (Cancelled(connection, keep_going, request)) return TRANSFER_FAILED;
    const ssize_t got = read(fd, block, FILE_BLOCK_SIZE);
    const int32_t length = got > 0 ? static_cast<int32_t>(got) : 0;
    position += length;
    DebugOutNotice("TRANSFERING [%04d] BYTES TO CLIENT --- [%04d] BYTES WRITTEN", length,
                   static_cast<int32_t>(position));
    last = position >= size || length == 0;
    if (last) DebugOutNotice("FILE TRANSFER COMPLETED --- SENDING LAST BLOCK");
    CQSMIIBuf& out = connection.GetSendBuffer();
    out.Clear();
    out.StartCommand(0, false);
    out.WriteBool(last);
    out.WriteBlock(block, length);
    connection.Send();
    DebugOutNotice("DATA SENT TO CLIENT ...");
  }
  return WaitForCloseFile(connection);
}

int32_t ReceiveFileFromClient(CInternetServer& connection, int fd, bool& close_answer_due, int64_t max_bytes) {
  close_answer_due = false;
  SendTransferOk(connection);
  std::vector<uint8_t> area(FILE_BLOCK_SIZE);
  uint8_t* block = area.data();
  int64_t received = 0;
  for (bool last = false; !last;) {
    uint32_t command = 0;
    bool request = false;
    if (connection.WaitForCommand(command, request, FILE_TRANSFER_TIMEOUT_SECONDS) != WAIT_COMMAND_OK ||
        command != CMD_WRITE_FILE)
      return TRANSFER_FAILED;
    CQSMIIBuf& buffer = connection.GetReceiveBuffer();
    bool keep_going = false;
    if (buffer.ReadBool(keep_going) != 0) return TRANSFER_FAILED;
    if (Cancelled(connection, keep_going, request)) return TRANSFER_FAILED;
    int32_t length = 0;
    if (buffer.ReadBool(last) != 0 || buffer.ReadBlock(block, length, FILE_BLOCK_SIZE) != 0 ||
        buffer.CheckConsumed(0) != 0)
      return TRANSFER_FAILED;
    DebugOutNotice("READING [%04d] BYTES FROM CLIENT", length);
    received += length;
    if (max_bytes >= 0 && received > max_bytes) {
      // Refused before it is taken: the client learns it here, not after an OK.
      SendTransferError(connection, kFileTooLargeText);
      DebugOutNotice("FILE LARGER THAN %lld BYTES", static_cast<long long>(max_bytes));
      return TRANSFER_FAILED;
    }
    if (!WriteAll(fd, block, length)) {
      DebugOutNotice("IO ERROR");
      return TRANSFER_FAILED;
    }
    SendTransferOk(connection);
  }
  return WaitForCloseFile(connection, &close_answer_due);
}

void AnswerCloseFile(CInternetServer& connection, bool close_answer_due, const char* error_text) {
  if (!close_answer_due) return;
  if (error_text == nullptr) {
    SendTransferOk(connection);
  } else {
    SendTransferError(connection, error_text);
  }
}

void SendFileMadeBy(CInternetServer& connection, const std::function<bool(int fd)>& write) {
  struct TClose {
    int fd;
    ~TClose() {
      if (fd >= 0) close(fd);
    }
  } file{CreateTemporaryFile()};
  if (file.fd >= 0 && write(file.fd)) {
    if (SendFileToClient(connection, file.fd) != TRANSFER_OK) DebugOutNotice("### FILE TRANSFER TO CLIENT FAILED ###");
  } else {
    SendTransferError(connection, "COULD NOT OPEN FILE");
  }
  DebugOut("RECEIVED COMMAND: LOAD_FILE_FROM_SERVER ");
}
