// The VCA data store of the remote server: items checked, then sent in
// batches, with or without results.
#include <span>
#include <string>
#include <vector>

#include "framework/base/text_convert.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/server/command_request.h"
#include "platform/dbi/server/remote_answers.h"
#include "platform/dbi/server/remote_commands.h"
#include "platform/dbi/server/remote_server.h"

using Zantor::Client::CommandRequest;

namespace {

constexpr const char* kStoreVcaData = "StoreVCAData";
constexpr uint8_t kTextAnsi = 0;
constexpr uint8_t kTextUtf16 = 1;
constexpr int kZeroValues = 4;

std::string ItemText(const TPlxVCAData& item, uint8_t text_encoding) {
  if (text_encoding == kTextAnsi) return static_cast<const char*>(item.Text);
  if (text_encoding == kTextUtf16) return Zantor::WideToUtf8(static_cast<const char16_t*>(item.Text));
  return {};
}

// The items one after the other, each checked before anything is sent.
std::vector<TPlxVCAData*> CheckedItems(TPlxVCAData* items, int32_t count) {
  std::vector<TPlxVCAData*> checked;
  auto* at = reinterpret_cast<uint8_t*>(items);
  for (int32_t i = 0; i < count; ++i) {
    auto* item = reinterpret_cast<TPlxVCAData*>(at);
    if (item->Size < sizeof(TPlxVCAData)) RaiseInvalidParameter(kStoreVcaData, "ItemSize");
    if (item->DataTime == 0) RaiseInvalidParameter(kStoreVcaData, "DataTime");
    if (item->ChannelID <= 0) RaiseInvalidParameter(kStoreVcaData, "ChannelID");
    checked.push_back(item);
    at += item->Size;
  }
  return checked;
}

}  // namespace

void WriteVcaItem(Zantor::Buffer& request, const TPlxVCAData& item, uint8_t text_encoding) {
  for (const int32_t value : item.Values4) request.AppendInt32(value);
  request.AppendInt64(item.DataTime);
  request.AppendInt64(item.ChannelID);
  for (const int64_t value : item.Values32) request.AppendInt64(value);
  request.Append(item.Data48, sizeof item.Data48);
  for (const int64_t value : item.Values80) request.AppendInt64(value);
  for (int i = 0; i < kZeroValues; ++i) request.AppendInt64(0);
  request.AppendUInt8(item.Text != nullptr ? 1 : 0);
  if (item.Text != nullptr) request.WriteString(ItemText(item, text_encoding));
}

void TPlxRemoteServer::StoreVCAData(TPlxVCAData* items, int32_t count, uint8_t want_results, uint8_t text_encoding) {
  const Zantor::ReferencePointer<Zantor::Client::ClientConnection> connection = GetConnection();
  GetRemoteServer(kCommandVersion304);
  if (count <= 0) return;
  if (items == nullptr) RaiseInvalidParameter(kStoreVcaData, "Items");
  const std::vector<TPlxVCAData*> checked = CheckedItems(items, count);
  for (const VcaBatch& batch : VcaBatches(checked.size())) {
    CommandRequest request(connection, kServerCommandGroup, kStoreVcaDataCommand, batch.capacity);
    Zantor::Buffer& out = request.Request();
    out.AppendUInt8(want_results);
    out.AppendUInt8(0);
    out.AppendInt32(static_cast<int32_t>(batch.count));
    const std::span<TPlxVCAData* const> in_batch(checked.data() + batch.first, batch.count);
    for (const TPlxVCAData* item : in_batch) WriteVcaItem(out, *item, text_encoding);
    if (want_results != 0) {
      ReadVcaResults(*request.Send(), in_batch);
    } else {
      request.SendOneWay();
    }
  }
}
