#include "platform/dbi/server/remote_answers.h"

#include <algorithm>
#include <cstring>

#include "platform/dbi/data/dbi_errors.h"

using Zantor::Buffer;

namespace {

constexpr uint32_t kSizeField = sizeof(uint32_t);
constexpr uint32_t kMediaChannelItemSize = PLXDBI_MEDIA_CHANNEL_STATISTICS_SIZE;

// The next `count` bytes of the answer, consumed.
const uint8_t* Take(Buffer& answer, uint32_t count) { return answer.Data() + answer.ReadInPlace(count); }

// A size field read from the answer: at least its own four bytes.
uint32_t ReadRecordSize(Buffer& answer) {
  const uint32_t size = answer.ReadRawUInt32();
  if (size < kSizeField) Zantor::ThrowBufferUnderrun();
  return size;
}

// A wide text cut to `units` - 1 units and terminated.
void ReadTextField(Buffer& answer, char16_t* field, size_t units) {
  Zantor::WideStringInPlace text;
  answer.ReadWideStringChecked(text);
  const size_t length = std::min<size_t>(text.length, units - 1);
  if (length != 0) std::memcpy(field, text.units, length * sizeof(char16_t));
  field[length] = u'\0';
}

// Item counts are the server's: the loop ends at the count or at the first
// short item.
template <class ReadItem>
void ForEachItem(Buffer& answer, ReadItem read_item) {
  const uint32_t count = answer.ReadRawUInt32();
  for (uint32_t i = 0; i < count; ++i) read_item();
}

}  // namespace

void CheckPingEcho(Buffer& answer, uint32_t count, int32_t size) {
  bool same = answer.Remaining() / sizeof(int32_t) == count && answer.Remaining() % sizeof(int32_t) == 0;
  for (uint32_t value = count; same && value > 0; --value) {
    same = answer.ReadRawUInt32() == value;
  }
  if (!same) throw EDBI("Data error in ping command.", size, kDBIClassPingData);
}

void ReadSizedRecord(Buffer& answer, void* record) {
  uint32_t own;
  std::memcpy(&own, record, sizeof own);
  const uint32_t theirs = ReadRecordSize(answer);
  const uint32_t size = std::min(own, theirs);
  const uint8_t* bytes = Take(answer, size - kSizeField);
  auto* out = static_cast<uint8_t*>(record);
  std::memset(out + kSizeField, 0, own - kSizeField);
  std::memcpy(out, &size, sizeof size);
  std::memcpy(out + kSizeField, bytes, size - kSizeField);
}

void ReadDirectoryResults(Buffer& answer, TPlxDirectoryAccess& record) {
  int32_t results[4];
  for (int32_t& result : results) result = answer.ReadRawInt32();
  std::memcpy(record.Results, results, sizeof results);
}

void ReadFileOperationAnswer(Buffer& answer, TPlxFileOperationResult* result, const TPlxStatisticsCallback& callback) {
  const uint8_t* bytes = Take(answer, sizeof(TPlxFileOperationResult));
  if (result != nullptr) std::memcpy(result->Data, bytes, sizeof result->Data);
  ForEachItem(answer, [&] {
    TPlxDbeFileInfo item{};
    item.Size = sizeof item;
    item.Value4 = answer.ReadRawInt32();
    for (int64_t& value : item.Values8) value = answer.ReadRawInt64();
    answer.Read(item.Identifier, sizeof item.Identifier);
    answer.Read(item.Bytes48, sizeof item.Bytes48);
    item.Value52 = answer.ReadRawInt32();
    for (int32_t& value : item.Values60) value = answer.ReadRawInt32();
    ReadTextField(answer, item.Text72, std::size(item.Text72));
    ReadTextField(answer, item.Text600, std::size(item.Text600));
    ReadTextField(answer, item.Text1128, std::size(item.Text1128));
    ReadTextField(answer, item.Text1656, std::size(item.Text1656));
    callback.Deliver(&item);
  });
}

TPlxRingBufferStatisticsEx WidenRingBufferItem(const TPlxRingBufferStatistics& item) {
  TPlxRingBufferStatisticsEx wide{};
  wide.A0 = item.A[0];
  wide.A1 = item.A[1];
  wide.A3 = item.A[3];
  wide.B = item.B;
  wide.C = item.C;
  wide.D = item.D;
  wide.E = item.E;
  return wide;
}

int64_t RingBufferListMask(int32_t count, const int32_t* list) {
  if (list == nullptr || count <= 0) return -1;
  uint64_t mask = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (list[i] >= 0 && list[i] < 64) mask |= uint64_t{1} << list[i];
  }
  return static_cast<int64_t>(mask);
}

void ReadRingBufferAnswer(Buffer& answer, int32_t* out1, int32_t* out2, int32_t* out3, int64_t* out4,
                          const TPlxStatisticsCallback& callback, RingBufferItems items) {
  const int32_t first = answer.ReadRawInt32();
  const int32_t second = answer.ReadRawInt32();
  const int32_t third = answer.ReadRawInt32();
  const int64_t fourth = answer.ReadRawInt64();
  if (out1 != nullptr) *out1 = first;
  if (out2 != nullptr) *out2 = second;
  if (out3 != nullptr) *out3 = third;
  if (out4 != nullptr) *out4 = fourth;
  ForEachItem(answer, [&] {
    if (items == RingBufferItems::kExtended) {
      TPlxRingBufferStatisticsEx item;
      answer.Read(&item, sizeof item);
      callback.Deliver(&item);
      return;
    }
    TPlxRingBufferStatistics item;
    answer.Read(&item, sizeof item);
    if (items == RingBufferItems::kBasic) {
      callback.Deliver(&item);
    } else {
      const TPlxRingBufferStatisticsEx wide = WidenRingBufferItem(item);
      callback.Deliver(&wide);
    }
  });
}

void ReadMediaChannelAnswer(Buffer& answer, int64_t* out, const TPlxStatisticsCallback& callback) {
  const int64_t value = answer.ReadRawInt64();
  if (out != nullptr) *out = value;
  ForEachItem(answer, [&] {
    uint8_t item[kMediaChannelItemSize];
    answer.Read(item, sizeof item);
    callback.Deliver(item);
  });
}

void ReadRecordQueryAnswer(Buffer& answer, const TPlxStatisticsCallback& callback) {
  ForEachItem(answer, [&] {
    const uint32_t size = ReadRecordSize(answer);
    const uint32_t kept = std::min(size, kRecordQueryItemLimit);
    uint8_t record[kRecordQueryItemLimit];
    std::memcpy(record, &kept, sizeof kept);
    answer.Read(record + kSizeField, kept - kSizeField);
    answer.Skip(size - kept);
    callback.Deliver(record);
  });
}

void ReadVcaResults(Buffer& answer, std::span<TPlxVCAData* const> items) {
  const uint32_t count = answer.ReadRawUInt32();
  const size_t taken = std::min<size_t>(count, items.size());
  for (size_t i = 0; i < taken; ++i) {
    const int64_t result = answer.ReadRawInt64();
    if (items[i]->Size >= kVcaResultItemSize) items[i]->Result = result;
  }
}
