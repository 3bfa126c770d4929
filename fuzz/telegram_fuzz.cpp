// Telegrams as they come from a connection: the bytes are reassembled into
// telegrams on a real socket, and each received payload is read by every
// tagged-field reader of the command telegrams and the login records.
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/command_telegrams.h"
#include "base/exception.h"
#include "base/handshake_records.h"
#include "base/qsmii_buf.h"
#include "base/socket.h"
#include "fuzz/fuzz_peer.h"
#include "messages/message_telegram_codec.h"

namespace {

// Exposes the protected field readers of a reply record.
template <class Record>
struct Reply : Record {
  // The base is a template parameter, so ReadFields is found only through this->; an unqualified
  // call would not look into Record.
  int32_t Fields(CQSMIIBuf& buffer) { return this->ReadFields(buffer); }
};

// Loads the payload into a buffer of its own, so a reader that stops midway cannot shift where the
// next one starts. The result is dropped: a refused payload is as good an outcome as a read one.
template <class Record>
void ReadReply(const std::vector<uint8_t>& payload) {
  CQSMIIBuf buffer;
  buffer.LoadPayload(payload.data(), static_cast<int32_t>(payload.size()));
  Reply<Record> record;
  record.Fields(buffer);
}

// Params has to be named by the caller, while Reader is deduced from the free function passed in.
template <class Params, class Reader>
void ReadParams(const std::vector<uint8_t>& payload, Reader reader) {
  CQSMIIBuf buffer;
  buffer.LoadPayload(payload.data(), static_cast<int32_t>(payload.size()));
  Params params;
  reader(buffer, params);
}

template <class Command>
void ReadCommand(const std::vector<uint8_t>& payload) {
  CQSMIIBuf buffer;
  buffer.LoadPayload(payload.data(), static_cast<int32_t>(payload.size()));
  Command command;
  command.Read(buffer);
}

// The payload goes to each reader whatever command it carries, so most see fields meant for
// another telegram and must cope with them.
void ReadEverything(const std::vector<uint8_t>& payload) {
  ReadCommand<CCMD_TaviSetupModified>(payload);
  ReadCommand<CCMD_TaviServerWantsShutdown>(payload);
  ReadCommand<CCMD_TaviActivateServerPing>(payload);
  ReadCommand<CCMD_TaviAction>(payload);
  ReadCommand<CCMD_TaviActivity>(payload);
  ReadCommand<CCMD_TaviStateQuery>(payload);
  ReadCommand<CCMD_TaviStateAnswer>(payload);
  ReadCommand<CCMD_TaviDataBaseQuery>(payload);
  ReadCommand<CCMD_TaviDataBaseAnswer>(payload);
  ReadCommand<CCMD_TaviNamedAction>(payload);
  ReadCommand<CCMD_TaviNamedActivity>(payload);
  ReadReply<CCMD_ConnectReq_Result>(payload);
  ReadReply<CCMD_Connect_Result>(payload);
  ReadReply<CCMD_Connect2_Result>(payload);
  ReadReply<CCMD_Inquiry_Result>(payload);
  ReadReply<CCMD_SyncTime_Result>(payload);
  ReadParams<CCMD_ConnectReq_Params>(payload, ReadConnectReqParams);
  ReadParams<CCMD_Connect_Params>(payload, ReadConnectParams);
  ReadParams<CCMD_MultiConnectReq_Params>(payload, ReadMultiConnectReqParams);
  ReadParams<CCMD_MultiConnect_Params>(payload, ReadMultiConnectParams);
  ReadParams<CCMD_BackChannelLogin_Params>(payload, ReadBackChannelLogin);
  CQSMIIBuf buffer;
  buffer.LoadPayload(payload.data(), static_cast<int32_t>(payload.size()));
  // ReadParams does not fit here: it would declare a plain int32_t without a value, whereas this
  // one starts at 0.
  int32_t rounds = 0;
  ReadSyncStart(buffer, rounds);
}

}  // namespace

// libFuzzer calls this once before the first input, so the codec is installed before anything is
// received.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  TaviAPI_Namespace::InstallMessageTelegramCodec();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int stream = fuzz_peer::StreamOf(data, size);
  if (stream < 0) return 0;
  CSocket connection(false, 0);
  TAcceptedSocket accepted;
  accepted.socket = stream;
  connection.Attach(accepted);
  CQSMIIBuf buffer;
  // One input can hold several telegrams, received in turn through the same buffer. Two whole ones
  // give two rounds of readers, and the third receive ends the loop by an error or a timeout. The
  // cap of 64 bounds the work per input.
  for (int telegrams = 0; telegrams < 64; ++telegrams) {
    bool timed_out = false;
    try {
      if (buffer.ReceiveTcp(connection, 1, timed_out) != 0 || timed_out) break;
    } catch (const EException&) {
      break;  // a coded trailer of an unknown code, as documented
    }
    std::vector<uint8_t> payload(static_cast<size_t>(buffer.GetLength()));
    // Copied out so that the readers work on their own buffers and not on the receiving one. An
    // empty payload skips the copy but still reaches the readers.
    if (!payload.empty()) buffer.PeekBytes(payload.data(), static_cast<int32_t>(payload.size()));
    ReadEverything(payload);
  }
  return 0;
}
