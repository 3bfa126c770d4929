// Answers of the platform server's commands of group 1 as the remote server
// reads them. Byte 0 picks the reader (modulo 9), byte 1 its parameter (the
// ping's value count, the caller's record size, the number of VCA items);
// the rest is the answer after its status byte. Only the buffer errors and
// the ping's data error escape; every item handed out is whole: sizes within
// their limits, texts terminated inside their fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "framework/base/buffer_pool.h"
#include "framework/base/exception.h"
#include "platform/dbi/server/remote_answers.h"

namespace {

size_t item_size = 0;
size_t items = 0;

bool Terminated(const char16_t* field, size_t units) {
  for (size_t i = 0; i < units; ++i) {
    if (field[i] == u'\0') return true;
  }
  return false;
}

void Check(void*, const void* item, int32_t) {
  if (item == nullptr) abort();
  ++items;
  if (item_size == sizeof(TPlxDbeFileInfo)) {
    TPlxDbeFileInfo info;
    std::memcpy(&info, item, sizeof info);
    if (info.Size != sizeof info || !Terminated(info.Text72, 264) || !Terminated(info.Text600, 264) ||
        !Terminated(info.Text1128, 264) || !Terminated(info.Text1656, 1024)) {
      abort();
    }
  } else if (item_size == 0) {
    uint32_t size;
    std::memcpy(&size, item, sizeof size);
    if (size < 4 || size > kRecordQueryItemLimit) abort();
  } else {
    // Touch the whole item for the sanitizers.
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < item_size; ++i) sum = sum + static_cast<const uint8_t*>(item)[i];
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t reader = data[0] % 9;
  const uint8_t parameter = data[1];
  Zantor::Buffer::PtrType answer = Zantor::BufferPool::Instance()->Allocate(static_cast<uint32_t>(size - 2));
  answer->Append(data + 2, size - 2);
  int dummy = 0;
  const TPlxStatisticsCallback callback{Check, &dummy};
  items = 0;
  std::vector<uint8_t> record(parameter < 5 ? 5 : parameter, 0xAB);
  std::vector<TPlxVCAData> vca(parameter % 20);
  try {
    switch (reader) {
      case 0:
        CheckPingEcho(*answer, parameter, parameter * 4);
        break;
      case 1: {
        const uint32_t own = static_cast<uint32_t>(record.size());
        std::memcpy(record.data(), &own, sizeof own);
        ReadSizedRecord(*answer, record.data());
        uint32_t got;
        std::memcpy(&got, record.data(), sizeof got);
        if (got < 4 || got > own) abort();
        break;
      }
      case 2: {
        TPlxDirectoryAccess directory{};
        ReadDirectoryResults(*answer, directory);
        break;
      }
      case 3: {
        item_size = sizeof(TPlxDbeFileInfo);
        TPlxFileOperationResult result;
        ReadFileOperationAnswer(*answer, &result, callback);
        break;
      }
      case 4:
      case 5:
      case 6: {
        const RingBufferItems kinds[] = {RingBufferItems::kBasic, RingBufferItems::kExtended,
                                         RingBufferItems::kWidened};
        const RingBufferItems kind = kinds[reader - 4];
        item_size = kind == RingBufferItems::kBasic ? sizeof(TPlxRingBufferStatistics)
                                                    : sizeof(TPlxRingBufferStatisticsEx);
        int32_t a, b, c;
        int64_t d;
        ReadRingBufferAnswer(*answer, &a, &b, &c, &d, callback, kind);
        break;
      }
      case 7: {
        item_size = PLXDBI_MEDIA_CHANNEL_STATISTICS_SIZE;
        int64_t out;
        ReadMediaChannelAnswer(*answer, &out, callback);
        break;
      }
      default: {
        if (parameter & 0x80) {
          item_size = 0;
          ReadRecordQueryAnswer(*answer, callback);
          break;
        }
        std::vector<TPlxVCAData*> pointers;
        for (TPlxVCAData& item : vca) {
          item.Size = pointers.size() % 3 == 1 ? 100 : sizeof item;
          pointers.push_back(&item);
        }
        ReadVcaResults(*answer, pointers);
        break;
      }
    }
  } catch (const Zantor::ZantorException& e) {
    const std::string kind = e.ClassText();
    if (kind != "Zantor::BufferException" && !(kind == "EDBI" && e.ClassValue() == 1005)) abort();
  }
  if (answer->ReadOffset() > answer->DataSize()) abort();
  return 0;
}
