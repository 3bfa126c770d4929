#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include "framework/base/buffer_pool.h"
#include "framework/comm/command_result.h"
#include "framework/comm/crypt_helper.h"
#include "framework/comm/payload_compression.h"
#include "framework/comm/raw_transfer.h"
#include "framework/comm/socket_settings.h"
#include "framework/comm/tests/channel_support.h"
#include "framework/comm/tests/test_bytes.h"
#include "framework/comm/tests/socket_pair.h"

namespace Zantor {
namespace {

using channel_test::NewBuffer;

using test_bytes::BufferOf;
using test_bytes::BytesOf;

std::vector<uint8_t> RandomBytes(size_t count) {
  std::mt19937 random(count);
  std::vector<uint8_t> bytes(count);
  for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(random());
  return bytes;
}

// A zlib stream of the bytes with a trailer stating `stated`.
std::vector<uint8_t> Compressed(const std::vector<uint8_t>& bytes, uint32_t stated, uint32_t magic = kCompressionMagic) {
  uLongf length = compressBound(bytes.size());
  std::vector<uint8_t> out(length + 8);
  EXPECT_EQ(compress(out.data(), &length, bytes.data(), bytes.size()), Z_OK);
  out.resize(length);
  for (uint32_t value : {stated, magic}) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }
  return out;
}

// ---- Compression ----

TEST(PayloadCompressionTest, OnlyPayloadsThatShrinkAreCompressed) {
  for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>(95, 0), RandomBytes(96), std::vector<uint8_t>()}) {
    Buffer::PtrType buffer = BufferOf(bytes);
    Buffer* before = buffer.Get();
    EXPECT_FALSE(CompressPayload(buffer)) << bytes.size();
    EXPECT_EQ(buffer.Get(), before);
    EXPECT_EQ(BytesOf(*buffer), bytes);
  }
}

TEST(PayloadCompressionTest, RoundTripKeepsThePacketFields) {
  const std::vector<uint8_t> zeros(1000, 0);
  Buffer::PtrType original = BufferOf(zeros);
  original->SetContentId(0x12345678ABull);
  original->Communication() = {PacketType::Request, 4, BufferCommunication::kCompressionPermitted, 0, 6, 77};
  Buffer::PtrType buffer = original;
  ASSERT_TRUE(CompressPayload(buffer));
  EXPECT_NE(buffer.Get(), original.Get());
  EXPECT_EQ(BytesOf(*original), zeros);  // the old buffer is untouched
  const std::vector<uint8_t> packed = BytesOf(*buffer);
  ASSERT_GT(packed.size(), 8u);
  EXPECT_EQ(std::vector<uint8_t>(packed.end() - 8, packed.end()),
            (std::vector<uint8_t>{0xE8, 0x03, 0, 0, 0xFF, 0x88, 0x44, 0x33}));
  EXPECT_EQ(buffer->Communication().flags,
            uint32_t(BufferCommunication::kCompressionPermitted | BufferCommunication::kCompressed));
  EXPECT_EQ(buffer->ContentId(), 0x12345678ABull);
  EXPECT_EQ(buffer->Communication().command, 77u);

  ASSERT_TRUE(DecompressPayload(buffer));
  EXPECT_EQ(BytesOf(*buffer), zeros);
  EXPECT_EQ(buffer->Communication().flags, uint32_t(BufferCommunication::kCompressionPermitted));
  EXPECT_EQ(buffer->Communication().packet_type, PacketType::Request);
  EXPECT_EQ(buffer->Communication().logical_channel, 4);
  EXPECT_EQ(buffer->ContentId(), 0x12345678ABull);
}

TEST(PayloadCompressionTest, DecompressionRefusals) {
  const std::vector<uint8_t> data = RandomBytes(300);
  std::vector<uint8_t> corrupt = Compressed(data, 300);
  corrupt[corrupt.size() / 2] ^= 0xFF;
  struct Case {
    const char* what;
    std::vector<uint8_t> payload;
  };
  const Case cases[] = {
      {"seven bytes", {1, 2, 3, 0xFF, 0x88, 0x44, 0x33}},
      {"wrong magic", Compressed(data, 300, 0x334488FE)},
      {"stated more than inflated", Compressed(data, 301)},
      {"stated less than inflated", Compressed(data, 299)},
      {"stated above the payload limit", Compressed(data, MaxPayloadBytes() + 1)},
      {"stated 2^31", Compressed(data, 0x80000000u)},
      {"corrupt stream", corrupt},
  };
  for (const Case& c : cases) {
    Buffer::PtrType buffer = BufferOf(c.payload);
    Buffer* before = buffer.Get();
    EXPECT_FALSE(DecompressPayload(buffer)) << c.what;
    EXPECT_EQ(buffer.Get(), before) << c.what;
    EXPECT_EQ(BytesOf(*buffer), c.payload) << c.what;
  }
  Buffer::PtrType empty = BufferOf({0, 0, 0, 0, 0xFF, 0x88, 0x44, 0x33});
  ASSERT_TRUE(DecompressPayload(empty));  // stated 0: an empty payload
  EXPECT_EQ(empty->DataSize(), 0u);
}

TEST(PayloadCompressionTest, ACallersLimitRefusesLargerStatedLengths) {
  const std::vector<uint8_t> data = RandomBytes(300);
  Buffer::PtrType at = BufferOf(Compressed(data, 300));
  ASSERT_TRUE(DecompressPayload(at, 300));
  EXPECT_EQ(BytesOf(*at), data);
  const std::vector<uint8_t> payload = Compressed(data, 300);
  Buffer::PtrType above = BufferOf(payload);
  EXPECT_FALSE(DecompressPayload(above, 299));
  EXPECT_EQ(BytesOf(*above), payload);
}

// Refuses the compressed payload in this process with only 16 MiB of address
// space to spare: 0 when refused and left as it was, 2 for an exception.
int RefusedWithLittleRoom(const std::vector<uint8_t>& payload) {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  statm >> pages;
  const rlim_t room = pages * static_cast<size_t>(sysconf(_SC_PAGESIZE)) + (16u << 20);
  const rlimit limit{room, room};
  if (setrlimit(RLIMIT_AS, &limit) != 0) return 3;
  try {
    Buffer::PtrType buffer = BufferOf(payload);
    return !DecompressPayload(buffer) && BytesOf(*buffer) == payload ? 0 : 1;
  } catch (...) {
    return 2;
  }
}

// A stream's stated length beyond what it can inflate to is refused before
// anything is allocated; the most compressible payload still inflates.
TEST(PayloadCompressionTest, AStatedLengthBeyondTheStreamsReachIsRefusedUnallocated) {
  const std::vector<uint8_t> zeros(8u << 20, 0);
  uLongf length = compressBound(zeros.size());
  std::vector<uint8_t> packed(length);
  ASSERT_EQ(compress2(packed.data(), &length, zeros.data(), zeros.size(), Z_BEST_COMPRESSION), Z_OK);
  packed.resize(length);
  for (uint32_t value : {static_cast<uint32_t>(zeros.size()), kCompressionMagic})
    for (int i = 0; i < 4; ++i) packed.push_back(static_cast<uint8_t>(value >> (8 * i)));
  Buffer::PtrType densest = BufferOf(packed);
  ASSERT_TRUE(DecompressPayload(densest)) << "ratio " << zeros.size() / length;
  EXPECT_EQ(densest->DataSize(), zeros.size());

  // A 300-byte stream stating the payload limit.
  const std::vector<uint8_t> small = Compressed(RandomBytes(300), MaxPayloadBytes());
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(_exit(RefusedWithLittleRoom(small)), ::testing::ExitedWithCode(0), "");
}

// ---- Raw buffer records ----

TEST_F(SocketPairTest, PlainRecordsUpToFourMegabytes) {
  Buffer::PtrType empty = NewBuffer();
  ASSERT_TRUE(WriteBufferToStream(&client_, empty.Get()));
  uint8_t head[4];
  server_->ReceiveAll(head, 4);
  EXPECT_EQ(std::vector<uint8_t>(head, head + 4), std::vector<uint8_t>(4, 0));

  const std::vector<uint8_t> big = RandomBytes(kMaxRawRecordBytes);
  Buffer::PtrType largest = BufferOf(big);
  std::thread writer([&] { EXPECT_TRUE(WriteBufferToStream(&client_, largest.Get())); });
  Buffer::PtrType read = ReadBufferFromStream(server_);
  writer.join();
  ASSERT_TRUE(read);
  EXPECT_EQ(BytesOf(*read), big);

  largest->AppendUInt8(0);
  EXPECT_FALSE(WriteBufferToStream(&client_, largest.Get()));
  EXPECT_FALSE(WriteBufferToStream(nullptr, largest.Get()));
  EXPECT_FALSE(WriteBufferToStream(&client_, nullptr));
  const uint8_t too_long[] = {0x01, 0x00, 0x40, 0x00, 'x'};  // 4194305
  client_.SendAll(too_long, sizeof too_long);
  EXPECT_FALSE(ReadBufferFromStream(server_));
  uint8_t rest = 0;
  server_->ReceiveAll(&rest, 1);  // the payload was left unread
  EXPECT_EQ(rest, 'x');
  EXPECT_FALSE(ReadBufferFromStream(nullptr));
}

TEST_F(SocketPairTest, EncryptedRecords) {
  ReferencePointer<CommunicationCryptHelper> cipher(new CommunicationCryptHelper);
  Buffer::PtrType buffer = BufferOf({1, 2, 3});
  EXPECT_FALSE(WriteEncryptedBufferToStream(&client_, buffer.Get(), cipher.Get()));  // no cipher established
  EXPECT_FALSE(WriteEncryptedBufferToStream(&client_, buffer.Get(), nullptr));

  // Header length, payload length, flags, encryption byte, payload.
  const uint8_t clear_record[] = {12, 0, 0, 0, 3, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c'};
  client_.SendAll(clear_record, sizeof clear_record);
  Buffer::PtrType read = ReadEncryptedBufferFromStream(server_, cipher.Get());
  ASSERT_TRUE(read);
  EXPECT_EQ(BytesOf(*read), (std::vector<uint8_t>{'a', 'b', 'c'}));
  EXPECT_EQ(read->Communication().flags, 5u);

  const uint8_t encrypted_record[] = {12, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 'z'};
  client_.SendAll(encrypted_record, sizeof encrypted_record);
  EXPECT_FALSE(ReadEncryptedBufferFromStream(server_, cipher.Get()));

  const uint8_t long_header[] = {13, 0, 0, 0};
  client_.SendAll(long_header, sizeof long_header);
  EXPECT_FALSE(ReadEncryptedBufferFromStream(server_, cipher.Get()));
}

// ---- Command results ----

TEST(CommandResultTest, FailureRecordBytesAndText) {
  Buffer::PtrType buffer = NewBuffer();
  ServerExceptionInfo info{8, 3, "A<B", u"x \"<y>\"", "more"};
  info.WriteToBuffer(*buffer);
  const std::vector<uint8_t> expected = {
      0,    8, 0, 0, 0, 3, 0, 0, 0,                                                     // marker, class, code
      11,   4, 0, 0, 0, 'A', '<', 'B', 0,                                               // originalclass
      12,   16, 0, 0, 0, 'x', 0, ' ', 0, '"', 0, '<', 0, 'y', 0, '>', 0, '"', 0, 0, 0,  // description
      11,   5, 0, 0, 0, 'm', 'o', 'r', 'e', 0};                                         // info
  EXPECT_EQ(BytesOf(*buffer), expected);
  EXPECT_EQ(info.ToXml(),
            "<commandresult errorcode=\"3\" errorclass=\"8\" originalclass=\"A&lt;B\" description=\"x \"<y>\"\">"
            "<info>more</info></commandresult>");
  try {
    CheckCommandResult(*buffer);
    FAIL() << "no exception";
  } catch (const ServerException& e) {
    EXPECT_EQ(e.ErrorCode(), 3);
    EXPECT_EQ(e.ClassValue(), 8);
    EXPECT_EQ(e.ClassText(), "A<B");
    EXPECT_EQ(e.WideMessage(), u"x \"<y>\"");
    EXPECT_EQ(e.Description(), info.ToXml());
    const ServerException copy(e);
    EXPECT_EQ(copy.ClassText(), "A<B");
  }
  EXPECT_EQ(ServerExceptionInfo::Unknown().ToXml(),
            "<commandresult errorcode=\"4294967295\" errorclass=\"-1\" originalclass=\"Zantor::UnknownException\" "
            "description=\"catch(...)\"><info></info></commandresult>");
  const ServerExceptionInfo from = ServerExceptionInfo::FromException(ZantorException("lost", 0, 7));
  EXPECT_EQ(from.originalclass, "Zantor::ZantorException");
  EXPECT_EQ(from.description, u"lost");
  EXPECT_EQ(from.errorclass, 7);
}

TEST(CommandResultTest, MarkersAndShortRecords) {
  Buffer::PtrType success = CreateSuccessResult();
  EXPECT_EQ(BytesOf(*success), std::vector<uint8_t>{1});
  EXPECT_NO_THROW(CheckCommandResult(*success));
  EXPECT_EQ(success->Remaining(), 0u);
  EXPECT_THROW(CheckCommandResult(*success), BufferException);  // nothing left
  for (const std::vector<uint8_t>& bytes : {std::vector<uint8_t>{0, 8, 0, 0}, std::vector<uint8_t>{0, 8, 0, 0, 0, 3}}) {
    Buffer::PtrType cut = BufferOf(bytes);
    try {
      CheckCommandResult(*cut);
      ADD_FAILURE() << "no exception";
    } catch (const BufferException& e) {
      EXPECT_STREQ(e.what(), "read failed - not enough bytes in buffer");
    }
  }
}

}  // namespace
}  // namespace Zantor
