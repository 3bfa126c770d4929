#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compat/wait.h"
#include "framework/base/buffer_pool.h"
#include "framework/comm/network_state_messages.h"
#include "framework/comm/udp_socket.h"

namespace Zantor {
namespace {

using Bytes = std::vector<uint8_t>;

// Little-endian pieces of the value-list form, written from the datagram layout.
void Text(Bytes& out, const std::string& text) {
  out.push_back(11);
  const uint32_t count = static_cast<uint32_t>(text.size() + 1);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(count >> shift));
  out.insert(out.end(), text.begin(), text.end());
  out.push_back(0);
}
void Number(Bytes& out, uint32_t value) {
  out.push_back(6);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}
Bytes Head(uint8_t entries) {
  Bytes out = {'V', 'L', 'I', 'S'};
  Text(out, "idp");
  out.insert(out.end(), {entries, 0, 0, 0});
  return out;
}
Bytes Of(const Buffer& buffer) { return Bytes(buffer.Data(), buffer.Data() + buffer.DataSize()); }

TEST(NetworkStateMessages, RequestsAreExactBytes) {
  const Bytes request = {0x56, 0x4C, 0x49, 0x53, 0x0B, 0x04, 0x00, 0x00, 0x00, 'i',  'd',  'p',  0x00, 0x01, 0x00, 0x00,
                         0x00, 0x0B, 0x08, 0x00, 0x00, 0x00, 'i',  'n',  'f',  't',  'y',  'p',  'e',  0x00, 0x0B, 0x0B,
                         0x00, 0x00, 0x00, 'I',  'N',  'F',  'R',  'E',  'Q',  'U',  'E',  'S',  'T',  0x00};
  ASSERT_EQ(request.size(), 46u);
  Bytes broadcast = Head(1);
  Text(broadcast, "inftype");
  Text(broadcast, "INFREQUESTBRDCAST");
  ASSERT_EQ(broadcast.size(), 53u);

  const struct {
    const char* type;
    const Bytes& bytes;
  } cases[] = {{kInfoRequest, request}, {kInfoRequestBroadcast, broadcast}};
  for (const auto& c : cases) {
    ValueList list("left over");
    list.Add("old", int32_t{1});
    Buffer::PtrType buffer = BufferPool::Instance()->Allocate(0);
    buffer->Append("stale", 5);
    WriteStateRequest(list, *buffer, c.type);
    EXPECT_EQ(Of(*buffer), c.bytes) << c.type;
  }
}

TEST(NetworkStateMessages, AnnouncementIsExactBytesInEntryOrder) {
  NetworkStateInfo info;
  info.name = "probe";
  info.guid = "{ABC}";
  info.network_name = "h\xC3\xB6st";  // UTF-8 host name
  info.state = 3;
  info.special_state = -2;
  info.version = "1.2.3.4";
  info.received_info = "never sent";

  Bytes expected = Head(8);
  Text(expected, "name"), Text(expected, "probe");
  Text(expected, "guid"), Text(expected, "{ABC}");
  Text(expected, "nwname"), Text(expected, "h\xC3\xB6st");
  Text(expected, "state"), Number(expected, 3);
  Text(expected, "spstate"), Number(expected, 0xFFFFFFFE);
  Text(expected, "version"), Text(expected, "1.2.3.4");
  Text(expected, "pid"), Text(expected, "");
  Text(expected, "inftype"), Text(expected, "MINF");

  ValueList list;
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(0);
  WriteStateAnnouncement(list, *buffer, info);
  EXPECT_EQ(Of(*buffer), expected);
  // 158 bytes and the five texts.
  EXPECT_EQ(buffer->DataSize(), 158u + 5 + 5 + 5 + 7 + 0);
}

TEST(NetworkStateMessages, ReadingAnAnnouncement) {
  struct Case {
    const char* what;
    std::vector<const char*> left_out;
    NetworkStateInfo expected;
  };
  auto info = [](std::string name, std::string guid, std::string nwname, int32_t state, int32_t spstate,
                 std::string version, std::string pid) {
    NetworkStateInfo out;
    out.name = name, out.guid = guid, out.network_name = nwname, out.state = state, out.special_state = spstate;
    out.version = version, out.process_id = pid;
    return out;
  };
  const Case cases[] = {
      {"whole", {}, info("cam", "{G}", "host", 1, 7, "2.0", "42")},
      {"no guid, no version", {"guid", "version"}, info("cam", "unknown", "host", 1, 7, "unknown", "42")},
      {"no pid", {"pid"}, info("cam", "{G}", "host", 1, 7, "2.0", "")},
      {"no nwname ends the reading", {"nwname"}, info("cam", "{G}", "", -1, 0, "", "")},
      {"no spstate", {"spstate"}, info("cam", "{G}", "host", 1, 0, "", "")},
      {"no name", {"name"}, info("", "", "", -1, 0, "", "")},
  };
  for (const Case& c : cases) {
    ValueList list("idp");
    const std::pair<const char*, Variant> entries[] = {
        {"name", Variant("cam")},          {"guid", Variant("{G}")},        {"nwname", Variant("host")},
        {"state", Variant(int32_t{1})},    {"spstate", Variant(uint32_t{7})}, {"version", Variant("2.0")},
        {"pid", Variant("42")},            {"inftype", Variant("MINF")}};
    for (const auto& [name, value] : entries) {
      bool skip = false;
      for (const char* left : c.left_out) skip = skip || std::string(left) == name;
      if (!skip) list.Add(name, value);
    }
    NetworkStateInfo read;
    ReadStateAnnouncement(list, read);
    EXPECT_EQ(read.name, c.expected.name) << c.what;
    EXPECT_EQ(read.guid, c.expected.guid) << c.what;
    EXPECT_EQ(read.network_name, c.expected.network_name) << c.what;
    EXPECT_EQ(read.state, c.expected.state) << c.what;
    EXPECT_EQ(read.special_state, c.expected.special_state) << c.what;
    EXPECT_EQ(read.version, c.expected.version) << c.what;
    EXPECT_EQ(read.process_id, c.expected.process_id) << c.what;
    EXPECT_EQ(list.Count(), 0u) << c.what;
  }
}

IPAddress Loopback(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return IPAddress(reinterpret_cast<const sockaddr*>(&address), sizeof address);
}

uint16_t BoundPort(const UDPSocketBase& socket) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  getsockname(socket.Handle(), reinterpret_cast<sockaddr*>(&address), &length);
  return ntohs(address.sin_port);
}

TEST(UDPSocket, ReceivesUpTo12000BytesWithTheSender) {
  ReferencePointer<UDPSocketPublic> receiver(new UDPSocketPublic);
  ReferencePointer<UDPSocketPublic> sender(new UDPSocketPublic);
  receiver->Bind(Loopback(0));
  sender->Bind(Loopback(0));
  const IPAddress to = Loopback(BoundPort(*receiver));
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(0);
  IPAddress none;
  EXPECT_FALSE(receiver->GetReceived(*buffer, none)) << "nothing waits: no block";

  const struct {
    size_t size;
    bool received;
  } cases[] = {{12000, true}, {12001, false}, {1, true}, {0, true}};
  for (const auto& c : cases) {
    std::vector<uint8_t> data(c.size);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
    EXPECT_EQ(receiver->StartReceive(), kUdpSocketError) << c.size;
    sender->SendTo(to, data.data(), static_cast<uint32_t>(data.size()));
    ASSERT_EQ(compat::WaitAny({receiver->ReceiveWaitable()}, 10000), 0) << c.size;
    EXPECT_EQ(receiver->StartReceive(), 0) << c.size;
    buffer->Append("stale", 5);
    IPAddress from;
    EXPECT_EQ(receiver->GetReceived(*buffer, from), c.received) << c.size;
    if (c.received) {
      EXPECT_EQ(Of(*buffer), data) << c.size;
      EXPECT_EQ(from.IPv4Text(), "127.0.0.1");
      EXPECT_EQ(from.Port(), BoundPort(*sender));
    } else {
      EXPECT_EQ(buffer->DataSize(), 0u) << c.size;
    }
  }
}

TEST(UDPSocket, ABoundPortRefusesASecondBindWithoutReuse) {
  ReferencePointer<UDPSocketPublic> first(new UDPSocketPublic);
  first->Bind(Loopback(0));
  ReferencePointer<UDPSocketPublic> second(new UDPSocketPublic);
  try {
    second->Bind(Loopback(BoundPort(*first)));
    FAIL() << "bound twice";
  } catch (const UDPException& e) {
    EXPECT_EQ(e.Message(), "Exception in UDPSocketBase::Bind");
    EXPECT_EQ(e.SocketError(), 10048);  // address in use
    EXPECT_EQ(OperationText(e.Operation()), u"Unknown operation");
  }
}

TEST(UDPSocket, AnOversizedSendIsLostWithoutRaising) {
  ReferencePointer<UDPSocketPublic> receiver(new UDPSocketPublic);
  ReferencePointer<UDPSocketPublic> sender(new UDPSocketPublic);
  receiver->Bind(Loopback(0));
  const IPAddress to = Loopback(BoundPort(*receiver));
  std::vector<uint8_t> huge(70000, 1);
  sender->SendTo(to, huge.data(), static_cast<uint32_t>(huge.size()));
  const uint8_t small = 9;
  sender->SendTo(to, &small, 1);
  ASSERT_EQ(compat::WaitAny({receiver->ReceiveWaitable()}, 10000), 0);
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(0);
  IPAddress from;
  ASSERT_TRUE(receiver->GetReceived(*buffer, from));
  EXPECT_EQ(Of(*buffer), Bytes{9});
}

}  // namespace
}  // namespace Zantor
