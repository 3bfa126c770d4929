#include <algorithm>
#include <atomic>
#include <barrier>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "compat/event.h"
#include "compat/wait.h"
#include "framework/base/buffer.h"
#include "framework/base/buffer_pool.h"
#include "framework/base/flat_memory.h"

namespace Zantor {
namespace {

using Bytes = std::vector<uint8_t>;

Buffer::PtrType BufferHolding(const Bytes& bytes = {}) {
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(0);
  buffer->Append(bytes.data(), bytes.size());
  return buffer;
}

Bytes Contents(const Buffer& buffer) {
  return Bytes(buffer.Data(), buffer.Data() + buffer.DataSize());
}

// The message of the BufferException that the call raises, or "" when none.
template <class F>
std::string BufferError(F call) {
  try {
    call();
  } catch (const BufferException& e) {
    EXPECT_EQ(e.ErrorCode(), 0);
    EXPECT_EQ(e.ClassValue(), 0);
    return e.Message();
  }
  return "";
}

constexpr const char* kUnderrun = "read failed - not enough bytes in buffer";

TEST(Buffer, AlignedBlockPadsToSixteenFromTheDataStart) {
  Buffer::PtrType at14 = BufferHolding(Bytes(14, 0xAA));
  EXPECT_EQ(at14->ReserveAlignedBlock(4), 16u);
  EXPECT_EQ(at14->DataSize(), 20u);
  EXPECT_EQ(at14->Data()[14], 0x10);
  EXPECT_EQ(at14->Data()[15], 0x00);

  Buffer::PtrType at0 = BufferHolding();
  const uint32_t block = at0->ReserveAlignedBlock(3);
  EXPECT_EQ(block, 16u);
  Bytes expected{0x10, 0x0E};
  expected.resize(16, 0);
  EXPECT_EQ(Bytes(at0->Data(), at0->Data() + 16), expected);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(at0->Data() + block) % 16, 0u);
  std::memcpy(at0->Data() + block, "abc", 3);

  char copy[3];
  at0->ReadAlignedBlockCopy(copy, 3);
  EXPECT_EQ(std::string(copy, 3), "abc");
  EXPECT_EQ(at0->Remaining(), 0u);
}

TEST(Buffer, AlignedBlockReadErrors) {
  struct Case {
    Bytes bytes;
    uint32_t count;
    std::string message;
    uint32_t read_offset_after;
  };
  Bytes zero_alignment{0x00, 0x0E};
  zero_alignment.resize(16 + 4, 0);
  const Case cases[] = {
      {{0x10}, 0, kUnderrun, 0},
      {{0x10, 0x80, 0, 0}, 0, "alignment error: negative offset read", 2},
      {{0x10, 0xFF}, 0, "alignment error: negative offset read", 2},
      {{0x10, 0x05, 0, 0}, 0, kUnderrun, 2},
      {{0x10, 0x01, 0, 0, 0}, 0, "alignment error: specified alignment not met", 3},
      {zero_alignment, 4, "alignment error: specified alignment not met", 16},
      {{0x10, 0x0E, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 2}, 3, kUnderrun, 16},
  };
  for (const Case& c : cases) {
    Buffer::PtrType buffer = BufferHolding(c.bytes);
    EXPECT_EQ(BufferError([&] { buffer->ReadAlignedBlock(c.count); }), c.message) << c.bytes.size();
    EXPECT_EQ(buffer->ReadOffset(), c.read_offset_after) << c.message;
  }
}

TEST(Buffer, OffsetsAndPointers) {
  Buffer::PtrType buffer = BufferHolding({1, 2, 3, 4, 5});
  buffer->Skip(4);
  EXPECT_EQ(BufferError([&] { buffer->SetWriteOffset(6); }), "set write offset failed - position beyond valid data");
  buffer->SetWriteOffset(5);
  EXPECT_EQ(buffer->DataSize(), 5u);
  buffer->SetWriteOffset(2);
  EXPECT_EQ(buffer->DataSize(), 2u);
  EXPECT_EQ(buffer->ReadOffset(), 2u);
  EXPECT_EQ(BufferError([&] { buffer->SetReadOffset(3); }), "set read offset failed - position beyond valid data");
  buffer->SetReadOffset(0);
  EXPECT_EQ(buffer->CheckedPointer(2), buffer->Data() + 2);
  EXPECT_EQ(BufferError([&] { buffer->CheckedPointer(3); }), "invalid pointer request");
  EXPECT_EQ(BufferError([&] { buffer->ReadInPlace(3); }), kUnderrun);
  EXPECT_EQ(buffer->ReadInPlace(2), 0u);

  buffer->SetSize(6);
  EXPECT_EQ(buffer->DataSize(), 6u);
  buffer->SetSize(1);
  EXPECT_EQ(buffer->ReadOffset(), 1u);
  buffer->Communication().packet_type = 7;
  buffer->SetContentId(9);
  buffer->SetSize(0);
  EXPECT_EQ(buffer->DataSize(), 0u);
  EXPECT_EQ(buffer->Communication().packet_type, 0);
  EXPECT_EQ(buffer->ContentId(), 0u);
}

TEST(Buffer, FindLooksOnlyAtWholeMatchesInsideTheData) {
  Buffer::PtrType buffer = BufferHolding({0x00, 0x11, 0x22, 0x33, 0x44, 0x11, 0x22, 0x33});
  EXPECT_EQ(buffer->Find(0x44332211, 4, 0), 1u);
  EXPECT_EQ(buffer->Find(0x44332211, 4, 2), BufferData::kNotFound);
  EXPECT_EQ(buffer->Find(0x44332211, 4, 5), BufferData::kNotFound);  // 11 22 33 are the last 3 bytes
  EXPECT_EQ(buffer->Find(0x2211, 2, 2), 5u);
  EXPECT_EQ(buffer->Find(0x33, 1, 0), 3u);
  EXPECT_EQ(buffer->Find(0x33, 1, 8), BufferData::kNotFound);
  EXPECT_EQ(BufferError([&] { buffer->Find(0x33, 1, 9); }), "invalid pointer request");
  EXPECT_THROW(buffer->Find(0x33, 3, 0), ZantorException);
}

TEST(Buffer, FindTextGivesTheFirstWholeOccurrenceFromTheStart) {
  const std::string data = "RTSP/1.0 401\r\n\r\n\xFC" "berpr\xFC" "fen";
  Buffer::PtrType buffer = BufferHolding(Bytes(data.begin(), data.end()));
  const struct {
    const char* text;
    uint32_t start;
    int64_t found;
  } cases[] = {
      {"RTSP/1.0 401", 0, 0},
      {"\r\n\r\n", 0, 12},
      {"\r\n", 13, 14},
      {"\xFC" "fen", 0, 22},  // bytes above 0x7F match as they are
      {"fen", 23, 23},
      {"fenx", 0, -1},  // would run past the data
      {"RTSP", 1, -1},
      {"", 5, 5},
      {"a", 26, -1},  // the start at the end of the data
      {"a", 27, -1},  // and beyond it
      {nullptr, 0, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(buffer->FindText(c.text, c.start), c.found) << (c.text ? c.text : "null");
  EXPECT_EQ(BufferHolding()->FindText("x", 0), -1);
}

TEST(Buffer, DiscardFrontAndMove) {
  Buffer::PtrType buffer = BufferHolding({1, 2, 3, 4, 5, 6});
  buffer->Skip(3);
  buffer->DiscardFront(7);
  EXPECT_EQ(buffer->DataSize(), 6u);
  buffer->DiscardFront(2);
  EXPECT_EQ(Contents(*buffer), (Bytes{3, 4, 5, 6}));
  EXPECT_EQ(buffer->ReadOffset(), 0u);

  Buffer::PtrType target = BufferHolding({9});
  buffer->Skip(4);
  EXPECT_TRUE(buffer->Move(1, 100, *target));  // only the rest moves
  EXPECT_EQ(Contents(*buffer), (Bytes{3}));
  EXPECT_EQ(Contents(*target), (Bytes{9, 4, 5, 6}));
  EXPECT_EQ(buffer->ReadOffset(), 1u);

  Buffer::PtrType middle = BufferHolding({1, 2, 3, 4});
  middle->Move(1, 2, *target);
  EXPECT_EQ(Contents(*middle), (Bytes{1, 4}));
  EXPECT_EQ(BufferError([&] { middle->Move(3, 1, *target); }), "illegal offset in Buffer::Move");
  EXPECT_TRUE(middle->Move(3, 0, *target));

  middle->DiscardFront(2);
  EXPECT_EQ(middle->DataSize(), 0u);
}

TEST(Buffer, GrowsInPagesToOneAndAHalfTimesTheNeed) {
  Buffer::PtrType buffer = BufferHolding();  // small class: at most 0xFFFF bytes
  buffer->AppendUInt8(1);
  EXPECT_GE(buffer->Capacity(), 4096u);
  EXPECT_EQ(buffer->Capacity() % 4096, 0u);
  const size_t before = buffer->Capacity();
  const uint64_t total = FlatMemory::TotalBytes();
  buffer->Reserve(100000 - 1);
  EXPECT_EQ(buffer->Capacity(), 151552u);  // 150000 rounded up to pages
  EXPECT_EQ(FlatMemory::TotalBytes() - total, 151552u - before);
  EXPECT_EQ(buffer->Data()[0], 1);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(buffer->Data()) % 16, 0u);
}

TEST(Buffer, SizeStopsBeforeFourGiB) {
  Buffer::PtrType buffer = BufferHolding({1, 2});
  EXPECT_THROW(buffer->Reserve(0xFFFFFFFEu), OutOfMemoryException);
  EXPECT_THROW(buffer->Append(buffer->Data(), size_t(1) << 33), OutOfMemoryException);
  EXPECT_EQ(buffer->DataSize(), 2u);
  EXPECT_EQ(buffer->Data()[1], 2);
}

TEST(Buffer, RawValuesAreLittleEndian) {
  Buffer::PtrType buffer = BufferHolding();
  Guid guid{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
  buffer->AppendUInt8(0xAB);
  buffer->AppendUInt16(0x1234);
  buffer->AppendInt32(-2);
  buffer->AppendUInt32(0xA1B2C3D4);
  buffer->AppendInt64(0x0102030405060708);
  buffer->AppendFloat(1.5f);
  buffer->AppendDouble(-2.0);
  buffer->AppendGuid(guid);
  const Bytes expected{0xAB, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0xD4, 0xC3, 0xB2, 0xA1, 8, 7, 6, 5, 4, 3,
                       2, 1, 0x00, 0x00, 0xC0, 0x3F, 0, 0, 0, 0, 0, 0, 0, 0xC0, 4, 3, 2, 1, 6, 5, 8, 7,
                       9, 10, 11, 12, 13, 14, 15, 16};
  EXPECT_EQ(Contents(*buffer), expected);
  EXPECT_EQ(buffer->ReadRawUInt8(), 0xAB);
  EXPECT_EQ(buffer->ReadRawUInt16(), 0x1234);
  EXPECT_EQ(buffer->ReadRawInt32(), -2);
  EXPECT_EQ(buffer->ReadRawUInt32(), 0xA1B2C3D4u);
  EXPECT_EQ(buffer->ReadRawInt64(), 0x0102030405060708);
  EXPECT_EQ(buffer->ReadRawFloat(), 1.5f);
  EXPECT_EQ(buffer->ReadRawDouble(), -2.0);
  EXPECT_EQ(buffer->ReadRawGuid(), guid);
  EXPECT_EQ(BufferError([&] { buffer->ReadRawUInt8(); }), kUnderrun);
}

TEST(Buffer, TaggedStrings) {
  Buffer::PtrType buffer = BufferHolding();
  buffer->WriteString("");
  buffer->WriteWideString(u"");
  buffer->WriteWideString(nullptr, 5);
  buffer->WriteString("ab");
  buffer->WriteWideString(u"\u00fc");
  EXPECT_EQ(Contents(*buffer), (Bytes{0x0B, 1, 0, 0, 0, 0,          0x0C, 2, 0, 0, 0, 0, 0,
                                      0x0C, 2, 0, 0, 0, 0, 0,       0x0B, 3, 0, 0, 0, 'a', 'b', 0,
                                      0x0C, 4, 0, 0, 0, 0xFC, 0, 0, 0}));
  std::string text = "x";
  std::u16string wide = u"x";
  buffer->ReadString(text);
  EXPECT_EQ(text, "");
  buffer->ReadWideString(wide);
  EXPECT_EQ(wide, u"");
  WideStringInPlace in_place;
  buffer->ReadWideStringChecked(in_place);
  EXPECT_EQ(in_place.length, 0u);
  EXPECT_EQ(BufferError([&] { buffer->ReadWideStringChecked(in_place); }),
            "ReadString(WStringPtr) failed - type mismatch");
  buffer->SetReadOffset(buffer->ReadOffset() - 1);
  buffer->ReadWideString(wide);  // another tag is converted
  EXPECT_EQ(wide, u"ab");
  buffer->ReadWideStringInPlace(in_place);
  ASSERT_EQ(in_place.length, 1u);
  EXPECT_EQ(in_place.units, buffer->Data() + 33);
}

TEST(Buffer, MalformedTaggedStrings) {
  struct Case {
    Bytes bytes;
    bool wide;
    std::string message;
  };
  const Case cases[] = {
      {{0x0C, 10, 0, 0, 0, 'a', 0, 'b', 0, 'c', 0, 'd', 0}, true, kUnderrun},
      {{0x0C, 10, 0}, true, kUnderrun},
      {{0x0C}, true, kUnderrun},
      {{}, false, kUnderrun},
      {{0x0B, 0, 0, 0, 0}, false, "invalid string length in buffer"},
      {{0x0C, 3, 0, 0, 0, 1, 2, 3}, true, "invalid string length in buffer"},
      {{0x0C, 0, 0, 0, 0}, true, "invalid string length in buffer"},
      {{0x0C, 1, 0, 0, 0, 0}, true, "invalid string length in buffer"},
      {{0x0B, 0xFF, 0xFF, 0xFF, 0xFF, 'a'}, false, kUnderrun},
  };
  for (const Case& c : cases) {
    Buffer::PtrType buffer = BufferHolding(c.bytes);
    std::string text;
    std::u16string wide;
    EXPECT_EQ(BufferError([&] { c.wide ? buffer->ReadWideString(wide) : buffer->ReadString(text); }), c.message)
        << c.bytes.size();
  }
}

TEST(Buffer, TaggedInt32ReadsOtherTypesThroughTheirConversion) {
  Buffer::PtrType buffer = BufferHolding({0x07, 0xFE, 0xFF, 0xFF, 0xFF, 0x0B, 3, 0, 0, 0, '4', '2', 0, 0x06, 0xFF,
                                      0xFF, 0xFF, 0xFF, 0x02, 200});
  EXPECT_EQ(buffer->ReadInt32(), -2);
  EXPECT_EQ(buffer->ReadInt32(), 42);
  EXPECT_EQ(buffer->ReadInt32(), -1);
  std::string text;
  buffer->ReadString(text);
  EXPECT_EQ(text, "200");
}

TEST(Buffer, ClearKeepsCapacityAndReuseCount) {
  Buffer::PtrType buffer = BufferHolding({1, 2, 3});
  buffer->Skip(1);
  buffer->SetContentId(77);
  buffer->Communication() = {1, 2, BufferCommunication::kCompressed, 0x83, 4, 99};
  const uint32_t reuse = buffer->ReuseCount();
  buffer->Clear();
  EXPECT_EQ(buffer->DataSize(), 0u);
  EXPECT_EQ(buffer->ReadOffset(), 0u);
  EXPECT_EQ(buffer->ContentId(), 0u);
  EXPECT_EQ(buffer->Communication().packet_type, 0);
  EXPECT_EQ(buffer->Communication().command, 0u);
  EXPECT_EQ(buffer->Communication().encryption, 0);
  EXPECT_GE(buffer->Capacity(), 4096u);
  EXPECT_EQ(buffer->ReuseCount(), reuse);
  EXPECT_TRUE(buffer->Pooled());
}

// The pool is process-wide: each test first takes what earlier tests left in
// the classes it looks at.
std::vector<Buffer::PtrType> Drain(BufferPool& pool, BufferPool::SizeClass size_class, uint32_t hint) {
  std::vector<Buffer::PtrType> taken;
  while (pool.FreeBuffers(size_class) > 0) taken.push_back(pool.Allocate(hint));
  return taken;
}

// Reserving within the capacity keeps the block; one byte beyond grows it to
// one and a half times the need, in pages, with the data kept.
TEST(Buffer, ReserveGrowsOnlyBeyondTheCapacity) {
  struct Case {
    uint32_t before;    // data size reserved first
    uint32_t reserved;  // then reserved
    size_t capacity;    // capacity after both
  };
  const Case cases[] = {
      {0, 0, 0},        {1, 0, 4096},     {1, 4095, 4096},    {2000, 2096, 4096}, {1, 4096, 8192},
      {4096, 0, 8192},  {3000, 1096, 8192}, {4096, 4096, 8192}, {4096, 4097, 16384}, {100, 10000, 16384},
  };
  ReferencePointer<BufferPool> pool = BufferPool::Instance();
  const std::vector<Buffer::PtrType> earlier = Drain(*pool, BufferPool::kSmall, 0);
  std::vector<Buffer::PtrType> kept;  // so that each case gets a new buffer
  for (const Case& c : cases) {
    kept.push_back(pool->Allocate(0));
    Buffer& buffer = *kept.back();
    ASSERT_EQ(buffer.Capacity(), 0u);
    if (c.before > 0) {
      buffer.Reserve(c.before);
      buffer.Data()[c.before - 1] = 0x5A;
    }
    const uint8_t* const block = buffer.Data();
    const size_t capacity = buffer.Capacity();
    EXPECT_EQ(buffer.Reserve(c.reserved), c.before);
    EXPECT_EQ(buffer.DataSize(), c.before + c.reserved);
    EXPECT_EQ(buffer.Capacity(), c.capacity) << c.before << " + " << c.reserved;
    if (c.before + c.reserved <= capacity) {
      EXPECT_EQ(buffer.Data(), block) << c.before << " + " << c.reserved;
    }
    if (c.before > 0) {
      EXPECT_EQ(buffer.Data()[c.before - 1], 0x5A);
    }
  }
}

TEST(BufferPool, KeepsAtMost256SmallBuffers) {
  ReferencePointer<BufferPool> pool = BufferPool::Instance();
  std::vector<Buffer::PtrType> taken;
  for (int i = 0; i < 300; ++i) taken.push_back(pool->Allocate(0));
  ASSERT_EQ(pool->FreeBuffers(BufferPool::kSmall), 0u);
  const uint64_t live = Buffer::LiveCount();
  uint64_t held = 0;
  for (int i = 0; i < 256; ++i) {
    held += taken[i]->Capacity();
    taken[i].Release();
  }
  EXPECT_EQ(pool->FreeBuffers(BufferPool::kSmall), 256u);
  EXPECT_EQ(pool->BytesHeld(BufferPool::kSmall), held);
  EXPECT_EQ(Buffer::LiveCount(), live);
  taken[256].Release();  // the 257th is deleted
  EXPECT_EQ(pool->FreeBuffers(BufferPool::kSmall), 256u);
  EXPECT_EQ(Buffer::LiveCount(), live - 1);
}

TEST(BufferPool, HintSelectsTheClassAndTakenBuffersAreEmpty) {
  ReferencePointer<BufferPool> pool = BufferPool::Instance();
  const std::vector<Buffer::PtrType> earlier = Drain(*pool, BufferPool::kMedium, 0x10000);
  const uint32_t medium_held = pool->BytesHeld(BufferPool::kMedium);
  Buffer::PtrType small = pool->Allocate(0);
  Buffer::PtrType grown = pool->Allocate(0);
  grown->Reserve(0x20000);
  grown->Skip(5);
  grown->SetContentId(3);
  Buffer* const grown_object = grown.Get();
  const size_t capacity = grown->Capacity();
  const uint32_t reuse = grown->ReuseCount();
  ASSERT_EQ(BufferPool::ClassOf(capacity), BufferPool::kMedium);
  const size_t small_free = pool->FreeBuffers(BufferPool::kSmall);
  small.Release();
  grown.Release();
  EXPECT_EQ(pool->BytesHeld(BufferPool::kMedium), medium_held + capacity);

  Buffer::PtrType medium = pool->Allocate(0x10000);
  EXPECT_EQ(medium.Get(), grown_object);
  EXPECT_EQ(medium->DataSize(), 0u);
  EXPECT_EQ(medium->ReadOffset(), 0u);
  EXPECT_EQ(medium->ContentId(), 0u);
  EXPECT_EQ(medium->Capacity(), capacity);
  EXPECT_EQ(medium->ReuseCount(), reuse + 1);
  EXPECT_EQ(pool->BytesHeld(BufferPool::kMedium), medium_held);
  EXPECT_EQ(pool->FreeBuffers(BufferPool::kSmall), small_free + 1);
}

TEST(BufferPool, LargeBuffersKeptWithinTheirLimits) {
  ReferencePointer<BufferPool> pool = BufferPool::Instance();
  const std::vector<Buffer::PtrType> earlier = Drain(*pool, BufferPool::kLarge, 0x80000);
  const uint64_t live = Buffer::LiveCount();
  Buffer::PtrType huge = pool->Allocate(0x80000);
  huge->Reserve(4 << 20);
  huge.Release();
  EXPECT_EQ(pool->FreeBuffers(BufferPool::kLarge), 0u);
  EXPECT_EQ(Buffer::LiveCount(), live);

  std::vector<Buffer::PtrType> taken;
  for (int i = 0; i < 6; ++i) {
    taken.push_back(pool->Allocate(0x80000));
    taken.back()->Reserve(600 << 10);  // capacity 900 KiB
  }
  taken.clear();
  EXPECT_EQ(pool->FreeBuffers(BufferPool::kLarge), 4u);
  EXPECT_EQ(pool->BytesHeld(BufferPool::kLarge), 4u * 921600);
}

TEST(BufferPool, ReturnedHolderIsEmptyWithAResetEvent) {
  ReferencePointer<BufferPool> pool = BufferPool::Instance();
  std::vector<ReferencePointer<BufferHolder>> earlier;
  while (pool->FreeHolders() > 0) earlier.push_back(pool->TakeHolder());
  ReferencePointer<BufferHolder> holder = pool->TakeHolder();
  BufferHolder* const object = holder.Get();
  const uint64_t first_id = holder->ContentId();
  EXPECT_GT(NextContentId(), first_id);

  Buffer::PtrType answer = pool->Allocate(0);
  answer->SetContentId(0x1234567890);
  holder->SetBuffer(answer);
  EXPECT_EQ(holder->State(), BufferHolder::kAnswered);
  EXPECT_EQ(holder->ContentId(), 0x1234567890u);
  EXPECT_EQ(holder->GetBuffer().Get(), answer.Get());
  holder->AnswerEvent().Set();
  holder.Release();
  EXPECT_EQ(pool->FreeHolders(), 1u);

  holder = pool->TakeHolder();
  EXPECT_EQ(holder.Get(), object);
  EXPECT_FALSE(holder->GetBuffer());
  EXPECT_FALSE(holder->AnswerEvent().IsSet());
  EXPECT_EQ(answer->ReferenceCount(), 1);
}

TEST(BufferPool, KeepsAtMost64Holders) {
  ReferencePointer<BufferPool> pool = BufferPool::Instance();
  std::vector<ReferencePointer<BufferHolder>> holders;
  for (int i = 0; i < 70; ++i) holders.push_back(pool->TakeHolder());
  holders.clear();
  EXPECT_EQ(pool->FreeHolders(), 64u);
}

// A large buffer of capacity 900 KiB, taken and grown.
Buffer::PtrType LargeBuffer(BufferPool& pool) {
  Buffer::PtrType buffer = pool.Allocate(0x80000);
  buffer->Reserve(600 << 10);
  return buffer;
}

// A thread keeps the buffer it returned last for itself, counted as free; it
// gives up that place when it takes again without returning, so a thread
// that only takes does not hold places of the class.
TEST(BufferPool, TakingAgainGivesUpTheThreadsPlace) {
  ReferencePointer<BufferPool> pool = BufferPool::Instance();
  const std::vector<Buffer::PtrType> earlier = Drain(*pool, BufferPool::kLarge, 0x80000);
  LargeBuffer(*pool).Release();
  ASSERT_EQ(pool->FreeBuffers(BufferPool::kLarge), 1u);
  Buffer::PtrType first = pool->Allocate(0x80000);
  EXPECT_EQ(first->Capacity(), 921600u);
  EXPECT_EQ(pool->FreeBuffers(BufferPool::kLarge), 0u);
  EXPECT_EQ(pool->BytesHeld(BufferPool::kLarge), 0u);
  Buffer::PtrType second = LargeBuffer(*pool);
  std::vector<Buffer::PtrType> others;
  for (int i = 0; i < 4; ++i) others.push_back(LargeBuffer(*pool));
  const uint64_t live = Buffer::LiveCount();
  others.clear();
  EXPECT_EQ(pool->FreeBuffers(BufferPool::kLarge), 4u);
  EXPECT_EQ(pool->BytesHeld(BufferPool::kLarge), 4u * 921600);
  EXPECT_EQ(Buffer::LiveCount(), live);
  first.Release();
  second.Release();
  EXPECT_EQ(pool->FreeBuffers(BufferPool::kLarge), 4u);
  EXPECT_EQ(Buffer::LiveCount(), live - 2);
}

// Free buffers are taken again newest first: a thread gets back the buffer
// it returned last, then the shared queue's newest, so a steady taker reuses
// the memory it touched last.
TEST(BufferPool, TheBufferReturnedLastIsTakenFirst) {
  struct Case {
    BufferPool::SizeClass size_class;
    uint32_t hint;
    size_t reserve;
    uint64_t capacity;  // after the reserve
  };
  const Case cases[] = {
      {BufferPool::kMedium, 0x10000, 0x20000, 0x30000},
      {BufferPool::kLarge, 0x80000, 600 << 10, 921600},
  };
  ReferencePointer<BufferPool> pool = BufferPool::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "class " << int(c.size_class));
    const std::vector<Buffer::PtrType> earlier = Drain(*pool, c.size_class, c.hint);
    std::vector<Buffer*> returned;
    std::vector<Buffer*> taken;
    bool empty = true;
    std::thread thread([&] {  // a thread of its own, so its cache starts empty
      std::vector<Buffer::PtrType> buffers;
      for (int i = 0; i < 3; ++i) {
        buffers.push_back(pool->Allocate(c.hint));
        buffers.back()->Reserve(c.reserve);
        buffers.back()->SetContentId(7);
      }
      for (Buffer::PtrType& buffer : buffers) {
        returned.push_back(buffer.Get());
        buffer.Release();
      }
      for (int i = 0; i < 3; ++i) {
        buffers[i] = pool->Allocate(c.hint);
        taken.push_back(buffers[i].Get());
        empty = empty && buffers[i]->DataSize() == 0 && buffers[i]->ContentId() == 0 &&
                buffers[i]->Capacity() == c.capacity;
      }
      buffers.clear();
    });
    thread.join();
    ASSERT_EQ(returned.size(), 3u);
    EXPECT_EQ(taken, (std::vector<Buffer*>{returned[2], returned[1], returned[0]}));
    EXPECT_TRUE(empty);
    EXPECT_EQ(pool->FreeBuffers(c.size_class), 3u);
    EXPECT_EQ(pool->BytesHeld(c.size_class), 3 * c.capacity);
  }
}

// Buffers kept by other threads count in the class limits, and those of a
// thread that ends go to the shared queue, where any thread takes them.
TEST(BufferPool, OtherThreadsBuffersCountAndOutliveTheirThread) {
  ReferencePointer<BufferPool> pool = BufferPool::Instance();
  const std::vector<Buffer::PtrType> earlier = Drain(*pool, BufferPool::kLarge, 0x80000);
  compat::Event returned(compat::EventReset::kManual, false);
  compat::Event finish(compat::EventReset::kManual, false);
  Buffer* kept = nullptr;
  std::thread other([&] {
    Buffer::PtrType buffer = LargeBuffer(*pool);
    kept = buffer.Get();
    buffer.Release();
    returned.Set();
    compat::WaitAny({finish}, compat::kInfinite);
  });
  ASSERT_EQ(compat::WaitAny({returned}, 20000), 0);
  EXPECT_EQ(pool->FreeBuffers(BufferPool::kLarge), 1u);
  EXPECT_EQ(pool->BytesHeld(BufferPool::kLarge), 921600u);
  std::vector<Buffer::PtrType> mine;
  for (int i = 0; i < 5; ++i) mine.push_back(LargeBuffer(*pool));
  const uint64_t live = Buffer::LiveCount();
  mine.clear();
  EXPECT_EQ(pool->FreeBuffers(BufferPool::kLarge), 4u);
  EXPECT_EQ(Buffer::LiveCount(), live - 2);
  finish.Set();
  other.join();
  EXPECT_EQ(pool->FreeBuffers(BufferPool::kLarge), 4u);
  std::vector<Buffer*> taken;
  std::vector<Buffer::PtrType> again = Drain(*pool, BufferPool::kLarge, 0x80000);
  for (const Buffer::PtrType& buffer : again) taken.push_back(buffer.Get());
  EXPECT_NE(std::find(taken.begin(), taken.end(), kept), taken.end());
}

TEST(BufferPool, ConcurrentUseKeepsTheCountLimit) {
  ReferencePointer<BufferPool> pool = BufferPool::Instance();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&pool, t] {
      for (int i = 0; i < 2000; ++i) {
        Buffer::PtrType buffer = pool->Allocate(0);
        buffer->Reserve(size_t(100 + (i + t) % 7000));
        buffer->AppendUInt32(uint32_t(i));
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_LE(pool->FreeBuffers(BufferPool::kSmall), 256u);
  EXPECT_GE(pool->FreeBuffers(BufferPool::kSmall), 1u);
}

// Many threads take, grow and return buffers of one class at once, some of
// them holding two. While they run the class never counts more free buffers
// (or bytes) than its limits; once they have all returned theirs, the only
// memory and buffer objects left beyond the start are the free buffers, so
// nothing the class had no room for is kept by a thread; after the threads
// end the same holds. Every taken buffer is empty.
TEST(BufferPool, ThreadsAtOnceKeepNoMoreThanTheClassLimits) {
  struct Case {
    BufferPool::SizeClass size_class;
    uint32_t hint;
    size_t reserve;
    uint64_t capacity;  // after the reserve
    size_t limit;
    int threads;
  };
  const Case cases[] = {
      {BufferPool::kLarge, 0x80000, 600 << 10, 921600, 4, 8},
      {BufferPool::kMedium, 0x10000, 0x20000, 0x30000, 16, 24},
  };
  ReferencePointer<BufferPool> pool = BufferPool::Instance();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "class " << int(c.size_class) << ", " << c.threads << " threads");
    const std::vector<Buffer::PtrType> earlier = Drain(*pool, c.size_class, c.hint);
    const uint64_t live = Buffer::LiveCount();
    const uint64_t bytes = FlatMemory::TotalBytes();
    std::atomic<int> done_first{0};
    std::atomic<int> not_empty{0};
    std::barrier<> meet(c.threads + 1);
    auto work = [&](int t, int rounds) {
      for (int i = 0; i < rounds; ++i) {
        Buffer::PtrType buffer = pool->Allocate(c.hint);
        Buffer::PtrType second;
        if ((i + t) % 5 == 0) second = pool->Allocate(c.hint);
        for (Buffer* taken : {buffer.Get(), second.Get()}) {
          if (taken == nullptr) continue;
          if (taken->DataSize() != 0 || taken->ReadOffset() != 0 || taken->ContentId() != 0 ||
              (taken->Capacity() != 0 && taken->Capacity() != c.capacity)) {
            not_empty.fetch_add(1);
          }
          const uint32_t offset = taken->Reserve(c.reserve);
          taken->Data()[offset] = uint8_t(i);
          taken->SetContentId(uint64_t(i) + 1);
        }
      }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < c.threads; ++t) {
      threads.emplace_back([&, t] {
        work(t, 20000);
        done_first.fetch_add(1);
        meet.arrive_and_wait();  // all returned
        meet.arrive_and_wait();  // checked
        work(t, 5000);
      });
    }
    size_t most_free = 0;
    uint64_t most_held = 0;
    while (done_first.load() < c.threads) {
      most_free = std::max(most_free, pool->FreeBuffers(c.size_class));
      most_held = std::max<uint64_t>(most_held, pool->BytesHeld(c.size_class));
    }
    meet.arrive_and_wait();
    const size_t free_between = pool->FreeBuffers(c.size_class);
    EXPECT_LE(free_between, c.limit);
    EXPECT_EQ(pool->BytesHeld(c.size_class), free_between * c.capacity);
    EXPECT_EQ(FlatMemory::TotalBytes() - bytes, free_between * c.capacity);
    EXPECT_EQ(Buffer::LiveCount() - live, free_between);
    meet.arrive_and_wait();
    for (std::thread& thread : threads) thread.join();
    EXPECT_LE(most_free, c.limit);
    EXPECT_LE(most_held, c.limit * c.capacity);
    EXPECT_EQ(not_empty.load(), 0);
    const size_t free_after = pool->FreeBuffers(c.size_class);
    EXPECT_GE(free_after, 1u);
    EXPECT_LE(free_after, c.limit);
    EXPECT_EQ(pool->BytesHeld(c.size_class), free_after * c.capacity);
    EXPECT_EQ(FlatMemory::TotalBytes() - bytes, free_after * c.capacity);
    EXPECT_EQ(Buffer::LiveCount() - live, free_after);
  }
}

// A taken buffer holds one reference. Copies made and dropped on several
// threads at once give it back to the pool once, after the last of them.
TEST(BufferPool, ABufferSharedBetweenThreadsGoesBackOnce) {
  ReferencePointer<BufferPool> pool = BufferPool::Instance();
  const std::vector<Buffer::PtrType> earlier = Drain(*pool, BufferPool::kMedium, 0x10000);
  for (int round = 0; round < 50; ++round) {
    Buffer::PtrType buffer = pool->Allocate(0x10000);
    buffer->Reserve(0x20000);
    ASSERT_EQ(buffer->ReferenceCount(), 1);
    Buffer* const object = buffer.Get();
    const uint32_t reuse = buffer->ReuseCount();
    const uint64_t live = Buffer::LiveCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
      threads.emplace_back([held = buffer, t]() mutable {
        for (int i = 0; i < 200; ++i) {
          Buffer::PtrType copy(held);
          copy->Data()[t] = uint8_t(i);
        }
        held.Release();
      });
    }
    buffer.Release();
    for (std::thread& thread : threads) thread.join();
    ASSERT_EQ(pool->FreeBuffers(BufferPool::kMedium), 1u) << "round " << round;
    EXPECT_EQ(Buffer::LiveCount(), live);
    Buffer::PtrType again = pool->Allocate(0x10000);
    EXPECT_EQ(again.Get(), object);
    EXPECT_EQ(again->ReferenceCount(), 1);
    EXPECT_EQ(again->ReuseCount(), reuse + 1);
    EXPECT_EQ(again->DataSize(), 0u);
    EXPECT_EQ(pool->FreeBuffers(BufferPool::kMedium), 0u);
    Buffer::PtrType second = pool->Allocate(0x10000);  // not the same object twice
    EXPECT_NE(second.Get(), object);
  }
}

}  // namespace
}  // namespace Zantor
