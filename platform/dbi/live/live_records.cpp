/*
 * Holds the code behind the protocol records: reading a field out of the opaque task bytes,
 * sorting commands by how they are delivered, and building the live stream's exceptions. Nothing
 * here keeps state.
 */
#include "platform/dbi/live/live_records.h"

#include <cstring>

namespace MRVLiveStream {

uint32_t TLiveStreamTask::ValueAt48() const {
  uint32_t value;
  // The server bytes start after the 4-byte size, so record offset 48 is index 44 here. Copying
  // avoids an unaligned read through a cast pointer.
  std::memcpy(&value, server + 44, sizeof value);
  return value;
}

CommandDelivery DeliveryOf(uint32_t command) {
  switch (command) {
    case kCommandStopStreaming:
    case kCommandSynchDSP:
    case kCommandDSPConfigMode1:
    case kCommandDSPConfigMode0:
    case kCommandSetTask:
    case kCommandGetTask:
      return CommandDelivery::kAwaited;
    case kCommandStartStreaming:
    case kCommandAcknowledge:
    case kCommandSetPriority:
    case kCommandResetPriority:
    case kCommandModifyStreamParameter:
    case kCommandPeekPicture:
      return CommandDelivery::kPosted;
    // Covers the data packet, 1006, as well as unknown numbers, so this result doesn't prove that
    // a command exists.
    default:
      return CommandDelivery::kReceived;
  }
}

MrvLiveStreamException::MrvLiveStreamException(const std::string& message, int32_t code)
    : ZantorException(message, code, kClassValue) {}

MrvLiveStreamException MrvLiveStreamException::Of(LiveStreamError code) {
  switch (code) {
    case kErrorUnsupportedConnection: return MrvLiveStreamException("Unsupported connection type", code);
    case kErrorStreamAlreadyOpen: return MrvLiveStreamException("Stream already open", code);
    case kErrorInvalidDataHeader: return MrvLiveStreamException("Server is streaming invalid Data Header", code);
    case kErrorInvalidInstance: return MrvLiveStreamException("Invalid client instance", code);
    case kErrorInvalidConfigMode: return MrvLiveStreamException("Invalid config mode", code);
    case kErrorInvalidOpenAnswer:
      return MrvLiveStreamException("Invalid command answer for open livestream", code);
  }
  // Reached only by a value outside the enumerators, for example one cast from an integer; the
  // code is kept and the text is empty.
  return MrvLiveStreamException("", code);
}

MrvLiveStreamException MrvLiveStreamException::InvalidSubChannel() {
  // Shares code 10 with "Invalid client instance", so only the message tells the two apart.
  return MrvLiveStreamException("Invalid sub channel", kErrorInvalidInstance);
}

}  // namespace MRVLiveStream
