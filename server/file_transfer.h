// File transfer on a session connection: the setup client reads or writes the
// whole setup, a device client reads its own part of it.
//
//   0xFF0006 open file   bool load from server; string file name (not used)
//   0xFF0008 read block  bool continue    -> 0, bool last block, block (<= 16384 bytes)
//   0xFF0009 write block bool continue, bool last block, block -> 0
//   0xFF0007 close file                    -> 0 (a received file: once it is taken)
// Errors: 0xFFFFFFFF, int32 0, int32 0, string text. 300 s between telegrams.
#pragma once

#include <cstdint>
#include <functional>

class CInternetServer;

constexpr int32_t FILE_BLOCK_SIZE = 16384;
constexpr int32_t FILE_TRANSFER_TIMEOUT_SECONDS = 300;

// Results of the transfers.
constexpr int32_t TRANSFER_OK = 0;
constexpr int32_t TRANSFER_FAILED = 1;
constexpr int32_t TRANSFER_NO_FILE = 3;

// A temporary file, removed when closed; -1 when none could be made.
int CreateTemporaryFile();

// The open-file telegram's fields; false when malformed.
bool ReadOpenFileParams(CInternetServer& connection, bool& load_from_server);

void SendTransferOk(CInternetServer& connection);
void SendTransferError(CInternetServer& connection, const char* text);

// The file from its start to the client, then the close; TRANSFER_OK when the
// client has closed the file.
int32_t SendFileToClient(CInternetServer& connection, int fd);
// A temporary file filled by write (false: nothing to send), sent to the
// client; "COULD NOT OPEN FILE" when there is none. The file is closed in
// every case.
void SendFileMadeBy(CInternetServer& connection, const std::function<bool(int fd)>& write);
// The answer to the block that takes a file past the size it may have.
constexpr const char* kFileTooLargeText = "SETUP TOO LARGE FOR THE DATABASE";

// Blocks from the client appended to the file, then the close, which is not
// answered here: its OK promises that the file was taken, so the caller
// answers it (AnswerCloseFile) once it has done so. close_answer_due tells
// whether the client waits for that answer. With max_bytes (not below 0) the
// block that would take the file past it is answered with the error
// kFileTooLargeText in place of the OK, and the transfer fails.
int32_t ReceiveFileFromClient(CInternetServer& connection, int fd, bool& close_answer_due, int64_t max_bytes = -1);
// The answer to the close of a received file: the OK, or with error_text the
// error answer; nothing when no answer is due.
void AnswerCloseFile(CInternetServer& connection, bool close_answer_due, const char* error_text = nullptr);
