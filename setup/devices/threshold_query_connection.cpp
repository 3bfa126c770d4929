/*
 * Asks a running server for a threshold measurement and turns its answer into the measured value.
 * The overload without a handle checks the current setup connection and passes its handle to the
 * other, which writes the query, sends it and has ReadThresholdInfo read the answer.
 */
#include "setup/devices/threshold_query.h"

#include <array>

#include "messages/queries/state_queries.h"
#include "messages/tavi_message.h"
#include "procapi/exports/tavi_api.h"
#include "setup/toolkit/setup_connection.h"

using TaviAPI_Namespace::CSQGetThresholdValue;
using TaviAPI_Namespace::CTaviMessage;

namespace {
constexpr int32_t kQueryBufferSize = 2048;
}  // namespace

int32_t QueryThresholdInfo(int32_t handle, int64_t interfaceId, int32_t localId, int32_t timeoutMs,
                           TThresholdInfo& info) {
  auto* query = new CSQGetThresholdValue(interfaceId, localId);
  std::array<uint8_t, kQueryBufferSize> buffer{};
  int32_t error = 0;
  int32_t length = 0;
  // Starts as the failure value, so a failed write, a failed send or a null answer returns -2 and
  // leaves info as the caller passed it.
  int32_t value = kConnectionProblem;
  if (CTaviMessage::WriteBinary(query, buffer.data(), kQueryBufferSize, error, length)) {
    void* answer = nullptr;
    int32_t size = 0;
    if (TaviAPI_SetupClient_SendQuery(handle, buffer.data(), length, &answer, &size, timeoutMs) && answer != nullptr) {
      value = ReadThresholdInfo(static_cast<const uint8_t*>(answer), size, info);
      // Freed only after ReadThresholdInfo is done with the bytes.
      TaviAPI_FreeArray(answer);
    }
  }
  query->Release();
  return value;
}

int32_t QueryThresholdInfo(int64_t interfaceId, int32_t localId, int32_t timeoutMs, TThresholdInfo& info) {
  const CQX_Connection* connection = CurrentConnection();
  if (connection == nullptr || !connection->Connected || connection->Handle == 0) return kConnectionProblem;
  return QueryThresholdInfo(connection->Handle, interfaceId, localId, timeoutMs, info);
}
