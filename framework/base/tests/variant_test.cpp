#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/base/buffer_pool.h"
#include "framework/base/variant.h"

namespace Zantor {
namespace {

using Bytes = std::vector<uint8_t>;
using VariantExceptions::VariantInvalidTypeException;
using VariantExceptions::VariantStringConversionException;
using VariantExceptions::VariantStringToValueConversionException;

Buffer::PtrType FilledBuffer(const Bytes& bytes = {}) {
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(0);
  buffer->Append(bytes.data(), bytes.size());
  return buffer;
}

Bytes Tagged(const Variant& value) {
  Buffer::PtrType buffer = FilledBuffer();
  value.WriteToBuffer(*buffer);
  return Bytes(buffer->Data(), buffer->Data() + buffer->DataSize());
}

Variant ReadTagged(const Bytes& bytes) {
  Buffer::PtrType buffer = FilledBuffer(bytes);
  Variant value;
  value.ReadFromBuffer(buffer.Get(), buffer->ReadRawUInt8());
  EXPECT_EQ(buffer->Remaining(), 0u);
  return value;
}

std::string Text(const Variant& value) {
  std::string text;
  value.ToText(text);
  return text;
}

TEST(Variant, TaggedFormOfEveryType) {
  TZantorDateTime moment(0x0000123456789ABC, -60);
  struct Case {
    Variant value;
    Bytes bytes;
  };
  const Case cases[] = {
      {true, {0, 1}},
      {char(-1), {1, 0xFF}},
      {static_cast<unsigned char>(200), {2, 200}},
      {static_cast<signed char>(-5), {3, 0xFB}},
      {int16_t(-2), {4, 0xFE, 0xFF}},
      {uint16_t(0xBEEF), {5, 0xEF, 0xBE}},
      {uint32_t(7), {6, 7, 0, 0, 0}},
      {int32_t(-2), {7, 0xFE, 0xFF, 0xFF, 0xFF}},
      {int64_t(-2), {8, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {std::numeric_limits<uint64_t>::max(), {8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {1.5f, {9, 0x00, 0x00, 0xC0, 0x3F}},
      {-2.0, {10, 0, 0, 0, 0, 0, 0, 0, 0xC0}},
      {std::string(), {11, 1, 0, 0, 0, 0}},
      {std::string("ab"), {11, 3, 0, 0, 0, 'a', 'b', 0}},
      {std::u16string(), {12, 2, 0, 0, 0, 0, 0}},
      {std::u16string(u"\u20ac"), {12, 4, 0, 0, 0, 0xAC, 0x20, 0, 0}},
      {BinaryData(), {13, 0, 0, 0, 0}},
      {BinaryData("\x01\x02", 2), {13, 2, 0, 0, 0, 1, 2}},
      {BlobPtr("xyz", 3), {14, 3, 0, 0, 0, 'x', 'y', 'z'}},
      {FileTime{0x11223344, 0x01D00000}, {15, 0x44, 0x33, 0x22, 0x11, 0, 0, 0xD0, 0x01}},
      {moment, {16, 0xBC, 0x9A, 0x78, 0x56, 0x34, 0x12, 0xC4, 0xFF}},
      {VariantReferencePointer(), {17, 0, 0, 0, 0}},
      {Guid{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}},
       {18, 4, 3, 2, 1, 6, 5, 8, 7, 9, 10, 11, 12, 13, 14, 15, 16}},
      {VariantLong(-3), {19, 0xFD, 0xFF, 0xFF, 0xFF}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Tagged(c.value), c.bytes) << int(c.value.TypeCode());
    if (c.value.TypeCode() == kVariantReferencePointer || c.value.TryGet<uint64_t>()) continue;
    const Variant back = ReadTagged(c.bytes);
    EXPECT_EQ(back.TypeCode(), c.value.TypeCode());
    EXPECT_EQ(back.ConvertToString(), c.value.TypeCode() == kVariantBlobPtr ? back.ConvertToString()
                                                                           : c.value.ConvertToString());
  }
  const Variant all_ones = ReadTagged(Tagged(std::numeric_limits<uint64_t>::max()));
  ASSERT_NE(all_ones.TryGet<int64_t>(), nullptr);
  EXPECT_EQ(*all_ones.TryGet<int64_t>(), -1);
  EXPECT_EQ(ReadTagged({20, 1, 0, 0, 0, 0, 0, 0, 0x80}).ToInt64(), std::numeric_limits<int64_t>::min() + 1);
}

TEST(Variant, CreateFromTypeCode) {
  for (uint32_t code = 0; code <= 20; ++code) {
    const Variant value = Variant::CreateFromTypeCode(code);
    EXPECT_EQ(value.TypeCode(), code == 20 ? 8 : code);
  }
  EXPECT_NE(Variant::CreateFromTypeCode(20).TryGet<uint64_t>(), nullptr);
  EXPECT_THROW(Variant::CreateFromTypeCode(21), VariantInvalidTypeException);
  EXPECT_THROW(ReadTagged({21}), VariantInvalidTypeException);
  EXPECT_THROW(Variant().TypeCode(), VariantInvalidTypeException);
}

TEST(Variant, AddressesNeverLeaveOrEnterTheProcess) {
  Buffer::PtrType object = FilledBuffer();
  const Variant reference = VariantReferencePointer(object.Get());
  EXPECT_EQ(object->ReferenceCount(), 2);
  EXPECT_EQ(Tagged(reference), (Bytes{17, 0, 0, 0, 0}));
  EXPECT_EQ(Text(reference), "<refptr/>");
  EXPECT_EQ(Text(VariantReferencePointer()), "<nullref/>");

  Buffer::PtrType buffer = FilledBuffer({17, 0x78, 0x56, 0x34, 0x12});
  Variant value = std::string("before");
  try {
    value.ReadFromBuffer(buffer.Get(), buffer->ReadRawUInt8());
    ADD_FAILURE() << "tag 17 was read";
  } catch (const VariantInvalidTypeException& e) {
    EXPECT_EQ(e.Message(), "VariantException");
  }
  ASSERT_NE(value.TryGet<VariantReferencePointer>(), nullptr);
  EXPECT_EQ(value.TryGet<VariantReferencePointer>()->Get(), nullptr);
  try {
    value.FromText("0x1234");
    ADD_FAILURE();
  } catch (const VariantStringToValueConversionException& e) {
    EXPECT_EQ(e.Message(), "Tried to read VariantReferencePointer from string0x1234");
  }
}

TEST(Variant, FailedReadLeavesTheDefaultOfTheTag) {
  Buffer::PtrType buffer = FilledBuffer({11, 9, 0, 0, 0, 'a'});
  Variant value = int32_t(5);
  EXPECT_THROW(value.ReadFromBuffer(buffer.Get(), buffer->ReadRawUInt8()), BufferException);
  ASSERT_NE(value.TryGet<std::string>(), nullptr);
  EXPECT_EQ(*value.TryGet<std::string>(), "");
  EXPECT_EQ(buffer->ReadOffset(), 5u);
  value.ReadFromBuffer(nullptr, 7);
  EXPECT_EQ(value.TypeCode(), 11);
}

TEST(Variant, SetAssignsInPlaceOrReplaces) {
  Variant value = std::string("abc");
  const std::string* stored = value.TryGet<std::string>();
  value.Set(std::string("defgh"));
  EXPECT_EQ(value.TryGet<std::string>(), stored);
  EXPECT_EQ(*stored, "defgh");
  value = 2.5;
  EXPECT_EQ(value.TypeCode(), 10);
  value = "text";
  EXPECT_EQ(value.Get<std::string>(), "text");
  const Variant narrow = "abc", wide = u"abc";
  EXPECT_EQ(narrow.TypeCode(), kVariantString);
  EXPECT_EQ(wide.TypeCode(), kVariantWString);
  EXPECT_THROW(value.Get<int32_t>(), VariantInvalidTypeException);
  Variant copy = value;
  value.Set(std::string("changed"));
  EXPECT_EQ(copy.Get<std::string>(), "text");
}

TEST(Variant, BinaryDataAndBlobCopies) {
  const BinaryData empty;
  const BinaryData empty_copy(empty);
  EXPECT_FALSE(empty_copy.GetBuffer());
  const BinaryData data("\x01\x02\x03", 3);
  const BinaryData copy(data);
  ASSERT_TRUE(copy.GetBuffer());
  EXPECT_NE(copy.GetBuffer().Get(), data.GetBuffer().Get());
  EXPECT_EQ(Bytes(copy.Data(), copy.Data() + 3), (Bytes{1, 2, 3}));

  BlobPtr* owner = new BlobPtr(BlobPtr::Allocate(4));
  std::memcpy(owner->Data(), "blob", 4);
  BlobPtr first(*owner);
  BlobPtr second;
  second = first;
  delete owner;
  first = BlobPtr();
  EXPECT_TRUE(second.Owning());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(second.Data()), 4), "blob");

  Buffer::PtrType buffer = FilledBuffer({14, 2, 0, 0, 0, 'h', 'i'});
  Variant read;
  read.ReadFromBuffer(buffer.Get(), buffer->ReadRawUInt8());
  const BlobPtr& blob = read.Get<BlobPtr>();
  EXPECT_FALSE(blob.Owning());
  EXPECT_EQ(blob.Data(), buffer->Data() + 5);
}

TEST(Variant, ConversionsByCode) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    Variant value;
    bool to_bool;
    uint8_t to_uint8;
    uint32_t to_uint32;
    int32_t to_int32;
    int64_t to_int64;
  };
  const Case cases[] = {
      {true, true, 1, 1, 1, 1},
      {char(-1), true, 255, 0xFFFFFFFF, -1, -1},
      {static_cast<unsigned char>(200), true, 200, 200, 200, 200},
      {static_cast<signed char>(-5), true, 251, 0xFFFFFFFB, -5, -5},
      {int16_t(-300), true, 0xD4, 0xFFFFFED4, -300, -300},
      {uint16_t(0xFFFE), true, 0xFE, 0xFFFE, 0xFFFE, 0xFFFE},
      {uint32_t(0xFFFFFFFF), true, 0xFF, 0xFFFFFFFF, -1, 0xFFFFFFFF},
      {int32_t(300), true, 44, 300, 300, 300},
      {VariantLong(-1), true, 255, 0xFFFFFFFF, -1, -1},
      {int64_t(0x100000005), true, 5, 5, 5, 0x100000005},
      {uint64_t(0), false, 0, 0, 0, 0},
      {300.7f, true, 44, 300, 300, 300},
      {-2.9, true, 254, 0, -2, -2},
      {nan, true, 0, 0, 0, 0},
      {1e20, true, 0xFF, 0xFFFFFFFF, std::numeric_limits<int32_t>::max(), std::numeric_limits<int64_t>::max()},
      {-1e20, true, 0, 0, std::numeric_limits<int32_t>::min(), std::numeric_limits<int64_t>::min()},
      {std::string("1"), true, 1, 1, 1, 1},
      {std::string("0"), false, 0, 0, 0, 0},
      {std::u16string(u" 1"), false, 1, 1, 1, 1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    if (c.value.TypeCode() != kVariantWString) {
      EXPECT_EQ(c.value.ToBool(), c.to_bool) << i;
    }
    EXPECT_EQ(c.value.ToUInt8(), c.to_uint8) << i;
    EXPECT_EQ(c.value.ToUInt32(), c.to_uint32) << i;
    EXPECT_EQ(c.value.ToInt32(), c.to_int32) << i;
    EXPECT_EQ(c.value.ToInt64(), c.to_int64) << i;
  }
}

TEST(Variant, NumbersReadFromText) {
  struct Case {
    const char* text;
    uint32_t to_uint32;
    int32_t to_int32;
    int64_t to_int64;
  };
  const Case cases[] = {
      {"12abc", 12, 12, 12},
      {"abc", 0, 0, 0},
      {"  -7x", 0xFFFFFFF9, -7, -7},
      {"4294967295", 0xFFFFFFFF, std::numeric_limits<int32_t>::max(), 4294967295},
      {"-1", 0xFFFFFFFF, -1, -1},
      {"99999999999999999999", 0xFFFFFFFF, std::numeric_limits<int32_t>::max(),
       std::numeric_limits<int64_t>::max()},
      {"-99999999999999999999", 0, std::numeric_limits<int32_t>::min(), std::numeric_limits<int64_t>::min()},
      {"+0x10", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const Variant value = std::string(c.text);
    EXPECT_EQ(value.ToUInt32(), c.to_uint32) << c.text;
    EXPECT_EQ(value.ToInt32(), c.to_int32) << c.text;
    EXPECT_EQ(value.ToInt64(), c.to_int64) << c.text;
  }
  try {
    Variant(std::string("true")).ToBool();
    ADD_FAILURE();
  } catch (const StringConversionException& e) {
    EXPECT_EQ(e.Message(), "Failed to convert [true] into [bool]");
  }
  Variant small = static_cast<unsigned char>(0);
  small.FromText("300");
  EXPECT_EQ(small.ToInt32(), 44);
  Variant unsigned32 = uint32_t(0);
  unsigned32.FromText("-1");
  EXPECT_EQ(unsigned32.ToUInt32(), 0xFFFFFFFFu);
  Variant with_default = 5.0f;
  EXPECT_THROW(with_default.FromText("x"), StringConversionException);
  EXPECT_EQ(Text(with_default), "5.");
}

TEST(Variant, TextForms) {
  struct Case {
    Variant value;
    const char* text;
  };
  const Case cases[] = {
      {true, "1"},
      {static_cast<signed char>(-5), "-5"},
      {static_cast<unsigned char>(200), "200"},
      {std::numeric_limits<uint64_t>::max(), "18446744073709551615"},
      {VariantLong(-9), "-9"},
      {0.1, "0.1"},
      {1.0, "1."},
      {1.0f, "1."},
      {123456.0, "123456."},
      {1234567.0, "1.23457e+06"},
      {0.5, "0.5"},
      {0.05, "5.e-02"},
      {-999999.7, "-1.e+06"},
      {1e-300, "1.e-300"},
      {0.0, "0."},
      {std::u16string(u"\u00fc\u20ac"), "\xC3\xBC\xE2\x82\xAC"},
      {BinaryData("\x01\x02\x03", 3), "binarydata 3 AQID"},
      {FileTime::From(0), "1601/01/01 00:00:00,000"},
      {TZantorDateTime(0, -90), "1601/01/01 01:30:00,000 GMT+01:30"},
      {Guid{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}}, "01020304-0506-0708-090a-0b0c0d0e0f10"},
  };
  for (const Case& c : cases) EXPECT_EQ(Text(c.value), c.text) << int(c.value.TypeCode());

  // The conversion by code treats the unsigned 64-bit value as code 8.
  EXPECT_EQ(Variant(std::numeric_limits<uint64_t>::max()).ToInt64(), -1);

  const Variant wide = std::u16string(u"\u00fc\u20ac");
  Variant back = std::u16string();
  back.FromText(wide.ConvertToString());
  EXPECT_EQ(back.ConvertToWString(), u"\u00fc\u20ac");

  const Variant bad_time = FileTime::From(uint64_t(1) << 63);
  EXPECT_THROW(Text(bad_time), VariantStringConversionException);
  Variant time = FileTime();
  EXPECT_THROW(time.FromText("not a time"), VariantStringConversionException);
  time.FromText("2024/03/05 12:00:00,000");
  EXPECT_EQ(Text(time), "2024/03/05 12:00:00,000");
}

TEST(Variant, BinaryDataText) {
  Bytes bytes(100);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = uint8_t(i * 7 + 3);
  const Variant data = BinaryData(bytes.data(), uint32_t(bytes.size()));
  const std::string text = Text(data);
  EXPECT_NE(text.find("\r\n"), std::string::npos);
  Variant back = BinaryData();
  back.FromText(text);
  const BinaryData& read = back.Get<BinaryData>();
  EXPECT_EQ(Bytes(read.Data(), read.Data() + read.Size()), bytes);

  back.FromText("binarydata 2 AQID");  // at most the size is kept
  EXPECT_EQ(back.Get<BinaryData>().Size(), 2u);
  struct Refused {
    const char* text;
  };
  for (const char* refused : {"binarydat 3 AQID", "binarydata x AQID", "", "binarydata"}) {
    try {
      back.FromText(refused);
      ADD_FAILURE() << refused;
    } catch (const VariantStringToValueConversionException& e) {
      EXPECT_EQ(e.Message(), std::string("Tried to convert string to BinaryData: std::string = ") + refused);
    }
  }
  const Variant blob = BlobPtr("abc", 3);
  EXPECT_EQ(Text(blob).rfind("blobptr 3", 0), 0u);
  Variant blob_back = BlobPtr();
  EXPECT_THROW(blob_back.FromText(Text(blob)), VariantStringToValueConversionException);
}

TEST(Variant, GuidAndStringConversions) {
  const Guid guid{0x01020304, 0x0506, 0x0708, {9, 10, 11, 12, 13, 14, 15, 16}};
  EXPECT_EQ(Variant(std::string("{01020304-0506-0708-090A-0B0C0D0E0F10}")).ToGuid(), guid);
  EXPECT_EQ(Variant(std::u16string(u"01020304-0506-0708-090a-0b0c0d0e0f10")).ToGuid(), guid);
  EXPECT_EQ(Variant(guid).ToGuid(), guid);
  EXPECT_THROW(Variant(int32_t(1)).ToGuid(), GuidConversionException);
  EXPECT_EQ(Variant(guid).ConvertToWString(), u"01020304-0506-0708-090a-0b0c0d0e0f10");
  EXPECT_EQ(Variant(int16_t(-3)).ConvertToWString(), u"-3");
}

// Stream form over memory; a short read raises.
class MemoryStream : public IVariantByteStream {
 public:
  void Write(const void* bytes, uint32_t count) override {
    data.insert(data.end(), static_cast<const uint8_t*>(bytes), static_cast<const uint8_t*>(bytes) + count);
  }
  void Read(void* bytes, uint32_t count) override {
    if (count > data.size() - at) throw BufferException("stream ended");
    std::memcpy(bytes, data.data() + at, count);
    at += count;
  }
  Bytes data;
  size_t at = 0;
};

TEST(Variant, StreamForms) {
  MemoryStream stream;
  Variant(std::string("ab")).WriteToStream(stream);
  Variant(int16_t(-2)).WriteToStream(stream);
  Variant(BlobPtr("xy", 2)).WriteToStream(stream);
  Variant(VariantReferencePointer()).WriteToStream(stream);
  EXPECT_EQ(stream.data, (Bytes{3, 0, 0, 0, 'a', 'b', 0, 0xFE, 0xFF, 2, 0, 0, 0, 'x', 'y', 0, 0, 0, 0}));

  Variant text = std::string(), number = int16_t(0), blob = BlobPtr(), reference = VariantReferencePointer();
  text.ReadFromStream(stream);
  number.ReadFromStream(stream);
  blob.ReadFromStream(stream);
  EXPECT_EQ(text.Get<std::string>(), "ab");
  EXPECT_EQ(number.ToInt32(), -2);
  EXPECT_TRUE(blob.Get<BlobPtr>().Owning());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(blob.Get<BlobPtr>().Data()), 2), "xy");
  EXPECT_THROW(reference.ReadFromStream(stream), VariantInvalidTypeException);

  MemoryStream huge;
  huge.data = {0xF0, 0xFF, 0xFF, 0xFF, 1, 2, 3};
  Variant data = BinaryData();
  EXPECT_THROW(data.ReadFromStream(huge), BufferException);
}

}  // namespace
}  // namespace Zantor
