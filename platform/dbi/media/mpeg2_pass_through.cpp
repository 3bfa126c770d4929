// Pass-through of recorder MPEG-2 frames with gap filling, packed media
// records, and the end of a stream.
#include <cmath>
#include <cstring>

#include "framework/base/exception.h"
#include "platform/dbi/media/mpeg2_bit_stream.h"

namespace {

constexpr int kMaxGapRepeats = 1000;

// The fixed coded slice data of the closing picture's rows.
constexpr uint8_t kClosingSliceHead[] = {0x2B, 0xF6, 0x8D, 0x1A, 0x34, 0x66, 0xCD, 0xB8, 0xD1,
                                         0xA3, 0x46, 0x18, 0x6E, 0x34, 0x68, 0xD1, 0x86};
constexpr uint8_t kClosingSliceRepeat[] = {0x1B, 0x8D, 0x1A, 0x34, 0x61, 0x86, 0xE3, 0x46, 0x8D, 0x18, 0x61,
                                           0xB8, 0xD1, 0xA3, 0x46, 0x18, 0x6E, 0x34, 0x68, 0xD1, 0x86};
constexpr uint8_t kClosingSliceTail[] = {0x1B, 0x8D, 0x1A, 0x34, 0x61, 0x86};
static_assert(sizeof kClosingSliceHead + 10 * sizeof kClosingSliceRepeat + sizeof kClosingSliceTail == 233);

uint32_t ReadLe32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

uint16_t ReadLe16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

[[noreturn]] void RaiseInvalidRecords() {
  throw Zantor::ZantorException("CMpeg2BitStream::WriteFrame: invalid packed media records", 0, 0);
}

}  // namespace

void CMpeg2BitStream::WritePassThrough(const TMpegFrameDesc& frame) {
  pass_through_active_ = true;
  horizontal_size_ = frame.width;
  vertical_size_ = frame.height;
  macroblock_rows_ = frame.height / 16;
  if (frame.kind == 2) {
    if (last_time_ >= 0) FillGap(pending_intra_time_, last_time_, frame);
    WriteSequenceHeader(frame.is60Hz != 0, frame.streamText);
    Align();
    WriteGopHeader(false);
    Align();
    Flush();
    last_time_ = pending_intra_time_;
    pending_intra_time_ = frame.time;
  } else {
    if (last_time_ >= 0) FillGap(frame.time, last_time_, frame);
    last_time_ = frame.time;
  }
  Flush();
  Write(frame.y, frame.dataLength);
  if (frame.noGapFill == 0) {
    saved_predicted_.clear();
    if (frame.kind == 3) saved_predicted_.assign(frame.y, frame.y + frame.dataLength);
  }
  Flush();
}

void CMpeg2BitStream::FillGap(int64_t laterTime, int64_t earlierTime, const TMpegFrameDesc& frame) {
  if (frame.noGapFill != 0) return;
  const int64_t gap = laterTime - earlierTime;
  int64_t repeats;
  if (frame.is60Hz != 0) {
    const double periods = static_cast<double>(gap) / 33.3333333333;
    const double whole = std::trunc(periods);
    repeats = static_cast<int64_t>(whole) - (periods - whole > 0.75 ? 0 : 1);
  } else {
    const int64_t periods = gap / 40;
    repeats = gap - 40 * periods <= 20 ? periods - 1 : periods;
  }
  if (repeats > kMaxGapRepeats) repeats = kMaxGapRepeats;
  for (int64_t i = 0; i < repeats; ++i) {
    if (!saved_predicted_.empty())
      Write(saved_predicted_.data(), saved_predicted_.size());
    else
      WriteSkippedPicture(frame, false, 0);
    Flush();
  }
}

// Packed media records, as they lie in the data (little-endian):
//   records ... | index: uint32 offset per record | uint32 (unread) | uint32 count
// A record begins with a media block header whose header length (uint16 at 10)
// and record length with the header (uint32 at 12) give the payload.
void CMpeg2BitStream::WritePackedRecords(const TMpegFrameDesc& frame) {
  const uint8_t* data = frame.y;
  const size_t length = frame.dataLength;
  std::vector<uint8_t> payloads;
  if (length >= 8 && data != nullptr) {
    const uint32_t count = ReadLe32(data + length - 4);
    if (count > (length - 8) / 4) RaiseInvalidRecords();
    const uint8_t* index = data + length - 8 - 4 * size_t{count};
    // The records lie before the index, so together they hold at most its offset.
    size_t records_total = 0;
    for (uint32_t i = 0; i < count; ++i) {
      const size_t offset = ReadLe32(index + 4 * i);
      if (offset > length || length - offset < 16) RaiseInvalidRecords();
      const size_t header = ReadLe16(data + offset + 10);
      const size_t record = ReadLe32(data + offset + 12);
      if (header > record || record > length - offset) RaiseInvalidRecords();
      records_total += record;
      if (records_total > static_cast<size_t>(index - data)) RaiseInvalidRecords();
      payloads.insert(payloads.end(), data + offset + header, data + offset + record);
    }
  }
  packed_records_active_ = true;
  Flush();
  if (!payloads.empty()) Write(payloads.data(), payloads.size());
}

void CMpeg2BitStream::Finish() {
  placeholder_position_ = 0;
  placeholder_pending_ = false;
  HoldOutput(false);
  chain_initialised_ = false;
  maker_data_written_ = false;
  std::memset(chain_, 0, sizeof chain_);
  if (packed_records_active_) return;
  if (pass_through_active_) {
    // 480 and 240 lines are 60-Hz sources (30 and 15 macroblock rows).
    WriteSequenceHeader(macroblock_rows_ == 15 || macroblock_rows_ == 30, nullptr);
    Align();
    WriteGopHeader(false);
    WritePictureHeader(1, false, 0, nullptr, false);
    Align();
    for (int row = 1; row <= macroblock_rows_; ++row) {
      PutStartCode(static_cast<uint8_t>(row));
      PutBytes(kClosingSliceHead, sizeof kClosingSliceHead);
      for (int i = 0; i < 10; ++i) PutBytes(kClosingSliceRepeat, sizeof kClosingSliceRepeat);
      PutBytes(kClosingSliceTail, sizeof kClosingSliceTail);
    }
    Flush();
  }
  Align();
  PutStartCode(0xB7);
  PutBits(0, 16);
  Flush();
  last_time_ = -1;
  pending_intra_time_ = -1;
  pass_through_active_ = false;
  packed_records_active_ = false;
  saved_predicted_.clear();
}
