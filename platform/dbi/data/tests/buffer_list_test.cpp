// The list of handed-out buffer addresses.
#include "platform/dbi/data/buffer_list.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "framework/base/buffer_pool.h"

namespace {

using Zantor::Buffer;
using Zantor::BufferPool;

// A counted block that reports its destruction.
class Block : public Zantor::ReferenceBaseClass<> {
 public:
  Block(size_t size, bool* destroyed) : bytes(size), destroyed_(destroyed) {}
  ~Block() override { *destroyed_ = true; }

  std::vector<uint8_t> bytes;

 private:
  bool* destroyed_;
};

Buffer::PtrType FilledBuffer(uint32_t size) {
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(size);
  buffer->Reserve(size);
  return buffer;
}

std::string AddRefError(const void* address, const Buffer::PtrType& buffer) {
  try {
    TDBIBufferList::AddRef(address, buffer);
  } catch (const Zantor::ZantorException& e) {
    return e.Message();
  }
  return "";
}

TEST(BufferListTest, AddressMustLieInsideTheBuffersData) {
  const Buffer::PtrType buffer = FilledBuffer(100);
  const uint8_t* start = buffer->Data();
  const Buffer::PtrType empty = BufferPool::Instance()->Allocate(100);
  const struct {
    const char* name;
    const void* address;
    const Buffer::PtrType* holder;
  } refused[] = {
      {"one past the end", start + 100, &buffer},
      {"before the start", start - 1, &buffer},
      {"null", nullptr, &buffer},
      {"a buffer without data", empty->Data(), &empty},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AddRefError(c.address, *c.holder), "TDBIBufferList::AddRef(): Bad buffer pointer.");
    EXPECT_FALSE(TDBIBufferList::Contains(c.address));
  }
  EXPECT_EQ(AddRefError(start, Buffer::PtrType()), "TDBIBufferList::AddRef(): Bad buffer pointer.");
  for (const uint8_t* address : {start, start + 99}) {
    EXPECT_EQ(AddRefError(address, buffer), "");
    EXPECT_TRUE(TDBIBufferList::Release(address));
  }
}

TEST(BufferListTest, EachRegistrationIsReleasedOnceAndTheLastOneDestroysTheOwner) {
  bool destroyed = false;
  const uint8_t* address;
  {
    const Zantor::ReferencePointer<Block> block(new Block(64, &destroyed));
    const TDBIBufferList::Owner owner(block);
    const std::vector<uint8_t>& bytes = block->bytes;
    address = bytes.data() + 10;
    TDBIBufferList::AddRef(address, owner, bytes.data(), bytes.size());
    TDBIBufferList::AddRef(address, owner, bytes.data(), bytes.size());
    // Ours twice, and one hold for the address whatever its count.
    EXPECT_EQ(owner->ReferenceCount(), 3);
  }
  EXPECT_EQ(TDBIBufferList::Count(address), 2u);
  EXPECT_TRUE(TDBIBufferList::Release(address));
  EXPECT_TRUE(TDBIBufferList::Contains(address));
  EXPECT_FALSE(destroyed);
  EXPECT_TRUE(TDBIBufferList::Release(address));
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(TDBIBufferList::Contains(address));
  EXPECT_FALSE(TDBIBufferList::Release(address));
  EXPECT_TRUE(TDBIBufferList::Release(nullptr));
}

TEST(BufferListTest, AFrameworkBufferStaysWithTheListUntilItsLastRelease) {
  Buffer* raw;
  const uint8_t* address;
  {
    const Buffer::PtrType buffer = FilledBuffer(32);
    for (uint32_t i = 0; i < 32; ++i) buffer->Data()[i] = uint8_t(i * 7);
    raw = buffer.Get();
    address = buffer->Data() + 4;
    TDBIBufferList::AddRef(address, buffer);
    TDBIBufferList::AddRef(address, buffer);
  }
  // Only the list holds it now.
  EXPECT_EQ(raw->ReferenceCount(), 1);
  EXPECT_EQ(address[0], 28);
  EXPECT_EQ(address[27], uint8_t(31 * 7));
  EXPECT_TRUE(TDBIBufferList::Release(address));
  EXPECT_EQ(raw->ReferenceCount(), 1);
  EXPECT_TRUE(TDBIBufferList::Release(address));
  EXPECT_FALSE(TDBIBufferList::Release(address));
}

TEST(BufferListTest, AnAddressRegisteredForAnotherOwnerIsRefused) {
  // Two owners of the same bytes: a buffer whose data moved leaves its
  // registered address to whatever gets that memory next.
  bool first_destroyed = false;
  bool second_destroyed = false;
  const Zantor::ReferencePointer<Block> block(new Block(16, &first_destroyed));
  const TDBIBufferList::Owner first(block);
  const TDBIBufferList::Owner second(new Block(0, &second_destroyed));
  const std::vector<uint8_t>& bytes = block->bytes;
  TDBIBufferList::AddRef(bytes.data(), first, bytes.data(), bytes.size());
  try {
    TDBIBufferList::AddRef(bytes.data(), second, bytes.data(), bytes.size());
    ADD_FAILURE() << "accepted";
  } catch (const Zantor::ZantorException& e) {
    EXPECT_EQ(e.Message(), "TDBIBufferList::AddRef(): Buffers not equal.");
  }
  EXPECT_EQ(TDBIBufferList::Count(bytes.data()), 1u);
  EXPECT_EQ(second->ReferenceCount(), 1);
  EXPECT_TRUE(TDBIBufferList::Release(bytes.data()));
  EXPECT_EQ(first->ReferenceCount(), 2);
}

TEST(BufferListTest, ThreadsRegisterAndReleaseTheSameAddresses) {
  const Buffer::PtrType buffer = FilledBuffer(16);
  std::atomic<int> failures{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 2000; ++i) {
        const void* address = buffer->Data() + i % 16;
        TDBIBufferList::AddRef(address, buffer);
        if (!TDBIBufferList::Release(address)) ++failures;
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  for (int i = 0; i < 16; ++i) EXPECT_FALSE(TDBIBufferList::Contains(buffer->Data() + i));
  EXPECT_EQ(buffer->ReferenceCount(), 1);
}

}  // namespace
