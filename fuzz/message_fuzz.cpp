// A message in its binary and in its text form (actions of every type, state
// and database queries and answers, filters): the first byte chooses the form;
// a message read is written out in both forms again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "messages/tavi_message.h"

using TaviAPI_Namespace::CTaviMessage;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool text = (data[0] & 1) != 0;
  ++data;
  --size;
  int32_t error = 0;
  int32_t used = 0;
  CTaviMessage* message =
      text ? CTaviMessage::CreateFromText(reinterpret_cast<const char*>(data), static_cast<int32_t>(size), error, used)
           : CTaviMessage::CreateFromBinary(data, static_cast<int32_t>(size), error, used);
  if (message == nullptr) return 0;
  std::vector<uint8_t> binary(1 << 16);
  CTaviMessage::WriteBinary(message, binary.data(), static_cast<int32_t>(binary.size()), error, used);
  std::vector<char> written(1 << 16);
  CTaviMessage::WriteText(message, written.data(), static_cast<int32_t>(written.size()), error, used);
  message->Release();
  return 0;
}
