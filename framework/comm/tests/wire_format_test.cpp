#include "framework/comm/wire_format.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "framework/base/buffer_pool.h"

namespace Zantor {
namespace {

using RawHeader = uint8_t[kPacketHeaderSize];

void Fill(RawHeader& bytes, std::initializer_list<uint8_t> values) {
  std::memset(bytes, 0, kPacketHeaderSize);
  size_t i = 0;
  for (uint8_t value : values) bytes[i++] = value;
}

TEST(WireFormat, EncodesEveryFieldAtItsOffset) {
  PacketHeader header;
  header.packet_type = 2;
  header.flags = HeaderFlag::kAlways | HeaderFlag::kCompressed;
  header.request_id = 0x05'11223344ull;
  header.channel = 0x0102;
  header.encryption = 0x8F;
  header.payload_length = 0x0000000C;
  header.payload_type = -1;
  RawHeader bytes;
  header.Encode(bytes);
  const std::vector<uint8_t> expected{0x03, 0x02, 0x03, 0x05, 0x02, 0x01, 0x00, 0x8F, 0x0C, 0x00,
                                      0x00, 0x00, 0x44, 0x33, 0x22, 0x11, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + kPacketHeaderSize), expected);

  const PacketHeader back = PacketHeader::Decode(bytes);
  EXPECT_EQ(back.packet_type, 2);
  EXPECT_EQ(back.flags, 3);
  EXPECT_EQ(back.request_id, 0x05'11223344ull);
  EXPECT_EQ(back.channel, 0x0102);
  EXPECT_EQ(back.encryption, 0x8F);
  EXPECT_EQ(back.payload_length, 12u);
  EXPECT_EQ(back.payload_type, -1);
}

TEST(WireFormat, OnlyFortyBitsOfTheIdentifierTravel) {
  PacketHeader header;
  header.request_id = 0xAB'CD'00000007ull;
  RawHeader bytes;
  header.Encode(bytes);
  EXPECT_EQ(bytes[3], 0xCD);
  EXPECT_EQ(PacketHeader::Decode(bytes).request_id, 0xCD'00000007ull);
}

TEST(WireFormat, ReceivedFieldsGoIntoTheBuffer) {
  RawHeader bytes;
  Fill(bytes, {3, 9, 1, 0x05, 0x07, 0x00, 0, 0x80, 0, 0, 0, 0, 0x07, 0, 0, 0, 42, 0, 0, 0});
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(0);
  StoreHeaderFields(PacketHeader::Decode(bytes), *buffer);
  EXPECT_EQ(buffer->ContentId(), 0x05'00000007ull);
  EXPECT_EQ(buffer->Communication().packet_type, 9);
  EXPECT_EQ(buffer->Communication().logical_channel, 7);
  EXPECT_EQ(buffer->Communication().encryption, 0x80);
}

struct HeaderCase {
  const char* name;
  std::initializer_list<uint8_t> bytes;
  const char* error;  // null: accepted
  bool http;
};

TEST(WireFormat, CorruptHeadersAreRefusedAndHttpIsRecognised) {
  const HeaderCase cases[] = {
      {"plain request", {3, 1, 1, 0, 0, 0, 0, 0, 0x12, 0, 0, 0}, nullptr, false},
      {"empty payload", {3, 0, 1}, nullptr, false},
      {"largest allowed", {3, 0, 1, 0, 0, 0, 0, 0, 0x00, 0x00, 0x00, 0x04}, nullptr, false},
      {"protocol 4", {4, 1, 1, 0, 0, 0, 0, 0, 3}, "unknown protocol", false},
      {"protocol 0", {0}, "unknown protocol", false},
      {"PUT", {'P', 'U', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P', '/', '1'}, "unknown protocol", false},
      {"GET", {'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P', '/', '1'}, "unknown protocol", true},
      {"get lower case", {'g', 'e', 't', ' ', '/', ' ', 'H', 'T', 3, 0, 0, 0}, "unknown protocol", true},
      {"GeT mixed", {'G', 'e', 'T', ' ', 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, "unknown protocol", true},
      {"GET length 2", {'G', 'E', 'T', ' ', 0, 0, 0, 0, 2, 0, 0, 0}, "unknown protocol", false},
      {"GE", {'G', 'E', ' '}, "unknown protocol", false},
      {"2^31 bytes", {3, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0x80}, "payload too large", false},
      {"just above the limit", {3, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0x04}, "payload too large", false},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    RawHeader bytes;
    Fill(bytes, c.bytes);
    EXPECT_EQ(QualifiesAsHttp(bytes), c.http);
    if (c.error == nullptr) {
      EXPECT_NO_THROW(CheckHeader(bytes));
      continue;
    }
    try {
      CheckHeader(bytes);
      ADD_FAILURE() << "accepted";
    } catch (const BufferTransfer::BufferTransferException& e) {
      EXPECT_EQ(e.Message(), c.error);
      EXPECT_EQ(e.ErrorCode(), 0);
      EXPECT_EQ(e.ClassValue(), 0);
      // A copy keeps the header bytes for the catcher.
      const BufferTransfer::BufferTransferException copy(e);
      EXPECT_EQ(std::memcmp(copy.Header(), bytes, kPacketHeaderSize), 0);
    }
  }
}

}  // namespace
}  // namespace Zantor
