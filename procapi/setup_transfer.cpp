#include "procapi/setup_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

#include "base/command_telegrams.h"
#include "base/debug_out.h"
#include "base/ip_connection.h"
#include "base/qsmii_buf.h"

namespace {

bool ValidDescriptor(int fd) { return fd >= 0 && fcntl(fd, F_GETFD) != -1; }

// Sends the prepared request and checks its answer: 0, 4 or 7.
int32_t Exchange(CTCPInterface& connection, CCMD_TransferResult& result, int32_t timeout_seconds)
{
    bool timed_out = false;
    connection.TransactTimeout(timeout_seconds, timed_out);
    if (timed_out)
        return TRANSFER_RESULT_TIMEOUT;
    CQSMIIBuf& buffer = connection.GetReceiveBuffer();
    uint32_t code = 0;
    if (buffer.ReadRawUInt32(code) != 0)
        return TRANSFER_RESULT_FIELD_MISSING;
    if (code == 0)
        return TRANSFER_RESULT_OK;
    result.m_firstValue = 0;
    result.m_errorCode = 0;
    result.m_message = "";
    if (buffer.ReadInt32(result.m_firstValue) == 0 && buffer.ReadInt32(result.m_errorCode) == 0)
        buffer.ReadString(result.m_message);
    return TRANSFER_RESULT_SERVER_ERROR;
}

int32_t Open(CTCPInterface& connection, CCMD_TransferResult& result, bool read, const char* name,
             int32_t timeout_seconds)
{
    CQSMIIBuf& out = connection.GetSendBuffer();
    out.StartCommand(CMD_OPEN_FILE, true);
    out.WriteBool(read);
    out.WriteText(name != nullptr ? name : "");
    return Exchange(connection, result, timeout_seconds);
}

int32_t Close(CTCPInterface& connection, CCMD_TransferResult& result, int32_t timeout_seconds)
{
    connection.GetSendBuffer().StartCommand(CMD_CLOSE_FILE, true);
    return Exchange(connection, result, timeout_seconds);
}

bool WriteAll(int fd, const uint8_t* data, int32_t length)
{
    while (length > 0) {
        const ssize_t written = write(fd, data, static_cast<size_t>(length));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        length -= static_cast<int32_t>(written);
    }
    return true;
}

// Fills the block as far as the file allows; -1 on a read error.
int32_t ReadBlockFrom(int fd, uint8_t* block, int32_t wanted)
{
    int32_t got = 0;
    while (got < wanted) {
        const ssize_t n = read(fd, block + got, static_cast<size_t>(wanted - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        got += static_cast<int32_t>(n);
    }
    return got;
}

}  // namespace

int32_t LoadFile(CCMD_TransferResult& result, CTCPInterface& connection, const char* name, int fd,
                 int32_t step_timeout_seconds)
{
    if (!ValidDescriptor(fd)) {
        DebugOutNotice("\n#### BAD FILE: IO ERROR ####\n\n");
        return TRANSFER_RESULT_FILE_ERROR;
    }
    int32_t status = Open(connection, result, true, name, step_timeout_seconds);
    if (status != TRANSFER_RESULT_OK)
        return status;
    std::vector<uint8_t> block(SETUP_BLOCK_SIZE);
    for (bool last = false; !last;) {
        CQSMIIBuf& out = connection.GetSendBuffer();
        out.StartCommand(CMD_READ_FILE, true);
        out.WriteBool(true);
        status = Exchange(connection, result, step_timeout_seconds);
        if (status != TRANSFER_RESULT_OK)
            return status;
        CQSMIIBuf& in = connection.GetReceiveBuffer();
        int32_t length = 0;
        if (in.ReadBool(last) != 0 || in.ReadBlock(block.data(), length, SETUP_BLOCK_SIZE) != 0)
            return TRANSFER_RESULT_FIELD_MISSING;
        DebugOutNotice("WRITING [%04d] BYTES\n", length);
        if (!WriteAll(fd, block.data(), length)) {
            DebugOutNotice("ERROR DURING WRITEFILE");
            return TRANSFER_RESULT_FILE_ERROR;
        }
    }
    return Close(connection, result, step_timeout_seconds);
}

int32_t StoreFile(CCMD_TransferResult& result, CTCPInterface& connection, const char* name, int fd,
                  int32_t step_timeout_seconds)
{
    struct stat info = {};
    if (!ValidDescriptor(fd) || fstat(fd, &info) != 0) {
        DebugOutNotice("\n#### BAD FILE ERROR ####\n\n");
        return TRANSFER_RESULT_FILE_ERROR;
    }
    int64_t remaining = info.st_size;
    int32_t status = Open(connection, result, false, name, step_timeout_seconds);
    if (status != TRANSFER_RESULT_OK)
        return status;
    if (lseek(fd, 0, SEEK_SET) < 0) {
        DebugOutNotice("ERROR DURING READFILE");
        return TRANSFER_RESULT_FILE_ERROR;
    }
    std::vector<uint8_t> block(SETUP_BLOCK_SIZE);
    while (remaining > 0) {
        CQSMIIBuf& out = connection.GetSendBuffer();
        out.StartCommand(CMD_WRITE_FILE, true);
        out.WriteBool(true);
        const int32_t wanted = remaining < SETUP_BLOCK_SIZE ? static_cast<int32_t>(remaining) : SETUP_BLOCK_SIZE;
        const int32_t got = ReadBlockFrom(fd, block.data(), wanted);
        // A file that shrank meanwhile is a read error too: its end would be lost.
        if (got != wanted) {
            out.Clear();
            DebugOutNotice("ERROR DURING READFILE");
            return TRANSFER_RESULT_FILE_ERROR;
        }
        remaining -= got;
        out.WriteBool(remaining == 0);
        DebugOutNotice("SENDING [%04d] BYTES TO SERVER\n", got);
        out.WriteBlock(block.data(), got);
        status = Exchange(connection, result, step_timeout_seconds);
        if (status != TRANSFER_RESULT_OK)
            return status;
    }
    return Close(connection, result, step_timeout_seconds);
}
