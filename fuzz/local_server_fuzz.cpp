// The local server over a whole file: the open through the readers on the
// connect thread, then every table's rows through a data set and a packet,
// whose blobs the transfer list reads from the file into the result; the
// server information and the attached block.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "framework/base/text_convert.h"
#include "platform/dbi/data/data_packet.h"
#include "platform/dbi/data/data_set.h"
#include "platform/dbi/data/fetch_command.h"
#include "platform/dbi/data/packet_reader.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/server/local_server.h"
#include "platform/dbi/sql/vocabulary.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

// Reads every byte of every blob of the fetched rows.
uint32_t TouchBlobs(const TPlxDataPacket& packet) {
  uint32_t sum = 0;
  for (size_t r = 0; r < packet.RecordCount(); ++r) {
    const TPlxRecord record = packet.RecordAt(static_cast<int32_t>(r));
    for (size_t f = 0; f < record.Values.size(); ++f) {
      if (packet.Field(f).Type != Zantor::Sql::kTypeBlob) continue;
      const TPlxValueData data = BlobData(record.Values[f]);
      for (size_t i = 0; i < data.Size; ++i) sum += data.Data[i];
    }
  }
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int fd = memfd_create("local-file", MFD_CLOEXEC);
  if (fd < 0) return 0;
  if (size > 1 && write(fd, data + 1, size - 1) != ssize_t(size - 1)) {
    close(fd);
    return 0;
  }
  Zantor::ReferencePointer<TPlxLocalServer> server(new TPlxLocalServer(u"fuzz"));
  // Byte 0: bit 0 a caller's key (the byte itself as material).
  server->SetFileParams(Zantor::Utf8ToWide("/proc/self/fd/" + std::to_string(fd)), (data[0] & 1) ? data : nullptr, 1);
  server->ConnectAsync();
  const int32_t result = server->GetConnectResult(-1, nullptr);
  Check(result == 0 || result == 100 || result == 101 || result == 103 || result == 200 || result == 201 ||
        result == 202);
  if (server->Connected(nullptr)) {
    static const char* const kTables[] = {"Samples", "Events", "EventData", "VCAData", "EventTypes", "MediaChannels"};
    for (const char* table : kTables) {
      const Zantor::ReferencePointer<TPlxDataSet> data_set = server->CreateDataSet();
      data_set->OpenStatement(std::string("select * from ") + table, 0);
      const Zantor::ReferencePointer<TPlxDataPacket> packet = server->CreateDataPacket();
      TPlxFetchParams params{};
      params.Size = sizeof params;
      params.MaxRecords = 64;
      packet->Fetch(*data_set, kStatementUtf8, nullptr, 2, &params, {});
      TPlxDataPacketState state{};
      try {
        if (packet->WaitForTransfer(state, -1)) TouchBlobs(*packet);
      } catch (const Zantor::ZantorException&) {
        // A slot area the file does not hold.
      }
      data_set->DoClose();
    }
    uint8_t info[512];
    reinterpret_cast<TPlxServerInfo*>(info)->Size = sizeof info;
    server->GetServerInfo(reinterpret_cast<TPlxServerInfo*>(info));
    uint8_t information[32];
    int32_t valid = 0;
    const Zantor::Buffer::PtrType block = server->ReadMetaData(0, information, &valid);
    if (block) Check(block->DataSize() <= size - 1);
  }
  server->Disconnect(-1);
  close(fd);
  return 0;
}
