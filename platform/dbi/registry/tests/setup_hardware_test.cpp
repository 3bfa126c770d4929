// Hardware modules with their channel and I/O entries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/base/exception.h"
#include "platform/dbi/registry/tests/setup_test_util.h"

namespace Zantor {
namespace {

class SetupHardwareTest : public SetupTest {
 protected:
  Guid NewModule() {
    Guid module = NewRecordGuid;
    EXPECT_FALSE(setup->SetHardwareModuleSettings(module, "SN-1", true, u"Camera \u00e9", "plugin", "pixovanedevice"));
    return module;
  }
};

TEST_F(SetupHardwareTest, ModuleSettingsAreStoredAndReadBack) {
  const Guid module = NewModule();
  TPlxRegNode* record = Node(module);
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->PathName(), "/Hardware/HardwareModules/0000");
  struct Stored {
    const char* name;
    TPlxRegNodeType type;
  };
  for (const Stored& s : {Stored{"serialnumber", ntString}, Stored{"Active", ntBool}, Stored{"modulename", ntWideString},
                          Stored{"type", ntString}, Stored{"subtype", ntString}}) {
    ASSERT_NE(record->FindValue(s.name), nullptr) << s.name;
    EXPECT_EQ(record->FindValue(s.name)->Type(), s.type) << s.name;
  }
  std::string serial, type, subtype;
  std::u16string name;
  bool active = false;
  EXPECT_EQ(setup->GetHardwareModuleSettings(module, serial, active, name, type, subtype), srOk);
  EXPECT_EQ(serial, "SN-1");
  EXPECT_TRUE(active);
  EXPECT_EQ(name, u"Camera \u00e9");
  EXPECT_EQ(type, "plugin");
  EXPECT_EQ(subtype, "pixovanedevice");

  // An update in place; an unknown GUID answers true and makes nothing.
  Guid same = module;
  EXPECT_FALSE(setup->SetHardwareModuleSettings(same, "SN-2", false, u"", "", ""));
  EXPECT_EQ(same, module);
  EXPECT_EQ(setup->GetHardwareModuleSettings(module, serial, active, name, type, subtype), srOk);
  EXPECT_EQ(serial, "SN-2");
  EXPECT_FALSE(active);
  EXPECT_EQ(name, u"");
  const int32_t nodes = setup->NodeIndex().Count();
  Guid unknown = TestGuid(4);
  EXPECT_TRUE(setup->SetHardwareModuleSettings(unknown, "x", true, u"x", "x", "x"));
  EXPECT_EQ(setup->NodeIndex().Count(), nodes);

  // A null text is refused before anything is made.
  Guid fresh = NewRecordGuid;
  EXPECT_THROW(setup->SetHardwareModuleSettings(fresh, "x", true, nullptr, "x", "x"), ZantorException);
  EXPECT_EQ(setup->NodeIndex().Count(), nodes);
  EXPECT_EQ(fresh, NewRecordGuid);
}

TEST_F(SetupHardwareTest, ModuleGetterNeedsAllFiveValues) {
  std::string serial = "kept", type = "kept", subtype = "kept";
  std::u16string name = u"kept";
  bool active = false;
  EXPECT_EQ(setup->GetHardwareModuleSettings(TestGuid(1), serial, active, name, type, subtype), srModuleNotFound);
  for (const char* missing : {"serialnumber", "Active", "modulename", "type", "subtype"}) {
    SCOPED_TRACE(missing);
    const Guid module = NewModule();
    Node(module)->DeleteValue(missing);
    EXPECT_EQ(setup->GetHardwareModuleSettings(module, serial, active, name, type, subtype), srMissing);
    EXPECT_EQ(serial, "kept");
    EXPECT_FALSE(active);
    EXPECT_EQ(name, u"kept");
  }
  const Guid module = NewModule();
  Node(module)->WriteInt32("Active", 1);
  ExpectRegistryError([&] { setup->GetHardwareModuleSettings(module, serial, active, name, type, subtype); }, 5,
                      "Cannot cast a value of ntInt32 to ntBool during read.");
  EXPECT_EQ(serial, "kept");
}

TEST_F(SetupHardwareTest, ValueNameHeldByASubNodeStopsTheSetterKeepingTheEarlierValues) {
  Guid module = NewRecordGuid;
  TPlxRegNode* record = setup->OpenRecord(module, "/Hardware/HardwareModules");
  record->CreateSubNode("modulename");
  ExpectRegistryError([&] { setup->SetHardwareModuleSettings(module, "SN-9", true, u"name", "t", "s"); }, 4,
                      "Invalid value name. Node of same name exists.");
  std::string serial;
  record->ReadString("serialnumber", serial);
  EXPECT_EQ(serial, "SN-9");
  EXPECT_TRUE(record->ReadBool("Active"));
  EXPECT_EQ(record->FindValue("type"), nullptr);
  EXPECT_FALSE(setup->SetupLockHeld());
}

TEST_F(SetupHardwareTest, DSPSettings) {
  const Guid module = NewModule();
  const int32_t nodes = setup->NodeIndex().Count();
  Guid channel = NewRecordGuid;
  EXPECT_EQ(setup->SetHardwareDSPSettings(TestGuid(2), channel, 3, "fp"), srModuleNotFound);
  EXPECT_EQ(channel, NewRecordGuid);
  EXPECT_EQ(setup->NodeIndex().Count(), nodes);

  EXPECT_EQ(setup->SetHardwareDSPSettings(module, channel, 3, "fp.fpc"), srOk);
  TPlxRegNode* entry = Node(channel);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->PathName(), "/Hardware/HardwareModules/0000/modulechannels/0000");
  std::string package;
  entry->ReadString("functionpackage", package);
  EXPECT_EQ(package, "fp.fpc");
  EXPECT_EQ(entry->FindValue("id")->Type(), ntInt32);
  EXPECT_EQ(entry->ReadInt32("id"), 3);

  // An existing entry is updated whatever module is named; a null package
  // removes the stored one.
  Guid same = channel;
  EXPECT_EQ(setup->SetHardwareDSPSettings(TestGuid(2), same, 4, nullptr), srOk);
  EXPECT_EQ(entry->FindValue("functionpackage"), nullptr);
  EXPECT_EQ(entry->ReadInt32("id"), 4);
  Guid unknown = TestGuid(6);
  EXPECT_EQ(setup->SetHardwareDSPSettings(module, unknown, 1, "x"), srHardwareChannelNotFound);

  std::vector<Guid> channels;
  Guid second = NewRecordGuid;
  setup->SetHardwareDSPSettings(module, second, 5, "y");
  EXPECT_EQ(setup->EnumModuleChannels(module, channels), srOk);
  EXPECT_EQ(channels, (std::vector<Guid>{channel, second}));
}

TEST_F(SetupHardwareTest, IOSettings) {
  const Guid module = NewModule();
  Guid input = NewInputGuid;
  Guid output = NewOutputGuid;
  EXPECT_EQ(setup->SetHardwareIOSettings(module, input, 7), srOk);
  EXPECT_EQ(setup->SetHardwareIOSettings(module, output, 8), srOk);
  EXPECT_EQ(Node(input)->PathName(), "/Hardware/HardwareModules/0000/Inputs/0000");
  EXPECT_EQ(Node(output)->PathName(), "/Hardware/HardwareModules/0000/Outputs/0000");
  int32_t id = 0;
  EXPECT_EQ(setup->GetHardwareIOSettings(input, id), srOk);
  EXPECT_EQ(id, 7);
  EXPECT_EQ(setup->GetHardwareIOSettings(output, id), srOk);
  EXPECT_EQ(id, 8);

  // An unknown module creates nothing.
  const int32_t nodes = setup->NodeIndex().Count();
  Guid absent = NewOutputGuid;
  EXPECT_EQ(setup->SetHardwareIOSettings(TestGuid(3), absent, 1), srModuleNotFound);
  EXPECT_EQ(absent, NewOutputGuid);
  EXPECT_EQ(setup->NodeIndex().Count(), nodes);

  Guid same = input;
  EXPECT_EQ(setup->SetHardwareIOSettings(TestGuid(3), same, 9), srOk);
  EXPECT_EQ(setup->GetHardwareIOSettings(input, id), srOk);
  EXPECT_EQ(id, 9);
  Guid unknown = TestGuid(8);
  EXPECT_EQ(setup->SetHardwareIOSettings(module, unknown, 1), srHardwareChannelNotFound);
  EXPECT_EQ(setup->GetHardwareIOSettings(unknown, id), srHardwareChannelNotFound);
  Node(input)->DeleteValue("id");
  id = 55;
  EXPECT_EQ(setup->GetHardwareIOSettings(input, id), srMissing);
  EXPECT_EQ(id, 55);
}

TEST_F(SetupHardwareTest, CameraFlags) {
  const Guid module = NewModule();
  Guid channel = NewRecordGuid;
  setup->SetHardwareDSPSettings(module, channel, 0, nullptr);
  using Getter = TPlxSetupResult (CPlxCommonRegistry::*)(const Guid&, bool&);
  struct Case {
    Getter get;
    const char* value;
  };
  for (const Case& c : {Case{&CPlxCommonRegistry::GetIPCameraChannelPTZ, "PTZCam"},
                        Case{&CPlxCommonRegistry::GetFishEyeDewarpingCameraChannel, "FishEyeCam"}}) {
    SCOPED_TRACE(c.value);
    bool flag = true;
    EXPECT_EQ(((*setup).*c.get)(TestGuid(1), flag), srHardwareChannelNotFound);
    EXPECT_TRUE(flag);
    EXPECT_EQ(((*setup).*c.get)(channel, flag), srOk);
    EXPECT_FALSE(flag);
    Node(channel)->WriteBool(c.value, true);
    EXPECT_EQ(((*setup).*c.get)(channel, flag), srOk);
    EXPECT_TRUE(flag);
    Node(channel)->WriteInt8(c.value, 1);
    EXPECT_THROW(((*setup).*c.get)(channel, flag), EMrvRegistry);
  }
}

}  // namespace
}  // namespace Zantor
