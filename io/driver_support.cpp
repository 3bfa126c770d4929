#include "io/driver_support.h"

#include <vector>

#include "io/decode_escapes.h"
#include "messages/actions/actions.h"

using namespace TaviAPI_Namespace;

int32_t MessageTypeId(CTaviMessage* message) {
  if (message == nullptr) return -1;
  if (message->GetKind() == TAVI_KIND_ACTION) return static_cast<CAction*>(message)->GetTypeId();
  if (message->GetKind() == TAVI_KIND_ACTIVITY) return static_cast<CActivity*>(message)->GetTypeId();
  return -1;
}

const std::string* RawDataOf(CTaviMessage* message) {
  if (auto* action = dynamic_cast<CActSendRawData*>(message)) return &action->RawData();
  if (auto* activity = dynamic_cast<CAtySendRawData*>(message)) return &activity->RawData();
  return nullptr;
}

std::string DecodedBytes(const std::string& text) {
  std::vector<char> out(text.size() + 1);
  const int count = DecodeEscapes(out.data(), out.size(), text.c_str());
  return std::string(out.data(), static_cast<size_t>(count < 0 ? 0 : count));
}
