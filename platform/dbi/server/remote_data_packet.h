#pragma once

#include <cstdint>

#include "framework/base/buffer.h"
#include "framework/base/reference.h"
#include "framework/comm/client_connection.h"
#include "platform/dbi/data/data_packet.h"
#include "platform/dbi/server/command_request.h"

// A packet whose transfers are asynchronous requests of group 2 to a platform
// server: command 102 fetches on a remote data set's cursor, command 104 runs
// a statement of its own (servers of command version 304 and above). The
// request (all little-endian):
//   int32 cursor id, int32 step, int32 MaxRecords, MaxBytes, MaxTime,
//   MinRecords, MinBytes, MinTime, uint16 fetch kind, uint16 flags, int32
//   mode, 8 zero bytes, tagged ANSI text statement (UTF-8), int32 position
//   size and its bytes (0 for none)
// in the second form from 256 bytes on. The answer is a result buffer whose
// answer flag is the status byte; an execute's carries the field list (the
// data set open's form) right after it. A follow-up on the pending request
// with int32 0 asks for a soft abort, 1 for a hard one; the rows still come as
// the request's answer.

class TPlxRemoteServer;
class TPlxRemoteDataSet;

void WriteFetchCommand(Zantor::Buffer& request, const TSQLFetchCommandBaseParams& command);

class TPlxRemoteDataPacket : public TPlxDataPacket {
 public:
  static constexpr int32_t kExecuteCommandVersion = 304;

  explicit TPlxRemoteDataPacket(TPlxRemoteServer* server);
  ~TPlxRemoteDataPacket() override;

  // Drops request and answer, then the base Clear.
  void Clear() override;
  // Below version 304 a temporary remote data set opens the statement (the
  // flags as its mode) and is fetched.
  int StartExecute(const TSQLFetchCommandBaseParams& params, int32_t flags) override;
  // Only for a TPlxRemoteDataSet, which stays referenced until completion.
  int StartFetch(TPlxDataSet& data_set, const TSQLFetchCommandBaseParams& params) override;
  void Abort(bool soft, int32_t wait_ms) override;
  void Complete() override;
  // The should-terminate event of the pending request's connection while it
  // is established.
  int CancelHandle() override;

 protected:
  // The request ended without an answer (its connection closed).
  bool TransferLost() override;

 private:
  int Send(const Zantor::ReferencePointer<Zantor::Client::ClientConnection>& connection, uint32_t command,
           const TSQLFetchCommandBaseParams& params);
  void DropRequest();

  Zantor::ReferencePointer<TPlxRemoteServer> server_;
  Zantor::ReferencePointer<Zantor::Client::ClientConnection> connection_;
  Zantor::Client::PendingAnswer answer_;
  Zantor::Client::PendingAnswer follow_up_;
  Zantor::ReferencePointer<TPlxDataSet> data_set_;
};
