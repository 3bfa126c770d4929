#include "setup/connections/mrv_failover.h"

#include "messages/queries/state_answers.h"
#include "messages/queries/state_queries.h"
#include "messages/tavi_message.h"
#include "procapi/exports/tavi_api.h"
#include "setup/shell/setup_connection.h"

using namespace TaviAPI_Namespace;

namespace {

constexpr int32_t kQueryBufferSize = 2048;
constexpr int32_t kQueryTimeoutMs = 1000;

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

std::vector<TMrvFailoverRow> QueryMrvFailoverPairs() {
  CQX_Connection* connection = CurrentConnection();
  if (connection == nullptr || !connection->Connected || connection->Handle == 0) return {};
  const int32_t handle = connection->Handle;
  return QueryMrvFailoverPairs([handle](const uint8_t* query, int32_t size, std::vector<uint8_t>& answer) {
    void* bytes = nullptr;
    int32_t count = 0;
    if (!TaviAPI_SetupClient_SendQuery(handle, query, size, &bytes, &count, kQueryTimeoutMs)) return false;
    if (bytes == nullptr) return false;
    const auto* begin = static_cast<const uint8_t*>(bytes);
    answer.assign(begin, begin + (count > 0 ? count : 0));
    TaviAPI_FreeArray(bytes);
    return !answer.empty();
  });
}
