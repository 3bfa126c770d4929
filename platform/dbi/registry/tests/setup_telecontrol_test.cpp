// Telecontrol clients: client and port records, network COM ports on a
// pixovane device, cameras with their media channels, and which client
// controls a media channel.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "platform/dbi/registry/tests/setup_test_util.h"

namespace Zantor {
namespace {

class SetupTelecontrolTest : public SetupTest {
 protected:
  Guid NewModule(const char* type, const char* subtype) {
    Guid module = NewRecordGuid;
    EXPECT_FALSE(setup->SetHardwareModuleSettings(module, "SN", true, u"M", type, subtype));
    return module;
  }

  Guid NewHardwareChannel(const Guid& module, int32_t id) {
    Guid channel = NewRecordGuid;
    EXPECT_EQ(setup->SetHardwareDSPSettings(module, channel, id, nullptr), srOk);
    return channel;
  }

  // A media channel of the number, assigned to the hardware channel unless
  // that is NoneGuid.
  Guid NewMediaChannel(int32_t number, const Guid& hardware_channel = NoneGuid) {
    Guid channel = NewMediaChannelGuid;
    EXPECT_EQ(setup->SetMediaChannelSettings(channel, number, true, u"C", u""), srOk);
    if (!(hardware_channel == NoneGuid)) {
      EXPECT_EQ(setup->SetMediaChannelHardwareAssignment(channel, hardware_channel), srOk);
    }
    return channel;
  }

  Guid NewClient() {
    Guid client = NewRecordGuid;
    EXPECT_FALSE(setup->SetTCClientSettings(client, true, u"Client", u"Desk"));
    return client;
  }

  Guid NewPort(const Guid& client) {
    Guid port = NewRecordGuid;
    EXPECT_FALSE(setup->SetTCClientCOMPortSettings(client, port, true, 1, 9600, 8, 0, 1, 3, false, true, u"P"));
    return port;
  }

  // A port whose "HardwareModule" is a pixovane device.
  Guid NewNetworkPort(const Guid& client, const Guid& device) {
    const Guid port = NewPort(client);
    EXPECT_EQ(setup->SetTCClientNetworkCOMPort(port, device), srOk);
    return port;
  }

  Guid NewCamera(const Guid& port, const Guid& media_channel, int32_t local_id) {
    Guid camera = NewRecordGuid;
    EXPECT_EQ(setup->SetTCClientCOMPortChannelSettings(port, camera, media_channel, local_id), srOk);
    return camera;
  }
};

TEST_F(SetupTelecontrolTest, ClientAndPortRecordsHoldTheirValuesInOrder) {
  const Guid client = NewClient();
  EXPECT_EQ(Node(client)->PathName(), "/Software/Clients/Telecontrol/0000");
  EXPECT_TRUE(setup->IsNodeOfKind(client, 12));
  EXPECT_TRUE(Node(client)->ReadBool("Active"));
  EXPECT_EQ(Node(client)->ReadWideStringValue("Name"), u"Client");
  EXPECT_EQ(Node(client)->FindValue("Description")->Type(), ntWideString);

  const Guid port = NewPort(client);
  TPlxRegNode* record = Node(port);
  EXPECT_EQ(record->PathName(), "/Software/Clients/Telecontrol/0000/Ports/0000");
  const struct {
    const char* name;
    TPlxRegNodeType type;
    int64_t value;
  } values[] = {{"Active", ntBool, 1},   {"SerPortNumber", ntInt32, 1}, {"BaudRate", ntInt32, 9600},
                {"DataBit", ntInt32, 8}, {"Parity", ntInt32, 0},        {"StopBits", ntInt32, 1},
                {"Protocol", ntInt32, 3}, {"HWHandshake", ntBool, 0},   {"SWHandshake", ntBool, 1}};
  for (const auto& value : values) {
    SCOPED_TRACE(value.name);
    ASSERT_NE(record->FindValue(value.name), nullptr);
    EXPECT_EQ(record->FindValue(value.name)->Type(), value.type);
    EXPECT_EQ(value.type == ntBool ? record->ReadBool(value.name) : record->ReadInt64(value.name), value.value);
  }
  EXPECT_EQ(record->ReadWideStringValue("Description"), u"P");
  EXPECT_EQ(record->ValueCount(), 10);

  // Unknown GUIDs give true and make nothing; null texts raise first.
  const int32_t nodes = setup->NodeIndex().Count();
  Guid unknown = TestGuid(77);
  EXPECT_TRUE(setup->SetTCClientSettings(unknown, true, u"n", u"d"));
  Guid new_port = NewRecordGuid;
  EXPECT_TRUE(setup->SetTCClientCOMPortSettings(unknown, new_port, true, 1, 2, 3, 4, 5, 6, true, true, u"d"));
  EXPECT_EQ(new_port, NewRecordGuid);
  EXPECT_TRUE(setup->SetTCClientCOMPortSettings(client, unknown, true, 1, 2, 3, 4, 5, 6, true, true, u"d"));
  Guid fresh = NewRecordGuid;
  EXPECT_THROW(setup->SetTCClientSettings(fresh, true, nullptr, u"d"), ZantorException);
  EXPECT_EQ(setup->NodeIndex().Count(), nodes);
}

TEST_F(SetupTelecontrolTest, NetworkCOMPortNeedsAPixovaneDevice) {
  const Guid client = NewClient();
  const Guid port = NewPort(client);
  const Guid device = NewModule("ip", "pixovanedevice");
  const struct {
    const char* label;
    Guid module;
    TPlxSetupResult result;
  } cases[] = {
      {"unknown module", TestGuid(5), srModuleNotFound},
      {"subtype in other letter case", NewModule("ip", "PixovaneDevice"), srModuleNotFound},
      {"other subtype", NewModule("ip", "pixovane"), srModuleNotFound},
      {"pixovane device", device, srOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(setup->SetTCClientNetworkCOMPort(port, c.module), c.result);
  }
  Guid module;
  EXPECT_FALSE(setup->GetTCClientNetworkCOMPort(port, module));
  EXPECT_EQ(module, device);
  EXPECT_EQ(Node(port)->FindValue("HardwareModule")->Type(), ntLinkPliSetLinkNull);

  // NoneGuid nulls the link: no module, and a network COM port all the same.
  EXPECT_EQ(setup->SetTCClientNetworkCOMPort(port, NoneGuid), srOk);
  EXPECT_EQ(Node(port)->FindValue("HardwareModule")->Type(), ntLinkPliSetLinkNull);
  module = device;
  EXPECT_FALSE(setup->GetTCClientNetworkCOMPort(port, module));
  EXPECT_EQ(module, NoneGuid);
  EXPECT_EQ(setup->SetTCClientNetworkCOMPort(TestGuid(6), device), srMissing);

  // True (not a network COM port) without the port or the value, or for a
  // module whose subtype changed since; the output untouched.
  const Guid plain = NewPort(client);
  setup->SetTCClientNetworkCOMPort(port, device);
  Node(device)->WriteString("subtype", "other");
  for (const Guid& asked : {plain, TestGuid(7), port}) {
    module = TestGuid(8);
    EXPECT_TRUE(setup->GetTCClientNetworkCOMPort(asked, module));
    EXPECT_EQ(module, TestGuid(8));
  }
  Node(plain)->WriteInt32("HardwareModule", 3);
  ExpectRegistryError([&] { setup->GetTCClientNetworkCOMPort(plain, module); }, 5,
                      "Cannot cast a value of ntInt32 to ntLink... during read.");
}

// A "subtype" that is no narrow string is another subtype: 11 to the set, true
// (no network COM port) to the get, 1 to the media channel's assignment; never
// the cast error.
TEST_F(SetupTelecontrolTest, ASubtypeOfAnotherTypeIsNoPixovaneDevice) {
  const Guid client = NewClient();
  const Guid port = NewPort(client);
  const Guid device = NewModule("ip", "pixovanedevice");
  ASSERT_EQ(setup->SetTCClientNetworkCOMPort(port, device), srOk);
  const Guid channel = NewMediaChannel(12, NewHardwareChannel(device, 0));
  Guid out_client, out_port, out_camera;
  ASSERT_EQ(setup->GetMediaChannelTelecontrolAssignment(channel, out_client, out_port, out_camera), srOk);
  for (const auto& write : std::vector<std::function<void(TPlxRegNode*)>>{
           [](TPlxRegNode* node) { node->WriteWideString("subtype", u"pixovanedevice"); },
           [](TPlxRegNode* node) { node->WriteInt32("subtype", 1); }}) {
    write(Node(device));
    EXPECT_EQ(setup->SetTCClientNetworkCOMPort(port, device), srModuleNotFound);
    Guid module = TestGuid(8);
    EXPECT_TRUE(setup->GetTCClientNetworkCOMPort(port, module));
    EXPECT_EQ(module, TestGuid(8));
    EXPECT_EQ(setup->GetMediaChannelTelecontrolAssignment(channel, out_client, out_port, out_camera), srMissing);
  }
  // Bytes are read as a narrow string.
  Node(device)->WriteBytes("subtype", "pixovanedevice", 14);
  EXPECT_EQ(setup->SetTCClientNetworkCOMPort(port, device), srOk);
}

TEST_F(SetupTelecontrolTest, CameraLinksItsChannelOnlyOnAnOrdinaryPortOfAClient) {
  const Guid client = NewClient();
  const Guid ordinary = NewPort(client);
  const Guid device = NewModule("ip", "pixovanedevice");
  const Guid network = NewNetworkPort(client, device);
  const Guid channel = NewMediaChannel(1);

  const Guid linked = NewCamera(ordinary, channel, 4);
  EXPECT_EQ(Node(linked)->PathName(), "/Software/Clients/Telecontrol/0000/Ports/0000/Cameras/0000");
  EXPECT_EQ(Node(linked)->FindValue("MediaChannel")->Type(), ntLinkPliDeleteNode);
  EXPECT_EQ(Node(linked)->ReadLink("MediaChannel"), Node(channel));
  EXPECT_EQ(Node(linked)->ReadInt32("LocalID"), 4);

  // On the network COM port the same call removes "MediaChannel".
  const Guid on_device = NewCamera(network, NoneGuid, 1);
  Node(on_device)->CreateLink("MediaChannel", Node(channel), pliDeleteNode);
  Guid same = on_device;
  EXPECT_EQ(setup->SetTCClientCOMPortChannelSettings(network, same, channel, 2), srOk);
  EXPECT_EQ(Node(on_device)->FindValue("MediaChannel"), nullptr);
  EXPECT_EQ(Node(on_device)->ReadInt32("LocalID"), 2);

  // NoneGuid removes the link anywhere.
  same = linked;
  EXPECT_EQ(setup->SetTCClientCOMPortChannelSettings(ordinary, same, NoneGuid, 4), srOk);
  EXPECT_EQ(Node(linked)->FindValue("MediaChannel"), nullptr);

  // A camera entry outside a telecontrol client keeps what it holds.
  Guid stray_port = NewRecordGuid;
  setup->OpenRecord(stray_port, "/Software/Clients/Other");
  const Guid stray = NewCamera(stray_port, channel, 5);
  EXPECT_EQ(Node(stray)->FindValue("MediaChannel"), nullptr);
  Node(stray)->WriteInt32("MediaChannel", 9);
  same = stray;
  EXPECT_EQ(setup->SetTCClientCOMPortChannelSettings(stray_port, same, channel, 6), srOk);
  EXPECT_EQ(Node(stray)->ReadInt32("MediaChannel"), 9);
  EXPECT_EQ(Node(stray)->ReadInt32("LocalID"), 6);

  // The media channel is checked first, then the port and the camera.
  const int32_t nodes = setup->NodeIndex().Count();
  Guid camera = NewRecordGuid;
  EXPECT_EQ(setup->SetTCClientCOMPortChannelSettings(TestGuid(1), camera, TestGuid(2), 1), srMediaChannelNotFound);
  EXPECT_EQ(setup->SetTCClientCOMPortChannelSettings(TestGuid(1), camera, channel, 1), srMissing);
  EXPECT_EQ(camera, NewRecordGuid);
  camera = TestGuid(3);
  EXPECT_EQ(setup->SetTCClientCOMPortChannelSettings(ordinary, camera, NoneGuid, 1), srMissing);
  EXPECT_EQ(setup->NodeIndex().Count(), nodes);
}

TEST_F(SetupTelecontrolTest, CameraOnANetworkPortShowsTheChannelOfItsDevice) {
  const Guid client = NewClient();
  const Guid device = NewModule("ip", "pixovanedevice");
  const Guid first = NewHardwareChannel(device, 0);
  const Guid second = NewHardwareChannel(device, 1);
  const Guid other_module = NewModule("ip", "pixovanedevice");
  const Guid foreign = NewHardwareChannel(other_module, 0);
  NewMediaChannel(2, foreign);
  const Guid twelve = NewMediaChannel(12, second);
  NewMediaChannel(5);
  const Guid port = NewNetworkPort(client, device);
  const Guid camera = NewCamera(port, NoneGuid, 7);

  Guid media_channel;
  int32_t local_id = 0;
  EXPECT_FALSE(setup->GetTCClientCOMPortChannelSettings(camera, media_channel, local_id));
  EXPECT_EQ(media_channel, twelve);
  EXPECT_EQ(local_id, 7);

  // A channel on the first device channel wins over a lower number on the
  // second.
  const Guid thirty = NewMediaChannel(30, first);
  EXPECT_FALSE(setup->GetTCClientCOMPortChannelSettings(camera, media_channel, local_id));
  EXPECT_EQ(media_channel, thirty);

  // Without an assigned channel, or with a module that is no module record,
  // NoneGuid.
  setup->SetMediaChannelHardwareAssignment(thirty, NoneGuid);
  setup->SetMediaChannelHardwareAssignment(twelve, NoneGuid);
  EXPECT_FALSE(setup->GetTCClientCOMPortChannelSettings(camera, media_channel, local_id));
  EXPECT_EQ(media_channel, NoneGuid);
  Guid loose = NewRecordGuid;
  setup->OpenRecord(loose, "/Loose");
  Node(port)->CreateLink("HardwareModule", Node(loose), pliSetLinkNull);
  media_channel = TestGuid(1);
  EXPECT_FALSE(setup->GetTCClientCOMPortChannelSettings(camera, media_channel, local_id));
  EXPECT_EQ(media_channel, NoneGuid);

  // A stored link counts first; a nulled one gives NoneGuid.
  const Guid ordinary = NewPort(client);
  const Guid channel = NewMediaChannel(40);
  const Guid linked = NewCamera(ordinary, channel, 3);
  EXPECT_FALSE(setup->GetTCClientCOMPortChannelSettings(linked, media_channel, local_id));
  EXPECT_EQ(media_channel, channel);
  Node(linked)->CreateLink("MediaChannel", static_cast<TPlxRegNode*>(nullptr), pliDeleteNode);
  EXPECT_FALSE(setup->GetTCClientCOMPortChannelSettings(linked, media_channel, local_id));
  EXPECT_EQ(media_channel, NoneGuid);
  // A "LocalID" of another type raises once the channel was given out.
  Node(linked)->CreateLink("MediaChannel", Node(channel), pliDeleteNode);
  Node(linked)->WriteString("LocalID", "x");
  media_channel = TestGuid(2);
  local_id = 99;
  ExpectRegistryError([&] { setup->GetTCClientCOMPortChannelSettings(linked, media_channel, local_id); }, 5,
                      "Cannot cast a value of ntString to ntInt32 during read.");
  EXPECT_EQ(media_channel, channel);
  EXPECT_EQ(local_id, 99);
  Node(linked)->WriteInt32("LocalID", 3);

  // An ordinary port has no "HardwareModule": the missing-value error.
  Node(linked)->DeleteValue("MediaChannel");
  ExpectRegistryError([&] { setup->GetTCClientCOMPortChannelSettings(linked, media_channel, local_id); }, 12,
                      "Value HardwareModule does not exist in /Software/Clients/Telecontrol/0000/Ports/0001/");

  // True, the outputs untouched, without the entry or its "LocalID".
  Node(linked)->DeleteValue("LocalID");
  media_channel = TestGuid(9);
  local_id = 99;
  EXPECT_TRUE(setup->GetTCClientCOMPortChannelSettings(linked, media_channel, local_id));
  EXPECT_TRUE(setup->GetTCClientCOMPortChannelSettings(TestGuid(4), media_channel, local_id));
  EXPECT_EQ(media_channel, TestGuid(9));
  EXPECT_EQ(local_id, 99);
}

TEST_F(SetupTelecontrolTest, AssignmentOfAMediaChannel) {
  const Guid client = NewClient();
  const Guid ordinary = NewPort(client);
  const Guid channel = NewMediaChannel(1);
  Guid got_client, got_port, got_camera;

  // 14 with the outputs preset; 1 while no client names the channel.
  got_client = got_port = got_camera = TestGuid(1);
  EXPECT_EQ(setup->GetMediaChannelTelecontrolAssignment(TestGuid(2), got_client, got_port, got_camera),
            srMediaChannelNotFound);
  EXPECT_EQ(got_client, NoneGuid);
  EXPECT_EQ(got_port, NoneGuid);
  EXPECT_EQ(got_camera, NoneGuid);
  EXPECT_EQ(setup->GetMediaChannelTelecontrolAssignment(channel, got_client, got_port, got_camera), srMissing);

  // A link from outside a client does not count; a camera entry does.
  Guid holder = NewRecordGuid;
  setup->OpenRecord(holder, "/Elsewhere");
  Node(holder)->CreateLink("MediaChannel", Node(channel), pliSetLinkNull);
  EXPECT_EQ(setup->GetMediaChannelTelecontrolAssignment(channel, got_client, got_port, got_camera), srMissing);
  const Guid camera = NewCamera(ordinary, channel, 1);
  EXPECT_EQ(setup->GetMediaChannelTelecontrolAssignment(channel, got_client, got_port, got_camera), srOk);
  EXPECT_EQ(got_client, client);
  EXPECT_EQ(got_port, ordinary);
  EXPECT_EQ(got_camera, camera);

  // A channel of a pixovane device reached through a network COM port.
  const Guid device = NewModule("ip", "pixovanedevice");
  const Guid device_channel = NewMediaChannel(2, NewHardwareChannel(device, 0));
  EXPECT_EQ(setup->GetMediaChannelTelecontrolAssignment(device_channel, got_client, got_port, got_camera),
            srMissing);
  const Guid network = NewNetworkPort(client, device);
  got_camera = TestGuid(3);
  EXPECT_EQ(setup->GetMediaChannelTelecontrolAssignment(device_channel, got_client, got_port, got_camera), srOk);
  EXPECT_EQ(got_client, client);
  EXPECT_EQ(got_port, network);
  EXPECT_EQ(got_camera, NoneGuid);

  // The same through a port of a record that is no telecontrol client: 1.
  Node(network)->DeleteValue("HardwareModule");
  Guid other = NewRecordGuid;
  setup->OpenRecord(other, "/Software/Clients/Other");
  Guid stray_port = NewRecordGuid;
  bool found = false;
  setup->OpenListEntry(other, stray_port, "Ports", found);
  EXPECT_EQ(setup->SetTCClientNetworkCOMPort(stray_port, device), srOk);
  EXPECT_EQ(setup->GetMediaChannelTelecontrolAssignment(device_channel, got_client, got_port, got_camera),
            srMissing);
}

TEST_F(SetupTelecontrolTest, PluginPTZCamerasAreTelecontrolCameras) {
  const Guid plugin = NewModule("plugin", "x");
  const Guid ptz = NewHardwareChannel(plugin, 0);
  Node(ptz)->WriteBool("PTZCam", true);
  const Guid fixed = NewHardwareChannel(plugin, 1);
  const Guid other = NewModule("Plugin", "x");
  const Guid other_ptz = NewHardwareChannel(other, 0);
  Node(other_ptz)->WriteBool("PTZCam", true);

  const Guid ptz_camera = NewMediaChannel(1, ptz);
  const Guid fixed_camera = NewMediaChannel(2, fixed);
  const Guid other_camera = NewMediaChannel(3, other_ptz);
  EXPECT_TRUE(setup->IsTelecontrolCamera(ptz_camera));
  EXPECT_FALSE(setup->IsTelecontrolCamera(fixed_camera));
  // The module type is compared exactly.
  EXPECT_FALSE(setup->IsTelecontrolCamera(other_camera));
  EXPECT_FALSE(setup->IsTelecontrolCamera(TestGuid(1)));

  // A client that names the camera makes it one.
  NewCamera(NewPort(NewClient()), fixed_camera, 1);
  EXPECT_TRUE(setup->IsTelecontrolCamera(fixed_camera));
}

TEST_F(SetupTelecontrolTest, DeletionsFollowTheLinks) {
  const Guid client = NewClient();
  const Guid ordinary = NewPort(client);
  const Guid second = NewPort(client);
  const Guid channel = NewMediaChannel(1);
  const Guid kept = NewMediaChannel(2);
  const Guid first_camera = NewCamera(ordinary, channel, 1);
  const Guid second_camera = NewCamera(second, channel, 2);
  const Guid other_camera = NewCamera(ordinary, kept, 3);

  ASSERT_TRUE(setup->DeleteNode(Node(channel)->PathName().c_str()));
  EXPECT_EQ(setup->FindNode(first_camera), nullptr);
  EXPECT_EQ(setup->FindNode(second_camera), nullptr);
  EXPECT_NE(setup->FindNode(other_camera), nullptr);

  const Guid device = NewModule("ip", "pixovanedevice");
  const Guid network = NewNetworkPort(client, device);
  ASSERT_TRUE(setup->DeleteNode(Node(device)->PathName().c_str()));
  const TPlxRegBase* link = Node(network)->FindValue("HardwareModule");
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(link->Type(), ntLinkPliSetLinkNull);
  EXPECT_EQ(Node(network)->ReadLink("HardwareModule"), nullptr);
  Guid module;
  EXPECT_FALSE(setup->GetTCClientNetworkCOMPort(network, module));
  EXPECT_EQ(module, NoneGuid);
}

}  // namespace
}  // namespace Zantor
