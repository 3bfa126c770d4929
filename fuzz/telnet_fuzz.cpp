// The text-port client library's line reader: what the server's text action
// port sends, in reads whose size the input's first byte gives, as the port
// thread delivers them. Every message line (":" and a message text) reaches
// the client's callback as a binary transfer buffer, which must read back as
// a message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "messages/tavi_message.h"
#include "procapi/telnet/telnet_client.h"

namespace {

// The record handed with code 12.
struct MessageRecord {
  const void* buffer;
  int32_t size;
};

void Client(void*, int32_t code, intptr_t value) {
  if (code != 12) return;
  const auto* record = reinterpret_cast<const MessageRecord*>(value);
  int32_t error = 0;
  int32_t used = 0;
  TaviAPI_Namespace::CTaviMessage* message = TaviAPI_Namespace::CTaviMessage::CreateFromBinary(
      static_cast<const uint8_t*>(record->buffer), record->size, error, used);
  if (message == nullptr) abort();
  message->Release();
}

class Fed : public TaviTelnet::TelnetThread {
 public:
  Fed() : TelnetThread("127.0.0.1", 1) {}

  void Feed(const uint8_t* data, size_t size, int32_t chunk) {
    while (size > 0) {
      int32_t count = NextReadSize();
      if (count > chunk) count = chunk;
      if (static_cast<size_t>(count) > size) count = static_cast<int32_t>(size);
      std::memcpy(ReceiveBuffer() + Buffered(), data, static_cast<size_t>(count));
      Deliver(count);
      data += count;
      size -= static_cast<size_t>(count);
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  auto* reader = new Fed;
  reader->SetCallback(Client, nullptr);
  reader->Feed(data + 1, size - 1, 1 + data[0] % 128);
  // Made with a reference for its thread and one for the maker.
  reader->Release();
  reader->Release();
  return 0;
}
