// The remote server's commands of group 1 and its factories.
#include "platform/dbi/server/remote_commands.h"

#include <algorithm>

#include "framework/base/debug_out_settings.h"
#include "platform/dbi/data/buffer_list.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/registry/client_setup/client_setup.h"
#include "platform/dbi/server/command_request.h"
#include "platform/dbi/server/connect_params.h"
#include "platform/dbi/server/item_callback.h"
#include "platform/dbi/server/remote_answers.h"
#include "platform/dbi/server/remote_data_packet.h"
#include "platform/dbi/server/remote_data_set.h"
#include "platform/dbi/server/remote_server.h"

using Zantor::Buffer;
using Zantor::ReferencePointer;
using Zantor::Client::CommandRequest;

namespace {

// A sized record's own size, 0 for none.
template <class Record>
uint32_t RecordSize(const Record* record) {
  return record == nullptr ? 0 : record->Size;
}

const TPlxStatisticsCallback kNoCallback;

const TPlxStatisticsCallback& CallbackOf(const TPlxStatisticsCallback* callback) {
  return callback != nullptr ? *callback : kNoCallback;
}

// A count and its list of values: no list counts 0; a negative count is refused.
int32_t ListCount(const char* command, int32_t count, const void* list) {
  if (list == nullptr) return 0;
  if (count < 0) RaiseInvalidParameter(command, "Count");
  return count;
}

}  // namespace

std::vector<VcaBatch> VcaBatches(size_t count) {
  std::vector<VcaBatch> batches;
  for (size_t first = 0; first < count; first += kVcaBatchLimit) {
    const size_t in_batch = std::min(count - first, kVcaBatchLimit);
    batches.push_back({first, in_batch, static_cast<uint32_t>(in_batch) * kVcaBytesPerItem});
  }
  return batches;
}

TDbeSetArchiveLevelDesc AdjustedArchiveLevel(const TDbeSetArchiveLevelDesc& item) {
  TDbeSetArchiveLevelDesc copy = item;
  if (copy.Flag != 0) {
    copy.Level = 255;
  } else if (copy.LevelValue == 0) {
    copy.LevelValue = copy.Level;
  } else if (copy.Level == 0) {
    copy.Level = static_cast<uint8_t>(copy.LevelValue & 0xFF);
  }
  return copy;
}

// ---- Factories ----

ReferencePointer<TPlxDataSet> TPlxRemoteServer::CreateDataSet() {
  RequireConnected();
  return ReferencePointer<TPlxDataSet>(new TPlxRemoteDataSet(this));
}

ReferencePointer<TPlxDataPacket> TPlxRemoteServer::CreateDataPacket() {
  RequireConnected();
  return ReferencePointer<TPlxDataPacket>(new TPlxRemoteDataPacket(this));
}

ReferencePointer<CPlxClientSetup> TPlxRemoteServer::CreateClientSetup(const char* name) {
  RequireConnected();
  ReferencePointer<CPlxClientSetup> setup(new CPlxClientSetup(this));
  setup->ReadSetupAt(name, true);
  return setup;
}

// ---- Records and probes ----

void TPlxRemoteServer::Ping(int32_t size) {
  const int32_t limited = std::min(size, kPingLimit);
  const uint32_t count = limited <= 0 ? 0 : (static_cast<uint32_t>(limited) + 3) / 4;
  CommandRequest request(GetConnection(), kServerCommandGroup, kPingCommand);
  for (uint32_t value = count; value > 0; --value) request.Request().AppendUInt32(value);
  const Buffer::PtrType answer = request.Send();
  CheckPingEcho(*answer, count, limited);
}

void TPlxRemoteServer::CheckDirectoryAccess(TPlxDirectoryAccess* record) {
  CheckDirectoryAccessSize(record);
  CommandRequest request(GetConnection(), kServerCommandGroup, kDirectoryAccessCommand);
  Buffer& out = request.Request();
  out.AppendInt32(record->Request);
  out.WriteWideString(TextOrEmpty(record->Text1));
  out.WriteWideString(TextOrEmpty(record->Text2));
  if (record->Data != nullptr) {
    out.AppendUInt32(record->DataLength);
    out.Append(record->Data, record->DataLength);
  } else {
    out.AppendInt32(0);
  }
  ReadDirectoryResults(*request.Send(), *record);
}

namespace {

// Commands 1 and 103: the record's size goes, the server's record comes back.
void ReadServerRecord(TPlxRemoteServer& server, uint32_t command, void* record, uint32_t size) {
  if (size <= sizeof(uint32_t)) return;
  CommandRequest request(server.GetConnection(), kServerCommandGroup, command);
  request.Request().AppendUInt32(size);
  ReadSizedRecord(*request.Send(), record);
}

}  // namespace

void TPlxRemoteServer::GetServerInfo(TPlxServerInfo* record) {
  ReadServerRecord(*this, kServerInfoCommand, record, RecordSize(record));
}

void TPlxRemoteServer::GetDateTimeInfo(TPlxDateTimeInfo* record) {
  ReadServerRecord(*this, kDateTimeInfoCommand, record, RecordSize(record));
}

// ---- Database engine and statistics ----

void TPlxRemoteServer::DbeFileOperation(TPlxFileOperationResult* result, TPlxStatisticsCallback* callback,
                                        int32_t operation, const Zantor::Guid* identifier, const std::u16string& text,
                                        int64_t value, int32_t p1, int32_t p2) {
  CommandRequest request(GetConnection(), kServerCommandGroup, kDbeFileOperationCommand);
  Buffer& out = request.Request();
  out.AppendInt32(operation);
  out.AppendUInt8(identifier != nullptr ? 1 : 0);
  if (identifier != nullptr) out.AppendGuid(*identifier);
  out.WriteWideString(text);
  out.AppendInt64(value);
  out.AppendInt32(p1);
  out.AppendInt32(p2);
  CallbackOf(callback).Deliver(nullptr);
  ReadFileOperationAnswer(*request.Send(), result, CallbackOf(callback));
}

namespace {

void WriteRingBufferRequest(Buffer& out, int32_t p1, int32_t p2) {
  out.AppendInt32(p1);
  out.AppendInt32(0);
  out.AppendInt32(p2);
}

}  // namespace

void TPlxRemoteServer::GetRingBufferStatistics(int32_t* out1, int32_t* out2, int32_t* out3, int64_t* out4,
                                               TPlxStatisticsCallback* callback, int32_t p1, int32_t p2,
                                               int64_t p3) {
  CommandRequest request(GetConnection(), kServerCommandGroup, kRingBufferStatisticsCommand);
  WriteRingBufferRequest(request.Request(), p1, p2);
  request.Request().AppendInt64(p3);
  CallbackOf(callback).Deliver(nullptr);
  ReadRingBufferAnswer(*request.Send(), out1, out2, out3, out4, CallbackOf(callback), RingBufferItems::kBasic);
}

void TPlxRemoteServer::GetRingBufferStatisticsEx(int32_t* out1, int32_t* out2, int32_t* out3, int64_t* out4,
                                                 TPlxStatisticsCallback* callback, int32_t p1, int32_t count,
                                                 const int32_t* list, int32_t p2) {
  const int32_t listed = ListCount("GetRingBufferStatisticsEx", count, list);
  const ReferencePointer<Zantor::Client::ClientConnection> connection = GetConnection();
  const bool extended = GetServerCommandVersion() >= kCommandVersion304;
  CommandRequest request(connection, kServerCommandGroup,
                         extended ? kRingBufferStatisticsExCommand : kRingBufferStatisticsCommand);
  Buffer& out = request.Request();
  WriteRingBufferRequest(out, p1, p2);
  if (extended) {
    out.AppendInt32(listed);
    for (int32_t i = 0; i < listed; ++i) out.AppendInt32(list[i]);
  } else {
    out.AppendInt64(RingBufferListMask(listed, list));
  }
  CallbackOf(callback).Deliver(nullptr);
  ReadRingBufferAnswer(*request.Send(), out1, out2, out3, out4, CallbackOf(callback),
                       extended ? RingBufferItems::kExtended : RingBufferItems::kWidened);
}

void TPlxRemoteServer::GetMediaChannelStatistics(TPlxStatisticsCallback* callback, int64_t* out, int32_t count,
                                                 const int64_t* list) {
  const int32_t listed = ListCount("GetMediaChannelStatistics", count, list);
  CommandRequest request(GetConnection(), kServerCommandGroup, kMediaChannelStatisticsCommand);
  request.Request().AppendInt32(listed);
  for (int32_t i = 0; i < listed; ++i) request.Request().AppendInt64(list[i]);
  CallbackOf(callback).Deliver(nullptr);
  ReadMediaChannelAnswer(*request.Send(), out, CallbackOf(callback));
}

void TPlxRemoteServer::DbeSetArchiveLevel(int32_t count, const TDbeSetArchiveLevelDesc* items) {
  if (count < 0 || (count > 0 && items == nullptr)) RaiseInvalidParameter("DbeSetArchiveLevel", "ALDescItems");
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].Size != sizeof(TDbeSetArchiveLevelDesc)) RaiseInvalidParameter("DbeSetArchiveLevel", "ALDescItems");
  }
  CommandRequest request(GetConnection(), kServerCommandGroup, kArchiveLevelCommand);
  Buffer& out = request.Request();
  out.AppendInt32(count);
  for (int32_t i = 0; i < count; ++i) {
    const TDbeSetArchiveLevelDesc copy = AdjustedArchiveLevel(items[i]);
    out.Append(&copy, sizeof copy);
  }
  request.Send(out.DataSize() >= kSecondFormSize);
}

void TPlxRemoteServer::QueryRecords(TPlxStatisticsCallback* callback, int32_t value, const Zantor::Guid* identifier) {
  CommandRequest request(GetConnection(), kServerCommandGroup, kRecordQueryCommand);
  request.Request().AppendInt32(value);
  request.Request().AppendGuid(identifier != nullptr ? *identifier : Zantor::Guid{});
  CallbackOf(callback).Deliver(nullptr);
  ReadRecordQueryAnswer(*request.Send(), CallbackOf(callback));
}

// ---- Local machine and files ----

const void* TPlxRemoteServer::GetLocalMachineInfo(int32_t kind, int32_t* size) {
  CommandRequest request(GetConnection(), kServerCommandGroup, kLocalMachineInfoCommand);
  request.Request().AppendInt32(kind);
  uint32_t length = 0;
  const void* bytes = TDBIBufferList::HandOutUnread(request.Send(), length);
  if (size != nullptr) *size = static_cast<int32_t>(length);
  return bytes;
}

void TPlxRemoteServer::SendLocalMachineData(int32_t kind, int32_t size, const void* data, int32_t* out) {
  if (size < 0 || (size > 0 && data == nullptr)) RaiseInvalidParameter("SendLocalMachineData", "Size");
  if (size > kLocalMachineDataLimit) {
    Zantor::OutputDebugText(std::string_view("ClipSizeT failed - Size > MaxSize"));
    size = kLocalMachineDataLimit;
  }
  CommandRequest request(GetConnection(), kServerCommandGroup, kLocalMachineDataCommand);
  request.Request().AppendInt32(kind);
  request.Request().Append(data, static_cast<size_t>(size));
  const int32_t answer = request.Send()->ReadRawInt32();
  if (out != nullptr) *out = answer;
}

void TPlxRemoteServer::FileGroupOperation(const Zantor::Guid& identifier, int32_t value) {
  CommandRequest request(GetConnection(), kServerCommandGroup, kFileGroupOperationCommand);
  request.Request().AppendGuid(identifier);
  request.Request().AppendInt32(value);
  request.Send();
}
