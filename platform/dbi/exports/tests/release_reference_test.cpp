// PlxDBI_ReleaseReference gives back what the library registered in its buffer list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/base/buffer_pool.h"
#include "platform/dbi/data/buffer_list.h"
#include "platform/dbi/include/PlxDBI.h"

namespace {

class Block : public Zantor::ReferenceBaseClass<> {
 public:
  explicit Block(bool* destroyed) : bytes(32), destroyed_(destroyed) {}
  ~Block() override { *destroyed_ = true; }

  std::vector<uint8_t> bytes;

 private:
  bool* destroyed_;
};

std::string LastErrorText() {
  TPlxDBIErrorInfo info{};
  return PlxDBIGetLastError(&info) ? info.Message : "";
}

TEST(ReleaseReferenceTest, EachRegistrationIsGivenBackOnceThenTheAddressIsUnknown) {
  bool destroyed = false;
  const uint8_t* address;
  {
    const Zantor::ReferencePointer<Block> block(new Block(&destroyed));
    address = block->bytes.data() + 31;
    for (int i = 0; i < 2; ++i) {
      TDBIBufferList::AddRef(address, TDBIBufferList::Owner(block), block->bytes.data(), block->bytes.size());
    }
  }
  EXPECT_TRUE(PlxDBI_ReleaseReference(address));
  EXPECT_EQ(LastErrorText(), "");
  EXPECT_FALSE(destroyed);
  EXPECT_TRUE(PlxDBI_ReleaseReference(address));
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(PlxDBI_ReleaseReference(address));
  EXPECT_EQ(LastErrorText(), "PlxDBI_ReleaseReference: Invalid pointer.");
  EXPECT_TRUE(PlxDBI_ReleaseReference(nullptr));
  EXPECT_EQ(LastErrorText(), "");
}

TEST(ReleaseReferenceTest, AFrameworkBufferHandedOutTwice) {
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(64);
  buffer->Reserve(64);
  const uint8_t* first = buffer->Data();
  const uint8_t* second = buffer->Data() + 63;
  TDBIBufferList::AddRef(first, buffer);
  TDBIBufferList::AddRef(second, buffer);
  Zantor::Buffer* raw = buffer.Get();
  buffer.Release();
  // Each address holds the buffer on its own.
  EXPECT_EQ(raw->ReferenceCount(), 2);
  EXPECT_TRUE(PlxDBI_ReleaseReference(second));
  EXPECT_EQ(raw->ReferenceCount(), 1);
  EXPECT_FALSE(PlxDBI_ReleaseReference(second));
  EXPECT_TRUE(PlxDBI_ReleaseReference(first));
  EXPECT_FALSE(TDBIBufferList::Contains(first));
}

}  // namespace
