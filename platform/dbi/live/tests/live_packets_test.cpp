#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/base/buffer_pool.h"
#include "framework/base/value_list.h"
#include "framework/base/variant.h"
#include "platform/dbi/data/buffer_list.h"
#include "platform/dbi/live/live_packets.h"
#include "platform/dbi/live/live_records.h"

namespace {

using Bytes = std::vector<uint8_t>;
using namespace MRVLiveStream;

void Put32(Bytes& bytes, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes.push_back(uint8_t(value >> (8 * i)));
}
void Put64(Bytes& bytes, uint64_t value) {
  Put32(bytes, uint32_t(value));
  Put32(bytes, uint32_t(value >> 32));
}

// Command id of group 4, command 1006; the check value is not looked at.
const Bytes kCommandId{0x66, 0xEE, 0x03, 0x00, 0x04, 0x00, 0x00};

// A data header of `size` (the bytes beyond 48 are 0xAB) with flags and the
// fields numbered by their offsets.
Bytes DataHeader(uint32_t size, uint8_t flags) {
  Bytes bytes;
  Put32(bytes, size);
  Put32(bytes, 0x04040404);
  Put64(bytes, 0x0123456789ABCDEFull);
  Put32(bytes, 16);
  Put32(bytes, 20);
  Put32(bytes, 24);
  Put32(bytes, 28);
  Put32(bytes, 32);
  bytes.insert(bytes.end(), {flags, 0x37, 0x38, 0x39});
  Put32(bytes, 40);
  Put32(bytes, 44);
  if (size > 48) bytes.resize(size, 0xAB);
  return bytes;
}

Bytes BlockHeader(uint8_t kind, uint8_t media_type, uint16_t header_length, uint32_t total) {
  Bytes bytes(8, 0x11);
  bytes.insert(bytes.end(), {kind, media_type, uint8_t(header_length), uint8_t(header_length >> 8)});
  Put32(bytes, total);
  bytes.resize(24, 0x22);
  return bytes;
}

Zantor::Buffer::PtrType Packet(std::initializer_list<Bytes> parts) {
  Zantor::Buffer::PtrType buffer = Zantor::BufferPool::Instance()->Allocate(0);
  for (const Bytes& part : parts) buffer->Append(part.data(), part.size());
  return buffer;
}

TLiveStreamData FreshRecord() {
  TLiveStreamData record;
  std::memset(&record, 0xFF, sizeof record);
  return record;
}

TEST(LiveDataPacket, HeaderFieldsAndALongerHeader) {
  // Size 52: the four extra bytes come before the block header.
  Bytes data(1020);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i);
  Bytes own_header(56, 0x5C);
  const Zantor::Buffer::PtrType packet =
      Packet({kCommandId, DataHeader(52, 3), BlockHeader(0, 9, 80, 1100), own_header, data});
  const int32_t references = packet->ReferenceCount();
  TLiveStreamData record = FreshRecord();
  ASSERT_TRUE(ReadDataPacket(packet, record));
  EXPECT_EQ(record.size, 0xFFFFFFFFu);  // not written
  EXPECT_EQ(record.value4, 0x04040404u);
  EXPECT_EQ(record.mediaChannelId, 0x0123456789ABCDEFull);
  EXPECT_EQ(record.value16, 16u);
  EXPECT_EQ(record.value20, 20u);
  EXPECT_EQ(record.value40, 40u);
  EXPECT_EQ(record.value44, 44u);
  const uint8_t* block = packet->Data() + 7 + 52;
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(record.blockHeader), block);
  EXPECT_EQ(record.ownHeader, block + 24);
  EXPECT_EQ(record.data, block + 80);
  EXPECT_EQ(record.dataSize, 1020u);
  EXPECT_EQ(Bytes(record.data, record.data + record.dataSize), data);

  // The buffer list holds the packet under the block header's address.
  EXPECT_EQ(TDBIBufferList::Count(block), 1u);
  EXPECT_EQ(packet->ReferenceCount(), references + 1);
  EXPECT_TRUE(TDBIBufferList::Release(block));
  EXPECT_EQ(packet->ReferenceCount(), references);
}

TEST(LiveDataPacket, WithoutABlockTheRecordTailIsZero) {
  const Zantor::Buffer::PtrType packet = Packet({kCommandId, DataHeader(48, 2), BlockHeader(0, 9, 80, 1100)});
  TLiveStreamData record = FreshRecord();
  ASSERT_TRUE(ReadDataPacket(packet, record));
  const auto* bytes = reinterpret_cast<const uint8_t*>(&record);
  EXPECT_EQ(Bytes(bytes + 32, bytes + 64), Bytes(32, 0));
  EXPECT_FALSE(TDBIBufferList::Contains(packet->Data() + 7 + 48));
}

TEST(LiveDataPacket, RefusedPackets) {
  const struct {
    const char* name;
    Zantor::Buffer::PtrType packet;
    const char* message;
  } cases[] = {
      {"header size 47", Packet({kCommandId, DataHeader(47, 1), BlockHeader(0, 9, 24, 24)}),
       "Server is streaming invalid Data Header"},
      {"header cut off", Packet({kCommandId, Bytes(40, 0x30)}), "invalid pointer request"},
      {"announced header beyond the packet", Packet({kCommandId, DataHeader(48, 0), Bytes(4, 0)}),
       "invalid pointer request"},
      {"block header cut off", Packet({kCommandId, DataHeader(48, 1), Bytes(23, 0)}), "invalid pointer request"},
      {"block running past the packet", Packet({kCommandId, DataHeader(48, 1), BlockHeader(0, 9, 80, 1100), Bytes(1075)}),
       "invalid pointer request"},
      {"total below the header length", Packet({kCommandId, DataHeader(48, 1), BlockHeader(0, 9, 80, 70), Bytes(100)}),
       "invalid pointer request"},
  };
  // The announced header of the third case is 52 bytes long.
  Zantor::Buffer& third = *cases[2].packet;
  third.Data()[7] = 56;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TLiveStreamData record = FreshRecord();
    try {
      ReadDataPacket(c.packet, record);
      ADD_FAILURE() << "no exception";
    } catch (const MrvLiveStreamException& e) {
      EXPECT_STREQ(e.what(), c.message);
      EXPECT_EQ(e.ErrorCode(), 7);
      EXPECT_EQ(e.ClassValue(), 1004);
    } catch (const Zantor::BufferException& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
    const uint8_t* end = c.packet->Data() + c.packet->DataSize();
    for (const uint8_t* at = c.packet->Data(); at < end; ++at) ASSERT_FALSE(TDBIBufferList::Contains(at));
  }
}

TEST(LiveDataPacket, APacketWithoutCommandIdIsNotRead) {
  Bytes id = kCommandId;
  id[0] = 0x65;
  TLiveStreamData record = FreshRecord();
  EXPECT_FALSE(ReadDataPacket(Packet({id, DataHeader(48, 0)}), record));
  EXPECT_EQ(record.value4, 0xFFFFFFFFu);
}

TEST(LiveGenericData, LengthIsTheFieldLessEightWithinThePacket) {
  const struct {
    uint32_t field;
    uint32_t delivered;
  } cases[] = {{8 + 3, 3}, {8, 0}, {4, 10}, {8 + 10, 10}, {8 + 11, 10}, {0xFFFFFFFF, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    Bytes generic(12, 0);
    Put32(generic, c.field);
    generic.resize(24, 0);
    Put32(generic, 0xAAAA0001);
    Put32(generic, 0xBBBB0002);
    const Bytes data{'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'};
    Zantor::Buffer::PtrType packet = Packet({kCommandId, DataHeader(48, 0), generic, data});
    TGenericData out;
    ASSERT_TRUE(ReadGenericDataPacket(*packet, out));
    EXPECT_EQ(out.valueA, 0xAAAA0001u);
    EXPECT_EQ(out.valueB, 0xBBBB0002u);
    EXPECT_EQ(out.data, packet->Data() + 7 + 48 + 32);
    EXPECT_EQ(out.length, c.delivered);
  }
}

Zantor::ValueList InfoList(std::initializer_list<std::pair<const char*, Zantor::Variant>> entries) {
  Zantor::ValueList list("info");
  for (const auto& [name, value] : entries) list.Add(name, value);
  return list;
}

TEST(LiveMulticastInfo, KeysAndWhatIsMissing) {
  const struct {
    const char* name;
    Zantor::ValueList list;
    int64_t enabled;
    bool multicast;
    bool cctv;
  } cases[] = {
      {"empty", InfoList({}), 0, false, false},
      {"without enabled", InfoList({{"iscctv", Zantor::Variant(true)}, {"video", Zantor::Variant(std::string("v"))}}),
       0, false, true},
      {"uint8", InfoList({{"enabled", Zantor::Variant(uint8_t(1))}}), 1, true, false},
      {"int16", InfoList({{"enabled", Zantor::Variant(int16_t(1))}}), 1, true, false},
      {"uint32", InfoList({{"enabled", Zantor::Variant(uint32_t(1))}}), 1, true, false},
      {"int32 2", InfoList({{"enabled", Zantor::Variant(int32_t(2))}}), 2, false, false},
      {"int64", InfoList({{"enabled", Zantor::Variant(int64_t(1))}}), 1, true, false},
      {"int64 beyond 32 bits", InfoList({{"enabled", Zantor::Variant(int64_t(0x100000001))}}), 0x100000001, false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TMulticastInfo info = TMulticastInfo::FromValueList(c.list);
    EXPECT_EQ(info.enabled, c.enabled);
    EXPECT_EQ(info.Multicast(), c.multicast);
    EXPECT_EQ(info.isCctv, c.cctv);
  }
}

TEST(LiveMulticastInfo, ControlPacketAndEquality) {
  TMulticastInfo sent;
  sent.enabled = 1;
  sent.isCctv = true;
  sent.video = "Transport: RTP/AVP;multicast;destination=239.255.0.1;port=5004-5005";
  sent.audio = "audio answer";
  sent.sessionDescription = "v=0\r\nm=video 5004 RTP/AVP 96\r\n";
  Zantor::ValueList list("MulticastRtspInfo");
  sent.WriteTo(list);
  Zantor::Buffer::PtrType packet = Packet({kCommandId, Bytes(48, 0x48), Bytes(40, 0x40)});
  list.WriteToBuffer(*packet);
  TMulticastInfo read;
  ASSERT_TRUE(ReadMulticastInfoPacket(*packet, read));
  EXPECT_EQ(read, sent);

  TMulticastInfo other = read;
  other.audio += " ";
  EXPECT_FALSE(other == read);
  for (auto change : {+[](TMulticastInfo& i) { i.enabled = 2; }, +[](TMulticastInfo& i) { i.isCctv = false; },
                      +[](TMulticastInfo& i) { i.video.clear(); }, +[](TMulticastInfo& i) { i.sessionDescription += "x"; }}) {
    TMulticastInfo changed = read;
    change(changed);
    EXPECT_FALSE(changed == read);
  }

  // A value list of another magic.
  Zantor::Buffer::PtrType wrong = Packet({kCommandId, Bytes(88, 0), Bytes{'X', 'L', 'I', 'S', 0, 0, 0, 0}});
  try {
    ReadMulticastInfoPacket(*wrong, read);
    ADD_FAILURE() << "no exception";
  } catch (const Zantor::ZantorException& e) {
    EXPECT_STREQ(e.what(), "Wrong value list identifier");
  }
}

TEST(LiveRecords, ErrorsCommandsAndTags) {
  const struct {
    LiveStreamError code;
    const char* message;
  } errors[] = {{kErrorUnsupportedConnection, "Unsupported connection type"},
                {kErrorStreamAlreadyOpen, "Stream already open"},
                {kErrorInvalidDataHeader, "Server is streaming invalid Data Header"},
                {kErrorInvalidInstance, "Invalid client instance"},
                {kErrorInvalidConfigMode, "Invalid config mode"},
                {kErrorInvalidOpenAnswer, "Invalid command answer for open livestream"}};
  for (const auto& e : errors) {
    const MrvLiveStreamException error = MrvLiveStreamException::Of(e.code);
    EXPECT_STREQ(error.what(), e.message);
    EXPECT_EQ(error.ErrorCode(), e.code);
    EXPECT_EQ(error.ClassValue(), 1004);
    EXPECT_EQ(error.Description(), "");
  }
  const MrvLiveStreamException sub = MrvLiveStreamException::InvalidSubChannel();
  EXPECT_STREQ(sub.what(), "Invalid sub channel");
  EXPECT_EQ(sub.ErrorCode(), 10);

  const struct {
    uint32_t command;
    CommandDelivery delivery;
  } commands[] = {{1003, CommandDelivery::kPosted},   {1004, CommandDelivery::kAwaited},
                  {1006, CommandDelivery::kReceived}, {1008, CommandDelivery::kAwaited},
                  {1009, CommandDelivery::kAwaited},  {1010, CommandDelivery::kAwaited},
                  {1011, CommandDelivery::kAwaited},  {1012, CommandDelivery::kAwaited},
                  {1013, CommandDelivery::kPosted},   {1014, CommandDelivery::kPosted},
                  {1015, CommandDelivery::kPosted},   {1016, CommandDelivery::kPosted},
                  {1017, CommandDelivery::kPosted}};
  for (const auto& c : commands) EXPECT_EQ(DeliveryOf(c.command), c.delivery) << c.command;

  uint8_t start[4];
  std::memcpy(start, &kStartMulticastPayload, 4);
  EXPECT_EQ(Bytes(start, start + 4), (Bytes{0x4D, 0xE7, 0xFA, 0x38}));
  EXPECT_EQ(MakeQueueTag(2, 60, 0x12, 0x34), 0x023C1234u);
  EXPECT_EQ(TagMediaType(0x023C1234u), 60);

  TLiveStreamTask task{};
  task.server[44] = 0x78;
  task.server[47] = 0x12;
  EXPECT_EQ(task.ValueAt48(), 0x12000078u);
}

}  // namespace
