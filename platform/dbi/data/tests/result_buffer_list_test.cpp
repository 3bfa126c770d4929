// Values of a packet handed out through the buffer list outlive the packet's
// result.
#include <gtest/gtest.h>

#include <string>

#include "framework/base/exception.h"
#include "platform/dbi/data/buffer_list.h"
#include "platform/dbi/data/tests/result_builder.h"

namespace {

using namespace result_test;

std::string AddRefError(const void* address, const Zantor::Buffer::PtrType& buffer) {
  try {
    TDBIBufferList::AddRef(address, buffer);
  } catch (const Zantor::ZantorException& e) {
    return e.Message();
  }
  return "";
}

Zantor::Buffer::PtrType ResultWithText(TPlxDataPacket& packet, const char* text) {
  ResultBuilder result(2, 1);
  Bytes value = Of<int32_t>(int32_t(std::char_traits<char>::length(text)));
  for (const char* c = text; *c; ++c) value.insert(value.end(), {uint8_t(*c), 0});
  value.insert(value.end(), {0, 0});
  result.Bookmark(0).Entry(0, value).End();
  Zantor::Buffer::PtrType buffer = result.Take();
  packet.TakeResult(buffer);
  return buffer;
}

TEST(ResultBufferList, AHandedOutValueKeepsItsResultUntilTheLastRelease) {
  auto packet = PacketOf({10});
  const uint8_t* value;
  Zantor::Buffer* raw;
  {
    const Zantor::Buffer::PtrType result = ResultWithText(*packet, "kept");
    raw = result.Get();
    value = packet->RecordAt(0).Values[0];
    TDBIBufferList::AddRef(value, result);
    TDBIBufferList::AddRef(value, result);
  }
  // The next transfer and a clear drop the packet's hold.
  ResultWithText(*packet, "next");
  packet->ClearResult();
  EXPECT_EQ(raw->ReferenceCount(), 1);
  const TPlxValueData units = StringUnits(value);
  EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(units.Data), units.Size), u"kept");
  EXPECT_TRUE(TDBIBufferList::Release(value));
  EXPECT_EQ(TDBIBufferList::Count(value), 1u);
  EXPECT_EQ(raw->ReferenceCount(), 1);
  EXPECT_TRUE(TDBIBufferList::Release(value));
  EXPECT_FALSE(TDBIBufferList::Contains(value));
  EXPECT_FALSE(TDBIBufferList::Release(value));
}

TEST(ResultBufferList, OnlyAddressesInsideTheResultAndOnlyForOneResult) {
  auto packet = PacketOf({10});
  auto other_packet = PacketOf({10});
  const Zantor::Buffer::PtrType result = ResultWithText(*packet, "a");
  const Zantor::Buffer::PtrType other = ResultWithText(*other_packet, "b");
  const uint8_t* start = result->Data();
  EXPECT_EQ(AddRefError(start + result->DataSize(), result), "TDBIBufferList::AddRef(): Bad buffer pointer.");
  EXPECT_EQ(AddRefError(start + result->DataSize() - 1, result), "");
  const uint8_t* last = start + result->DataSize() - 1;
  // The other result is not where the address lies; as the owner of the same
  // bytes it is another buffer.
  EXPECT_EQ(AddRefError(last, other), "TDBIBufferList::AddRef(): Bad buffer pointer.");
  try {
    TDBIBufferList::AddRef(last, TDBIBufferList::Owner(other), start, result->DataSize());
    ADD_FAILURE() << "registered for two buffers";
  } catch (const Zantor::ZantorException& e) {
    EXPECT_EQ(e.Message(), "TDBIBufferList::AddRef(): Buffers not equal.");
  }
  EXPECT_EQ(TDBIBufferList::Count(last), 1u);
  EXPECT_EQ(other->ReferenceCount(), 2);  // ours and the other packet's
  EXPECT_TRUE(TDBIBufferList::Release(last));
  EXPECT_FALSE(TDBIBufferList::Contains(last));
}

}  // namespace
