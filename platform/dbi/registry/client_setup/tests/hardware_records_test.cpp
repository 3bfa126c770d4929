// The setup object's hardware, media channel and analytics template records
// on an offline setup object.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/dbi/data/tests/raised.h"
#include "platform/dbi/registry/client_setup/client_setup.h"
#include "platform/dbi/registry/setup/guid_list_receiver.h"
#include "platform/dbi/registry/setup/setup_markers.h"
#include "platform/dbi/registry/setup/vmd_template.h"

namespace {

using Zantor::Guid;
using Zantor::ReferencePointer;
using Zantor::TPlxRegNode;
using raised_test::Catch;

// A list as handed out: "reset" for the reset call, then the GUIDs.
class Recorder : public TPlxGuidListReceiver {
 public:
  // Counts instead of clearing the list, so a test can tell a refused read (0 resets) from a list
  // that began exactly once. GUIDs of a second list would be appended to those of the first.
  void BeginList() override { ++resets; }
  void AddGuid(const Guid& guid) override { guids.push_back(guid); }
  int resets = 0;
  std::vector<Guid> guids;
};

// Tests build their records through the setup object's own setters where a setter's result
// matters, and write raw nodes and values where a state is wanted that differs from what the
// setters leave, such as a missing value or one of the wrong type.
class HardwareRecords : public ::testing::Test {
 protected:
  // Looks the record up by GUID on each call, so tests can hold plain GUIDs and need no node
  // pointers across setter calls.
  TPlxRegNode* Node(const Guid& guid) {
    TPlxRegNode* node = setup->FindNode(guid);
    EXPECT_NE(node, nullptr);
    return node;
  }

  // The setter takes the GUID by reference: NewRecordGuid goes in as the request for a new record,
  // and the GUID of the record made comes back in its place.
  Guid NewModule(const char* type = "ipcam", const char* subtype = "x") {
    Guid module = NewRecordGuid;
    // Success reads as false here, unlike the channel setters below, whose result is compared with
    // srOk.
    EXPECT_FALSE(setup->SetHardwareModuleSettings(module, "SN", true, u"Module", type, subtype));
    return module;
  }

  // The id ends up in the channel's "id" value. The null last argument leaves "functionpackage"
  // unset, which the tests of its default rely on.
  Guid NewChannel(const Guid& module, int32_t id) {
    Guid channel = NewRecordGuid;
    EXPECT_EQ(setup->SetHardwareDSPSettings(module, channel, id, nullptr), srOk);
    return channel;
  }

  // Asks for a new record with NewMediaChannelGuid, not NewRecordGuid. Without a hardware channel
  // the media channel stays unassigned, a state that readers going through the hardware must
  // answer with a code of their own.
  Guid NewMediaChannel(int32_t number, const Guid* hardware = nullptr) {
    Guid channel = NewMediaChannelGuid;
    EXPECT_EQ(setup->SetMediaChannelSettings(channel, number, true, u"Camera", u""), srOk);
    if (hardware != nullptr) {
      EXPECT_EQ(setup->SetMediaChannelHardwareAssignment(channel, *hardware), srOk);
    }
    return channel;
  }

  // A template of the kind's node below the channel's "IASSettings", with
  // "Order" unless it is below 0, and the name unless it is null.
  Guid NewTemplate(const Guid& channel, const char* kind_node, int32_t order, const char16_t* name) {
    // Passing true makes the nodes that are missing, so a second template of the same kind lands
    // beside the first. The automatic name keeps templates of one kind from clashing and leaves
    // their order to "Order" alone.
    TPlxRegNode* node = Node(channel)->GetSubNode("IASSettings", true)->GetSubNode(kind_node, true)->CreateSubNodeAutoName();
    if (order >= 0) node->WriteInt32("Order", order);
    if (name != nullptr) node->WriteWideString("Name", name);
    // Puts some content below the template, so its XML holds more than the name and the order.
    node->GetSubNode("Params", true)->WriteInt32("Mark", order);
    return node->NodeGuid();
  }

  // The test framework builds a new fixture object for each test, so each one starts with its own
  // setup object. The mapped ids and counters expected below depend on that fresh start.
  ReferencePointer<CPlxClientSetup> setup{new CPlxClientSetup(nullptr)};
};

// The three list methods share one signature, so a table of member pointers runs the same steps on
// each: unknown module, module without the child node, then a filled child node.
TEST_F(HardwareRecords, ModuleChildListsInTreeOrderWithReset) {
  using List = TPlxSetupResult (CPlxClientSetup::*)(const Guid&, TPlxGuidListReceiver&);
  const struct {
    List list;
    const char* child;
  } cases[] = {{&CPlxClientSetup::GetHardwareDSPs, "modulechannels"},
               {&CPlxClientSetup::GetHardwareInputs, "Inputs"},
               {&CPlxClientSetup::GetHardwareOutputs, "Outputs"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.child);
    const Guid module = NewModule();
    Recorder unknown;
    EXPECT_EQ(((*setup).*c.list)(NewRecordGuid, unknown), srModuleNotFound);
    Recorder missing;
    EXPECT_EQ(((*setup).*c.list)(module, missing), srMissing);
    // A refused read must not even begin the list, so a receiver keeps what it already holds.
    EXPECT_EQ(missing.resets, 0);
    TPlxRegNode* child = Node(module)->GetSubNode(c.child, true);
    // Made in the order "0001", "0000" but expected back as "0000", "0001". A list in the order of
    // creation would fail here.
    const Guid second = child->CreateSubNode("0001")->NodeGuid();
    const Guid first = child->CreateSubNode("0000")->NodeGuid();
    Recorder listed;
    EXPECT_EQ(((*setup).*c.list)(module, listed), srOk);
    EXPECT_EQ(listed.resets, 1);
    EXPECT_EQ(listed.guids, (std::vector<Guid>{first, second}));
  }
}

// "functionpackage" is optional and has a default, while "id" is required. The steps go from no
// package to a stored one and back, then take the id away.
TEST_F(HardwareRecords, DSPSettingsDefaultTheFunctionPackage) {
  const Guid module = NewModule();
  Guid channel = NewChannel(module, 7);
  int32_t id = -1;
  std::string package = "kept";
  EXPECT_EQ(setup->GetHardwareDSPSettings(channel, id, package), srOk);
  EXPECT_EQ(id, 7);
  EXPECT_EQ(package, "not assigned");

  EXPECT_EQ(setup->SetHardwareDSPSettings(module, channel, 8, "vmd"), srOk);
  EXPECT_EQ(setup->GetHardwareDSPSettings(channel, id, package), srOk);
  EXPECT_EQ(package, "vmd");
  // A null package removes the stored value instead of writing an empty text, so a later read
  // falls back to "not assigned" again.
  EXPECT_EQ(setup->SetHardwareDSPSettings(module, channel, 8, nullptr), srOk);
  EXPECT_EQ(Node(channel)->FindValue("functionpackage"), nullptr);

  // With the id gone the read is refused, and neither output may change: the package must not
  // receive its default before the id is known to be there.
  Node(channel)->DeleteValue("id");
  id = -1;
  package = "kept";
  EXPECT_EQ(setup->GetHardwareDSPSettings(channel, id, package), srMissing);
  EXPECT_EQ(setup->GetHardwareDSPSettings(NewRecordGuid, id, package), srHardwareChannelNotFound);
  EXPECT_EQ(id, -1);
  EXPECT_EQ(package, "kept");
}

// An address that was never set gives srMissing, which callers can tell from an unknown module.
// Both refusals leave the caller's text as it was.
TEST_F(HardwareRecords, IPCameraAddress) {
  const Guid module = NewModule();
  std::u16string address = u"kept";
  EXPECT_EQ(setup->GetIPCameraAddress(NewRecordGuid, address), srModuleNotFound);
  EXPECT_EQ(setup->GetIPCameraAddress(module, address), srMissing);
  EXPECT_EQ(address, u"kept");
  EXPECT_EQ(setup->SetIPCameraAddress(module, u"10.0.0.7"), srOk);
  EXPECT_EQ(setup->GetIPCameraAddress(module, address), srOk);
  EXPECT_EQ(address, u"10.0.0.7");
}

// The read goes from the media channel over its hardware channel to "FishEyeCam" and then to
// "FishEyeSettings". Each step that fails has its own code, and the test walks through them in
// that order.
TEST_F(HardwareRecords, FishEyeDewarpingSettingsAskForAFishEyeCameraWithSettings) {
  const Guid module = NewModule();
  const Guid channel = NewChannel(module, 1);
  const Guid media = NewMediaChannel(1, &channel);
  const Guid unassigned = NewMediaChannel(2);
  std::string xml = "kept";
  EXPECT_EQ(setup->GetFishEyeDewarpingSettings(NewRecordGuid, xml), srMediaChannelNotFound);
  EXPECT_EQ(setup->GetFishEyeDewarpingSettings(unassigned, xml), srMissing);
  EXPECT_EQ(setup->GetFishEyeDewarpingSettings(media, xml), srNoFishEyeCamera);
  // The settings node is there from here on, yet a flag of false still gives srNoFishEyeCamera.
  // The flag decides first, and stored settings alone do not make a fish eye camera.
  TPlxRegNode* settings = Node(channel)->CreateSubNode("FishEyeSettings");
  settings->WriteInt32("Lens", 3);
  Node(channel)->WriteBool("FishEyeCam", false);
  EXPECT_EQ(setup->GetFishEyeDewarpingSettings(media, xml), srNoFishEyeCamera);
  EXPECT_EQ(xml, "kept");
  Node(channel)->WriteBool("FishEyeCam", true);
  EXPECT_EQ(setup->GetFishEyeDewarpingSettings(media, xml), srOk);
  EXPECT_EQ(xml, settings->AsMrvXML());
  EXPECT_NE(xml.find("Lens"), std::string::npos);
  // The flag is still true, so the missing node now gives srNoDewarpingSettings and no longer
  // srNoFishEyeCamera.
  Node(channel)->DeleteSubNode("FishEyeSettings");
  EXPECT_EQ(setup->GetFishEyeDewarpingSettings(media, xml), srNoDewarpingSettings);
  // A flag of another type is raised as an error, not returned as a code. Comparing the position
  // with 0 asks for a message that starts with "Cannot cast".
  Node(channel)->WriteInt32("FishEyeCam", 1);
  EXPECT_TRUE(Catch([&] { setup->GetFishEyeDewarpingSettings(media, xml); }).message.find("Cannot cast") == 0);
}

// The edge channel has id 1 and its partner in the same module id 0. The two get opposite flags,
// and only the partner gets settings, so a true flag and a filled XML can come from nowhere but
// the partner.
TEST_F(HardwareRecords, AnEdgeRecordingChannelTakesItsPartnersFishEyeFlag) {
  const Guid module = NewModule();
  const Guid partner = NewChannel(module, 0);
  const Guid edge = NewChannel(module, 1);
  Node(edge)->WriteBool("EdgeRecordingChannel", true);
  Node(edge)->WriteBool("FishEyeCam", false);
  Node(partner)->WriteBool("FishEyeCam", true);
  Node(partner)->CreateSubNode("FishEyeSettings")->WriteInt32("Lens", 9);
  const Guid media = NewMediaChannel(1, &edge);
  bool fish_eye = false;
  // This query answers with qrOk, from another set of codes than the sr results, and hands the
  // flag itself out by reference.
  EXPECT_EQ(setup->IsFishEyeCam(media, fish_eye), qrOk);
  EXPECT_TRUE(fish_eye);
  std::string xml;
  EXPECT_EQ(setup->GetFishEyeDewarpingSettings(media, xml), srOk);
  EXPECT_EQ(xml, Node(partner)->FindSubNode("FishEyeSettings")->AsMrvXML());
}

TEST_F(HardwareRecords, PrivacyMaskingByTemplateId) {
  const Guid media = NewMediaChannel(1);
  const Guid mask = NewTemplate(media, "PrivacyMasking", 4, u"Mask");
  std::string xml = "kept";
  // Channel and template are both unknown, and the answer is about the template: a template id
  // that is not zero decides alone.
  EXPECT_EQ(setup->GetPrivacyMaskingSettings(NewRecordGuid, NewRecordGuid, xml), srTemplateNotFound);
  EXPECT_EQ(xml, "kept");
  // The given template is handed out whatever channel is named.
  EXPECT_EQ(setup->GetPrivacyMaskingSettings(NewRecordGuid, mask, xml), srOk);
  EXPECT_EQ(xml, Node(mask)->AsMrvXML());
}

// An all-zero template id asks for the channel's own mask. The steps add one missing piece at a
// time, and the code moves from unknown channel to no analysis node, no node of this kind, no
// template of order 0, and at last srOk.
TEST_F(HardwareRecords, PrivacyMaskingOfAChannelIsItsTemplateOfOrderZero) {
  const Guid zero{};
  std::string xml = "kept";
  EXPECT_EQ(setup->GetPrivacyMaskingSettings(NewRecordGuid, zero, xml), srMediaChannelNotFound);
  const Guid media = NewMediaChannel(1);
  EXPECT_EQ(setup->GetPrivacyMaskingSettings(media, zero, xml), srAnalysisNodeNotFound);
  // Creates "IASSettings" with another kind below it. The analysis node now exists but
  // "PrivacyMasking" does not, so the code changes to srMissing.
  NewTemplate(media, "VMD", 0, u"Motion");
  EXPECT_EQ(setup->GetPrivacyMaskingSettings(media, zero, xml), srMissing);
  // Orders 2 and 1 are not enough. The lowest order present is no substitute, since only a
  // template of order 0 is taken.
  NewTemplate(media, "PrivacyMasking", 2, u"Two");
  NewTemplate(media, "PrivacyMasking", 1, u"One");
  EXPECT_EQ(setup->GetPrivacyMaskingSettings(media, zero, xml), srTemplateNotFound);
  EXPECT_EQ(xml, "kept");
  const Guid first = NewTemplate(media, "PrivacyMasking", 0, u"Zero");
  // With two templates of order 0 the one made first is handed out. The names differ, so the XML
  // shows which of them it was.
  NewTemplate(media, "PrivacyMasking", 0, u"Later zero");
  EXPECT_EQ(setup->GetPrivacyMaskingSettings(media, zero, xml), srOk);
  EXPECT_EQ(xml, Node(first)->AsMrvXML());
  // A "HardwareChannel" that is no link raises the cast error.
  Node(media)->WriteInt32("HardwareChannel", 1);
  EXPECT_EQ(Catch([&] { setup->GetPrivacyMaskingSettings(media, zero, xml); }).code, 5);
}

TEST_F(HardwareRecords, APrivacyMaskWithoutNameCountsAsOrderZero) {
  const Guid media = NewMediaChannel(1);
  NewTemplate(media, "PrivacyMasking", 1, u"One");
  // The stored order is 5, but without a name it is not used and the template counts as order 0.
  // It therefore wins over the named template of order 1. The common settings of an unnamed
  // template follow the same rule.
  const Guid unnamed = NewTemplate(media, "PrivacyMasking", 5, nullptr);
  std::string xml;
  EXPECT_EQ(setup->GetPrivacyMaskingSettings(media, Guid{}, xml), srOk);
  EXPECT_EQ(xml, Node(unnamed)->AsMrvXML());
}

// For an edge recording channel the search moves to the media channel assigned to the partner
// hardware channel. The same call is made three times while the tree grows, to show when that move
// happens.
TEST_F(HardwareRecords, PrivacyMaskingOfAnEdgeChannelComesFromTheMediaChannelOnItsPartner) {
  const Guid module = NewModule();
  const Guid partner = NewChannel(module, 0);
  const Guid edge = NewChannel(module, 1);
  Node(edge)->WriteBool("EdgeRecordingChannel", true);
  const Guid on_edge = NewMediaChannel(1, &edge);
  const Guid own = NewTemplate(on_edge, "PrivacyMasking", 0, u"Own");
  std::string xml;
  // Without a media channel on the partner the channel's own templates count.
  EXPECT_EQ(setup->GetPrivacyMaskingSettings(on_edge, Guid{}, xml), srOk);
  EXPECT_EQ(xml, Node(own)->AsMrvXML());
  const Guid on_partner = NewMediaChannel(2, &partner);
  // As soon as a media channel sits on the partner it replaces the edge channel entirely. It has
  // no templates yet, so the read fails and does not fall back to the mask named "Own", which it
  // returned before.
  EXPECT_EQ(setup->GetPrivacyMaskingSettings(on_edge, Guid{}, xml), srAnalysisNodeNotFound);
  const Guid partners = NewTemplate(on_partner, "PrivacyMasking", 0, u"Partner's");
  EXPECT_EQ(setup->GetPrivacyMaskingSettings(on_edge, Guid{}, xml), srOk);
  EXPECT_EQ(xml, Node(partners)->AsMrvXML());
}

TEST_F(HardwareRecords, EdgeChannelsThatArePartnersOfEachOtherEndAfterOneHop) {
  // Both channels are edge recording channels of id 0: each is the other's
  // partner.
  const Guid module = NewModule();
  const Guid a = NewChannel(module, 0);
  const Guid b = NewChannel(module, 0);
  Node(a)->WriteBool("EdgeRecordingChannel", true);
  Node(b)->WriteBool("EdgeRecordingChannel", true);
  const Guid on_a = NewMediaChannel(1, &a);
  const Guid on_b = NewMediaChannel(2, &b);
  NewTemplate(on_a, "PrivacyMasking", 0, u"A");
  const Guid mask_b = NewTemplate(on_b, "PrivacyMasking", 0, u"B");
  std::string xml;
  // The path is on_a, hardware channel a, partner b, on_b, and it stops there with mask B.
  // Following partners further would lead from b back to a, giving mask A after two hops, or no
  // end at all.
  EXPECT_EQ(setup->GetPrivacyMaskingSettings(on_a, Guid{}, xml), srOk);
  EXPECT_EQ(xml, Node(mask_b)->AsMrvXML());
}

// Three kinds of value are mixed here: ids the setup object assigns itself, values the caller
// writes, and defaults for values that are absent.
TEST_F(HardwareRecords, MediaChannelSettingsOfAllThreeKinds) {
  Guid channels[3];
  // The global numbers are 10, 11 and 12 while the mapped ids expected are 1, 2 and 3. The mapped
  // id follows the order of creation and not the caller's number.
  for (int k = 0; k < 3; ++k) channels[k] = NewMediaChannel(10 + k);
  const struct {
    const Guid* id;
    int64_t mapped_id;
  } expected[] = {{&channels[0], 1}, {&channels[1], 2}, {&channels[2], 3}};
  for (const auto& e : expected) {
    int64_t mapped_id = 0;
    int32_t number = 0;
    bool active = false;
    std::u16string name, description;
    EXPECT_EQ(setup->GetMediaChannelSettings(*e.id, mapped_id, number, active, name, description), srOk);
    EXPECT_EQ(mapped_id, e.mapped_id);
  }
  // The counter holds the next id to give out: after 1, 2 and 3 it stands at 4.
  EXPECT_EQ(setup->GetNode("/System/MediaChannels")->ReadInt64("Counter"), 4);

  Guid input = NewInputGuid;
  EXPECT_EQ(setup->SetMediaChannelSettings(input, 5, false, u"Door", u"Front door"), srOk);
  int64_t mapped_id = 0;
  int32_t number = 0;
  bool active = true;
  std::u16string name, description;
  EXPECT_EQ(setup->GetMediaChannelSettings(input, mapped_id, number, active, name, description), srOk);
  // This is 2^32 + 1, so a mapped id must be kept in 64 bits. The lower half is 1 although three
  // media channels exist already, so inputs are counted apart from them.
  EXPECT_EQ(mapped_id, 4294967297);
  EXPECT_EQ(number, 5);
  EXPECT_FALSE(active);
  EXPECT_EQ(name, u"Door");
  EXPECT_EQ(description, u"Front door");

  // A rewrite keeps "MappedID"; an absent "Active" reads true, an absent
  // "Description" empty.
  EXPECT_EQ(setup->SetMediaChannelSettings(channels[1], 20, true, u"Renamed", u"d"), srOk);
  Node(channels[1])->DeleteValue("Active");
  Node(channels[1])->DeleteValue("Description");
  // Text and flag are set to the opposite of the defaults, so a reader that merely skipped absent
  // values would be noticed.
  description = u"kept";
  active = false;
  EXPECT_EQ(setup->GetMediaChannelSettings(channels[1], mapped_id, number, active, name, description), srOk);
  EXPECT_EQ(mapped_id, 2);
  EXPECT_EQ(number, 20);
  EXPECT_TRUE(active);
  EXPECT_EQ(name, u"Renamed");
  EXPECT_EQ(description, u"");
}

TEST_F(HardwareRecords, MediaChannelSettingsNeedTheirThreeValues) {
  int64_t mapped_id = -5;
  int32_t number = -5;
  bool active = false;
  std::u16string name = u"kept", description = u"kept";
  EXPECT_EQ(setup->GetMediaChannelSettings(NewRecordGuid, mapped_id, number, active, name, description),
            srMediaChannelNotFound);
  for (const char* value : {"MappedID", "GlobalNumber", "Name"}) {
    SCOPED_TRACE(value);
    // Each round makes a complete channel and removes one value, so the refusal can only be due to
    // that value.
    const Guid channel = NewMediaChannel(1);
    Node(channel)->DeleteValue(value);
    EXPECT_EQ(setup->GetMediaChannelSettings(channel, mapped_id, number, active, name, description), srMissing);
    // The mapped id stays -5 even in the rounds where "MappedID" is stored and another value is
    // missing. All three must be found before the first output is written.
    EXPECT_EQ(mapped_id, -5);
    EXPECT_EQ(name, u"kept");
  }
}

TEST_F(HardwareRecords, TelecontrolCamerasAreFoundByLevelsWhateverTheirNames) {
  Guid client = NewRecordGuid;
  EXPECT_FALSE(setup->SetTCClientSettings(client, true, u"Desk", u""));
  // The levels below the client are "Lines" (1), "A" (2), "Heads" (3) and "0" (4). The port is
  // found at level 2 and the camera at level 4, and the unusual names show that depth alone
  // counts.
  TPlxRegNode* port = Node(client)->CreateSubNode("Lines")->CreateSubNode("A");
  TPlxRegNode* camera = port->CreateSubNode("Heads")->CreateSubNode("0");
  const Guid media = NewMediaChannel(1);
  camera->CreateLink("MediaChannel", Node(media), Zantor::pliDeleteNode);
  Guid got_client, got_port, got_camera;
  EXPECT_EQ(setup->GetMediaChannelTelecontrolAssignment(media, got_client, got_port, got_camera), srOk);
  EXPECT_EQ(got_client, client);
  EXPECT_EQ(got_port, port->NodeGuid());
  EXPECT_EQ(got_camera, camera->NodeGuid());
  EXPECT_TRUE(setup->IsTelecontrolCamera(media));

  // A link three levels below the client is not a camera.
  const Guid other = NewMediaChannel(2);
  // This link hangs on a node at level 3, directly below the port, so the media channel has no
  // camera and the read gives srMissing.
  port->CreateSubNode("Heads2")->CreateLink("MediaChannel", Node(other), Zantor::pliDeleteNode);
  EXPECT_EQ(setup->GetMediaChannelTelecontrolAssignment(other, got_client, got_port, got_camera), srMissing);

  // A device's port two levels below the client, under any name.
  const Guid device = NewModule("ip", "pixovanedevice");
  const Guid device_channel = NewChannel(device, 0);
  const Guid on_device = NewMediaChannel(3, &device_channel);
  TPlxRegNode* device_port = Node(client)->CreateSubNode("Net")->CreateSubNode("B");
  // The second way to an assignment: the media channel leads to its hardware channel, that one to
  // its module, and the port links to the same module. No camera node takes part, so the camera
  // comes back as NoneGuid.
  device_port->CreateLink("HardwareModule", Node(device), Zantor::pliSetLinkNull);
  EXPECT_EQ(setup->GetMediaChannelTelecontrolAssignment(on_device, got_client, got_port, got_camera), srOk);
  EXPECT_EQ(got_client, client);
  EXPECT_EQ(got_port, device_port->NodeGuid());
  EXPECT_EQ(got_camera, NoneGuid);
}

TEST_F(HardwareRecords, TemplateCommonSettings) {
  const Guid media = NewMediaChannel(1);
  std::u16string name = u"kept";
  int32_t order = -7;
  EXPECT_EQ(setup->GetIASTemplateCommonSettings(NewRecordGuid, name, order), srTemplateNotFound);
  EXPECT_EQ(name, u"kept");
  // The template does store order 3, but without a name both outputs take their defaults,
  // "default" and 0. With a name the stored order is used.
  EXPECT_EQ(setup->GetIASTemplateCommonSettings(NewTemplate(media, "AD", 3, nullptr), name, order), srOk);
  EXPECT_EQ(name, u"default");
  EXPECT_EQ(order, 0);
  EXPECT_EQ(setup->GetIASTemplateCommonSettings(NewTemplate(media, "AD", 3, u"Named"), name, order), srOk);
  EXPECT_EQ(name, u"Named");
  EXPECT_EQ(order, 3);
  // Passing -1 leaves "Order" out. A named template without an order is an error that is raised,
  // not a result code.
  const Guid without_order = NewTemplate(media, "AD", -1, u"No order");
  EXPECT_EQ(Catch([&] { setup->GetIASTemplateCommonSettings(without_order, name, order); }).code, 12);
}

TEST_F(HardwareRecords, TemplateIdsByKindInOrder) {
  const Guid media = NewMediaChannel(1);
  // Starts with an entry in it, to show that the vector is emptied even when the call is refused.
  std::vector<Guid> ids{NewRecordGuid};
  EXPECT_EQ(setup->CollectTemplateIdsByKind(media, 1, ids), srAnalysisNodeNotFound);
  EXPECT_TRUE(ids.empty());
  // The template of order 9 is made before the one of order 2, so the expected result needs
  // sorting by "Order".
  const Guid late = NewTemplate(media, "VMD", 9, u"Late");
  const Guid early = NewTemplate(media, "VMD", 2, u"Early");
  EXPECT_EQ(setup->CollectTemplateIdsByKind(media, 1, ids), srOk);
  EXPECT_EQ(ids, (std::vector<Guid>{early, late}));
  // 5 is not accepted as a kind at all. 6 is a kind, but this channel has no node for it, which
  // gives the milder srMissing.
  EXPECT_EQ(setup->CollectTemplateIdsByKind(media, 5, ids), srInvalidKind);
  EXPECT_EQ(setup->CollectTemplateIdsByKind(media, 6, ids), srMissing);
}

// Sets a few values spread over the record, among them the last field, 127, some negative numbers
// and a sensitivity of 300, which needs more than one byte. An error in offset, sign or width
// would show in the comparison.
TVMDParams SampleParams() {
  TVMDParams params;
  // Clears the whole block at once, since the comparison later goes over all bytes and not only
  // the members set below.
  std::memset(&params, 0, sizeof params);
  params.VmdSet.VMDSettings.MotionThreshold = 17;
  params.VmdSet.VMDSettings.NumPreAlarms[3] = -4;
  params.VmdSet.Fields[127].Sensivity = 300;
  params.VmdSet.Fields[5].FieldType = -2;
  params.AdditionalInfo.CentreY[100] = 123456;
  params.AdditionalInfo.IsAnchor[0] = 1;
  return params;
}

TEST_F(HardwareRecords, VMDTemplateTakesTheNextFreeOrderAndReadsBackItsRecord) {
  const Guid media = NewMediaChannel(1);
  // Orders 0, 1 and 3 are taken, so an order of -1 must yield 2, the lowest free one, and not 4.
  for (int32_t used : {0, 1, 3}) NewTemplate(media, "VMD", used, u"Used");
  const TVMDParams written = SampleParams();
  Guid id = NewRecordGuid;
  int32_t order = -1;
  EXPECT_EQ(setup->SetVMDTemplateSettings(media, id, order, written, u"Hall"), srOk);
  EXPECT_EQ(order, 2);
  EXPECT_FALSE(id == NewRecordGuid);
  EXPECT_EQ(Node(id)->Parent()->Name(), std::string("VMD"));

  TVMDParams read;
  // Filled with a pattern that is neither zero nor sample data, so bytes the reader leaves alone
  // stand out in the comparison.
  std::memset(&read, 0xEE, sizeof read);
  read.VmdSet.Fields[9].Padding = 0;
  int32_t read_order = -1;
  std::u16string name;
  EXPECT_EQ(setup->GetVMDTemplateSettings(id, read_order, name, read), srOk);
  EXPECT_EQ(read_order, 2);
  EXPECT_EQ(name, u"Hall");
  // Padding is left out of the comparison: it is 0 in the written record and is set to 0 here in
  // the one read back.
  for (auto& field : read.VmdSet.Fields) field.Padding = 0;
  EXPECT_EQ(std::memcmp(&read, &written, sizeof read), 0);

  // A given order is kept; the next -1 fills the gap that remains.
  order = 7;
  // Moves the template from order 2 to 7. Orders 0, 1, 3 and 7 are now in use, so the next request
  // with -1 gets 2 again.
  EXPECT_EQ(setup->SetVMDTemplateSettings(media, id, order, written, u"Hall"), srOk);
  EXPECT_EQ(Node(id)->ReadInt32("Order"), 7);
  Guid next = NewRecordGuid;
  order = -1;
  EXPECT_EQ(setup->SetVMDTemplateSettings(media, next, order, written, u"Next"), srOk);
  EXPECT_EQ(order, 2);
}

TEST_F(HardwareRecords, VMDTemplateRefusals) {
  const TVMDParams params = SampleParams();
  Guid id = NewRecordGuid;
  int32_t order = -1;
  // After a refusal the id is still NewRecordGuid, so the caller can repeat the call with the same
  // variable.
  EXPECT_EQ(setup->SetVMDTemplateSettings(NewMediaChannelGuid, id, order, params, u"x"), srMediaChannelNotFound);
  EXPECT_TRUE(id == NewRecordGuid);
  // Only the placeholder for records asks for a new template here. This other one counts as a
  // template that does not exist.
  Guid unknown = NewInputGuid;
  EXPECT_EQ(setup->SetVMDTemplateSettings(NewMediaChannel(1), unknown, order, params, u"x"), srAnalysisNodeNotFound);
  EXPECT_EQ(order, -1);

  const Guid media = NewMediaChannel(2);
  // A null name is raised as an error before the tree is touched, which is why the fresh channel
  // still has no "IASSettings" afterwards.
  EXPECT_EQ(Catch([&] { setup->SetVMDTemplateSettings(media, id, order, params, nullptr); }).message,
            "Parameter name invalid in function CPlxClientSetup::SetVMDTemplateSettings");
  EXPECT_EQ(Node(media)->FindSubNode("IASSettings"), nullptr);

  TVMDParams read = params;
  std::u16string name = u"kept";
  EXPECT_EQ(setup->GetVMDTemplateSettings(NewRecordGuid, order, name, read), srAnalysisNodeNotFound);
  // This reader is stricter than the one for common settings: a template without a name is
  // refused, with no default. The next call does the same for a missing order.
  EXPECT_EQ(setup->GetVMDTemplateSettings(NewTemplate(media, "VMD", 1, nullptr), order, name, read), srMissing);
  EXPECT_EQ(setup->GetVMDTemplateSettings(NewTemplate(media, "VMD", -1, u"n"), order, name, read), srMissing);
  EXPECT_EQ(name, u"kept");
  EXPECT_EQ(order, -1);
}

}  // namespace
