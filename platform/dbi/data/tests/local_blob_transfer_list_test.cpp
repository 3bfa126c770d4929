/*
 * Checks how blobs noted during a fetch are appended to the result buffer behind the rows. The
 * fetch calls Add for each blob with the position its header will have, and writes the returned
 * size and a 0 there. Transfer later reads the blobs through the device, appends them as blocks
 * aligned to 16 bytes and puts each block's offset into its header. An in-memory device stands in
 * for the file, so the tests can compare the bytes, see which reads were asked for and make chosen
 * ones fail. The list and the rows share the header positions, so a header must be written exactly
 * where Add was told it would be.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <vector>

#include "framework/base/buffer.h"
#include "framework/base/buffer_pool.h"
#include "framework/base/exception.h"
#include "platform/dbi/data/abort_handler.h"
#include "platform/dbi/data/local_blob_transfer_list.h"

namespace {

using Zantor::ReferencePointer;

// File bytes in memory: byte i of the "file" is i * 3 + 1; blocks read at
// the positions of `failing` fail, those at `raising` raise.
class MemoryDevice : public TDBILocalDevice {
 public:
  explicit MemoryDevice(uint64_t size) : size_(size) {}

  int32_t Open(const TDBILocalDeviceOpenParams&) override { return 0; }
  void Close() override {}
  bool IsOpen() override { return true; }
  bool ReadBlock(void* destination, uint32_t count, uint64_t position, uint32_t iv_low, uint32_t iv_high) override {
    // Recorded before any failure is produced, so the count of reads includes those that fail or
    // raise.
    reads.push_back({count, position, iv_low, iv_high});
    if (raising.count(position) != 0) Zantor::ThrowSystemError(5, "ReadFile");
    if (failing.count(position) != 0) return false;
    auto* out = static_cast<uint8_t*>(destination);
    // The content follows from the absolute position, so data fetched from the wrong place shows
    // up. Position 100 gives 301, which is 45 in a byte.
    for (uint32_t i = 0; i < count; ++i) out[i] = FileByte(position + i);
    return true;
  }
  Zantor::Buffer::PtrType ReadAttachedBlock(uint8_t (&)[16], bool& valid) override {
    valid = true;
    return nullptr;
  }
  bool GetFileIdentity(uint8_t (&)[16], bool&) override { return false; }
  uint64_t ReadableSize() override { return size_; }

  static uint8_t FileByte(uint64_t position) { return uint8_t(position * 3 + 1); }

  struct Read {
    uint32_t count;
    uint64_t position;
    uint32_t iv_low, iv_high;
  };
  std::vector<Read> reads;
  std::set<uint64_t> failing, raising;

 private:
  uint64_t size_;
};

TZbkBlobDesc Blob(uint64_t position, uint32_t length, uint32_t key = 0) {
  TZbkBlobDesc blob;
  blob.position = position;
  blob.length = length;
  blob.key_low = key;
  // The high part has bit 0x100 set so that it differs from the low part: key 5 gives 5 and 0x100,
  // and swapped values would be noticed in the recorded reads.
  blob.key_high = uint16_t(key >> 16 | 0x100);
  return blob;
}

// Copies the bytes instead of casting the pointer, because the headers lie at unaligned positions
// such as 3 and 13.
uint32_t Word(const Zantor::Buffer& buffer, uint32_t at) {
  uint32_t value;
  std::memcpy(&value, buffer.Data() + at, sizeof value);
  return value;
}

// A result buffer whose rows hold `count` value headers of 8 bytes, each
// written as the fetch writes it: the size from Add, then 0.
struct BlobHeaderRows {
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(64);
  std::vector<uint32_t> headers;

  // One leading byte, then two bytes and an 8-byte header per blob: the headers of three blobs
  // start at 3, 13 and 23, and the rows end at 31.
  BlobHeaderRows(TLocalBlobTransferList& list, const std::vector<TZbkBlobDesc>& blobs) {
    buffer->AppendUInt8(1);
    for (const TZbkBlobDesc& blob : blobs) {
      buffer->AppendUInt16(7);
      const uint32_t header = buffer->DataSize();
      // The position is taken before the header is written, and Add returns the blob's exact size,
      // not the rounded one, for the header's first word.
      const uint32_t size = static_cast<uint32_t>(list.Add(blob, static_cast<int32_t>(header)));
      buffer->AppendUInt32(size);
      buffer->AppendUInt32(0);
      headers.push_back(header);
    }
  }
};

// Sizes 1, 16 and 17 round to 16, 16 and 32, together 64. An empty blob adds no bytes but still
// counts as an entry.
TEST(LocalBlobTransferList, PendingBytesAreTheSizesRoundedToSixteen) {
  TLocalBlobTransferList list(nullptr);
  EXPECT_EQ(list.Add(Blob(0, 1), 10), 1);
  EXPECT_EQ(list.Add(Blob(0, 16), 20), 16);
  EXPECT_EQ(list.Add(Blob(0, 17), 30), 17);
  EXPECT_EQ(list.PendingBytes(), 64u);
  EXPECT_EQ(list.Add(Blob(0, 0), 40), 0);
  EXPECT_EQ(list.PendingBytes(), 64u);
  // The same header again replaces its blob.
  list.Add(Blob(0, 33), 30);
  // Size 33 rounds to 48 and takes the place of the 32 held for header 30; the count stays at 4
  // because no new header came in.
  EXPECT_EQ(list.PendingBytes(), 16u + 16 + 48);
  EXPECT_EQ(list.Count(), 4u);
  list.Clear();
  EXPECT_EQ(list.PendingBytes(), 0u);
  EXPECT_EQ(list.Count(), 0u);
}

TEST(LocalBlobTransferList, EachBlobBecomesAnAlignedBlockNamedByItsHeader) {
  ReferencePointer<MemoryDevice> device(new MemoryDevice(4096));
  TLocalBlobTransferList list(device.Get());
  // Added out of header order: the transfer goes by header position.
  BlobHeaderRows rows(list, {Blob(100, 1, 5), Blob(1000, 16, 6), Blob(2000, 17, 7)});
  const uint32_t start = rows.buffer->DataSize();
  ASSERT_EQ(start, 31u);
  list.Transfer(*rows.buffer, nullptr);

  // Block 1 at 48: marker 16 and padding 15 at 31 and 32, zeros to 48; one
  // byte, the length ends there. Block 2 after a marker at 49: padding 13 to
  // 64. Block 3 after the marker at 80 with padding 14: 96.
  const uint32_t expected_offsets[] = {48, 64, 96};
  const uint32_t sizes[] = {1, 16, 17};
  const uint64_t positions[] = {100, 1000, 2000};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(Word(*rows.buffer, rows.headers[i]), sizes[i]) << i;
    EXPECT_EQ(Word(*rows.buffer, rows.headers[i] + 4), expected_offsets[i]) << i;
    for (uint32_t k = 0; k < sizes[i]; ++k) {
      EXPECT_EQ(rows.buffer->Data()[expected_offsets[i] + k], MemoryDevice::FileByte(positions[i] + k)) << i;
    }
  }
  EXPECT_EQ(rows.buffer->Data()[start], 16);
  EXPECT_EQ(rows.buffer->Data()[start + 1], 15);
  for (uint32_t at = start + 2; at < 48; ++at) EXPECT_EQ(rows.buffer->Data()[at], 0) << at;
  EXPECT_EQ(rows.buffer->Data()[49], 16);
  EXPECT_EQ(rows.buffer->Data()[50], 13);
  EXPECT_EQ(rows.buffer->Data()[80], 16);
  EXPECT_EQ(rows.buffer->Data()[81], 14);
  // The buffer ends with the last blob's 17 real bytes, although 32 were read for it. The rounding
  // must not show in the data length or in the write offset.
  EXPECT_EQ(rows.buffer->DataSize(), 96u + 17);
  EXPECT_EQ(rows.buffer->WriteOffset(), 96u + 17);

  // The rounded size is read, with the blob's two decryption values.
  ASSERT_EQ(device->reads.size(), 3u);
  const uint32_t rounded[] = {16, 16, 32};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(device->reads[i].count, rounded[i]);
    EXPECT_EQ(device->reads[i].position, positions[i]);
    EXPECT_EQ(device->reads[i].iv_low, uint32_t(5 + i));
    EXPECT_EQ(device->reads[i].iv_high, 0x100u);
  }
  // The blobs stay pending.
  EXPECT_EQ(list.PendingBytes(), 64u);
}

// A failed blob is reported through its own header, as size 0 and offset 0. An exception from the
// device must not leave Transfer, or the blobs after it would be lost.
TEST(LocalBlobTransferList, ABlobThatCannotBeReadGetsSizeAndOffsetZeroWhileTheOthersArrive) {
  struct Case {
    const char* name;
    uint64_t position;
    uint32_t size;
    bool failing, raising;
    size_t reads;  // of the three blobs
  };
  // The limits are checked on the rounded size and before reading, hence two reads instead of
  // three. Four bytes at 4090 would end at 4094, inside the 4096-byte file, but the 16 bytes to be
  // read would end at 4106.
  const Case cases[] = {
      {"read fails", 512, 20, true, false, 3},
      {"read raises", 512, 20, false, true, 3},
      {"block beyond the file", 4090, 4, false, false, 2},
      {"position beyond the file", 5000, 1, false, false, 2},
      {"size beyond any buffer", 0, 0xFFFFFFF0u, false, false, 2},
  };
  for (const Case& c : cases) {
    ReferencePointer<MemoryDevice> device(new MemoryDevice(4096));
    if (c.failing) device->failing.insert(c.position);
    if (c.raising) device->raising.insert(c.position);
    TLocalBlobTransferList list(device.Get());
    BlobHeaderRows rows(list, {Blob(100, 3), Blob(c.position, c.size), Blob(200, 18)});
    list.Transfer(*rows.buffer, nullptr);
    EXPECT_EQ(device->reads.size(), c.reads) << c.name;
    EXPECT_EQ(Word(*rows.buffer, rows.headers[1]), 0u) << c.name;
    EXPECT_EQ(Word(*rows.buffer, rows.headers[1] + 4), 0u) << c.name;
    for (const int i : {0, 2}) {
      const uint32_t size = i == 0 ? 3 : 18;
      const uint32_t offset = Word(*rows.buffer, rows.headers[i] + 4);
      EXPECT_EQ(Word(*rows.buffer, rows.headers[i]), size) << c.name;
      EXPECT_EQ(offset % 16, 0u) << c.name;
      EXPECT_EQ(rows.buffer->Data()[offset], MemoryDevice::FileByte(i == 0 ? 100 : 200)) << c.name;
      if (i == 2) {
        // The last blob still ends the buffer exactly, so the failed one before it has not upset
        // the length.
        EXPECT_EQ(rows.buffer->DataSize(), offset + size) << c.name;
      }
    }
  }
}

TEST(LocalBlobTransferList, AHardAbortLeavesTheRemainingHeadersAsTheFetchWroteThem) {
  struct Case {
    int32_t level;  // requested before the transfer
    size_t transferred;
  };
  // Levels -1 and 0 let both blobs through; level 1 stops the transfer before the first read.
  for (const Case c : {Case{-1, 2}, Case{0, 2}, Case{1, 0}}) {
    ReferencePointer<MemoryDevice> device(new MemoryDevice(4096));
    TLocalBlobTransferList list(device.Get());
    BlobHeaderRows rows(list, {Blob(100, 3), Blob(200, 40)});
    const uint32_t length = rows.buffer->DataSize();
    CSQLAbortHandler abort;
    abort.Start(-1);
    abort.SetAbortLevel(c.level);
    list.Transfer(*rows.buffer, &abort);
    EXPECT_EQ(device->reads.size(), c.transferred) << c.level;
    for (size_t i = 0; i < 2; ++i) {
      // The size stays even for a blob that was not transferred. Size with offset 0 thus means not
      // fetched, whereas a failed read sets both words to 0.
      EXPECT_EQ(Word(*rows.buffer, rows.headers[i]), i == 0 ? 3u : 40u) << c.level;
      EXPECT_EQ(Word(*rows.buffer, rows.headers[i] + 4) != 0, i < c.transferred) << c.level;
    }
    if (c.transferred == 0) {
      // Nothing is appended after the abort, not even a marker or padding.
      EXPECT_EQ(rows.buffer->DataSize(), length);
    }
  }
}

// A list may be made without a device: its blobs then end as size 0 and offset 0, like failed
// reads, and Transfer does not raise.
TEST(LocalBlobTransferList, WithoutAReaderEveryBlobIsEmptyAndAnEmptyListAddsNothing) {
  TLocalBlobTransferList none(nullptr);
  BlobHeaderRows rows(none, {Blob(0, 5)});
  none.Transfer(*rows.buffer, nullptr);
  EXPECT_EQ(Word(*rows.buffer, rows.headers[0]), 0u);
  EXPECT_EQ(Word(*rows.buffer, rows.headers[0] + 4), 0u);

  TLocalBlobTransferList empty(nullptr);
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(16);
  buffer->AppendUInt8(1);
  empty.Transfer(*buffer, nullptr);
  // The one byte written before is all there is: no alignment padding is added when there is
  // nothing to transfer.
  EXPECT_EQ(buffer->DataSize(), 1u);
}

TEST(LocalBlobTransferList, AHeaderBeyondTheBuffersDataRaisesTheBufferError) {
  ReferencePointer<MemoryDevice> device(new MemoryDevice(4096));
  TLocalBlobTransferList list(device.Get());
  // Header position 100 lies far beyond the 4 bytes the buffer holds. Unlike a failed read, this
  // error reaches the caller, since there is no header in which to record it.
  list.Add(Blob(0, 4), 100);
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(16);
  buffer->AppendUInt32(0);
  try {
    list.Transfer(*buffer, nullptr);
    ADD_FAILURE() << "nothing raised";
  } catch (const Zantor::ZantorException& e) {
    EXPECT_EQ(e.Message(), "invalid pointer request");
  }
}

}  // namespace
