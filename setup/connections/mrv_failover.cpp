#include "setup/connections/mrv_failover.h"

#include "messages/queries/state_answers.h"
#include "messages/queries/state_queries.h"
#include "messages/tavi_message.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr int32_t kQueryBufferSize = 2048;

}  // namespace

bool ReadMrvFailoverAnswer(const uint8_t* bytes, int32_t size, TMrvFailoverRow& row) {
  if (bytes == nullptr || size <= 0) return false;
  int32_t error = 0;
  int32_t used = 0;
  CTaviMessage* message = CTaviMessage::CreateFromBinary(bytes, size, error, used);
  if (message == nullptr) return false;
  bool ok = false;
  if (message->GetKind() == TAVI_KIND_STATE_ANSWER &&
      static_cast<CStateAnswer*>(message)->GetTypeId() == CSAIPFailoverInfo::TypeId) {
    if (auto* answer = dynamic_cast<CSAIPFailoverInfo*>(message)) {
      row = {answer->PrimaryIP(), answer->PrimaryDVR(), answer->PrimaryChannel(), answer->SecondaryChannel(),
             answer->SecondaryDVR()};
      ok = true;
    }
  }
  message->Release();
  return ok;
}

std::vector<TMrvFailoverRow> QueryMrvFailoverPairs(const TMrvQuerySender& send) {
  std::vector<TMrvFailoverRow> rows;
  for (int32_t index = 0;; ++index) {
    CSQGetIPFailoverInfo* query = new CSQGetIPFailoverInfo(index);
    uint8_t buffer[kQueryBufferSize];
    int32_t error = 0;
    int32_t used = 0;
    const bool written = CTaviMessage::WriteBinary(query, buffer, kQueryBufferSize, error, used);
    query->Release();
    std::vector<uint8_t> answer;
    TMrvFailoverRow row;
    if (!written || !send(buffer, used, answer) || !ReadMrvFailoverAnswer(answer.data(), static_cast<int32_t>(answer.size()), row))
      break;
    rows.push_back(std::move(row));
  }
  return rows;
}
