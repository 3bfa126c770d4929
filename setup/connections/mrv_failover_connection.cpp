#include "procapi/exports/tavi_api.h"
#include "setup/connections/mrv_failover.h"
#include "setup/toolkit/setup_connection.h"

namespace {

constexpr int32_t kQueryTimeoutMs = 1000;

}  // namespace

TMrvQuerySender MrvSetupConnectionSender() {
  CQX_Connection* connection = CurrentConnection();
  if (connection == nullptr || !connection->Connected || connection->Handle == 0) return {};
  const int32_t handle = connection->Handle;
  return [handle](const uint8_t* query, int32_t size, std::vector<uint8_t>& answer) {
    void* bytes = nullptr;
    int32_t count = 0;
    if (!TaviAPI_SetupClient_SendQuery(handle, query, size, &bytes, &count, kQueryTimeoutMs)) return false;
    if (bytes == nullptr) return false;
    const auto* begin = static_cast<const uint8_t*>(bytes);
    answer.assign(begin, begin + (count > 0 ? count : 0));
    TaviAPI_FreeArray(bytes);
    return !answer.empty();
  };
}

std::vector<TMrvFailoverRow> QueryMrvFailoverPairs() {
  const TMrvQuerySender send = MrvSetupConnectionSender();
  if (!send) return {};
  return QueryMrvFailoverPairs(send);
}
