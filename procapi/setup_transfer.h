// The setup file transfer on a connection's command channel: the server's
// setup read into an open local file, or a local file written to the server.
// Every step is one request and one answer that begins with a result code.
//
//   0xFF0006 open         bool 1 read / 0 write; text name        -> 0
//   0xFF0008 read block   bool continue                            -> 0, bool last, block
//   0xFF0009 write block  bool continue; bool last; block (<= 16384) -> 0
//   0xFF0007 close                                                 -> 0
// A non-zero code is followed by int32, int32 and a text.
#pragma once

#include <cstdint>

#include "base/handshake_records.h"

class CTCPInterface;

constexpr int32_t SETUP_BLOCK_SIZE = 16384;
constexpr int32_t SETUP_STEP_TIMEOUT_SECONDS = 20;

// Results of LoadFile and StoreFile.
constexpr int32_t TRANSFER_RESULT_OK = 0;
constexpr int32_t TRANSFER_RESULT_FIELD_MISSING = 1;
constexpr int32_t TRANSFER_RESULT_FILE_ERROR = 3;
constexpr int32_t TRANSFER_RESULT_TIMEOUT = 4;
constexpr int32_t TRANSFER_RESULT_SERVER_ERROR = 7;

// The server's result record of a failed step.
class CCMD_TransferResult : public CCMD_Custom_Result {};
class CCMD_LoadFile : public CCMD_TransferResult {};
class CCMD_StoreFile : public CCMD_TransferResult {};

// Reads the server's file into fd (open for writing, at the place the data
// belongs). The descriptor is the caller's: never closed here.
int32_t LoadFile(CCMD_TransferResult& result, CTCPInterface& connection, const char* name, int fd,
                 int32_t step_timeout_seconds = SETUP_STEP_TIMEOUT_SECONDS);
// Sends the whole file fd, from its first byte, to the server.
int32_t StoreFile(CCMD_TransferResult& result, CTCPInterface& connection, const char* name, int fd,
                  int32_t step_timeout_seconds = SETUP_STEP_TIMEOUT_SECONDS);
