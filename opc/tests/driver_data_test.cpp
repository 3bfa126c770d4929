/*
 * Checks how the driver's data turns a setup and later notifications into item values, qualities
 * and combined states. The fixture loads one record of each kind, and every test gets a fresh
 * fixture, so changes do not carry over between tests. Command feeds in a notification and keeps
 * the resulting key, and Query reads an item back. Within a test the expected states build on the
 * commands before them, so their order matters.
 */
#include "opc/opc_driver_data.h"

#include <gtest/gtest.h>

namespace opc {
namespace {

class DriverDataTest : public ::testing::Test {
 protected:
  DriverDataTest() {
    // Camera and monitor share the interface 0x1000, so one disconnection must reach both. The
    // camera's sensor has 0x3000 to itself.
    camera_ = TTaviOPCCameraPlain{12, "Gate", 0x1000, 0x2000, 0x3000, 0, kNoValue, 1, -2, 0, 1, 0, 0};
    monitor_ = TTaviOPCMonitorPlain{3, "Wall", 0x1000, 1, 12, -1, 1};
    input_ = TTaviOPCInputPlain{7, "Door", 0x4000, 1, 0};
    // The null name and the kNoValue state cover a record that is connected but has not reported
    // yet.
    output_ = TTaviOPCInputPlain{2, nullptr, 0x4000, kNoValue, 1};
    TTaviOPCSetupPlain setup{1, &camera_, 1, &monitor_, 1, &input_, 1, &output_, 1, 1, 0, 1};
    data_.SetSetupData(setup);
  }

  // Returns whether the notification changed anything. Codes that use one value leave the second
  // at zero.
  bool Command(uint32_t number, uint32_t code, int32_t v0, int32_t v1 = 0) {
    const int32_t value[2] = {v0, v1};
    return data_.NewCommand({number, code}, value, out_key_);
  }
  // Pass false for an item that must not exist. The value is then returned as constructed.
  TTaviOPCItemValue Query(uint32_t number, uint32_t code, bool expect = true) {
    TTaviOPCItemValue value;
    EXPECT_EQ(data_.QueryValue({number, code}, value), expect) << number << " " << std::hex << code;
    return value;
  }

  TTaviOPCCameraPlain camera_;
  TTaviOPCMonitorPlain monitor_;
  TTaviOPCInputPlain input_;
  TTaviOPCInputPlain output_;
  TTaviOPCDriverData data_;
  TTaviOPCServerMatchMask out_key_{};
};

TEST_F(DriverDataTest, SwitchesAndSystemItems) {
  EXPECT_EQ(data_.Active(), 1);
  EXPECT_EQ(data_.GeneralReadAccess(), 1);
  EXPECT_EQ(data_.GeneralWriteAccess(), 0);
  TTaviOPCItemValue v = Query(0, kCodeVersion);
  EXPECT_EQ(v.text, u"6.0.1.5");
  EXPECT_EQ(v.numeric, 0);
  EXPECT_EQ(v.quality, kQualityGood);
  EXPECT_EQ(Query(0, kCodeCommand).text, u"Halcyra command");
  EXPECT_FALSE(Query(0, kCodeLastSetup).text.empty());
  Query(0, 0x00010000, false);
  Query(0, 0x00010004, false);
  Query(0, 0x00080001, false);
}

TEST_F(DriverDataTest, QualitiesFollowConnectionsAndMarkers) {
  struct Case {
    uint32_t number, code;
    int32_t number_value;
    uint16_t quality;
  } const cases[] = {
      {12, kCodeCameraSync, 0, kQualityGood},
      {12, kCodeCameraContrast, 0, kQualityWaitingForInitialData},
      {12, kCodeCameraSensor, 0, kQualityNotConnected},  // sensor interface not connected
      {12, kCodeCameraPosition, 0, kQualityNotConnected},
      {12, kCodeCameraState, 0, kQualityGood},
      {3, kCodeMonitorState, 1, kQualityGood},
      {3, kCodeMonitorCamera, 12, kQualityGood},
      {3, kCodeMonitorCycle, 0, kQualityWaitingForInitialData},
      {7, kCodeInputState, 0, kQualityNotConnected},
      {2, kCodeOutputState, 0, kQualityWaitingForInitialData},
  };
  for (const Case& c : cases) {
    const TTaviOPCItemValue v = Query(c.number, c.code);
    // The items stay numeric even while they have no usable value.
    EXPECT_EQ(v.numeric, 1);
    EXPECT_EQ(v.number, c.number_value) << std::hex << c.code;
    EXPECT_EQ(v.quality, c.quality) << std::hex << c.code;
  }
  const TTaviOPCItemValue name = Query(7, kCodeInputName);
  EXPECT_EQ(name.text, u"Door");  // names read good whatever the connection says
  EXPECT_EQ(name.quality, kQualityGood);
  EXPECT_EQ(Query(2, kCodeOutputName).text, u"");  // a null name counts as empty
  Query(12, 0x00020002, false);
  Query(13, kCodeCameraName, false);
}

TEST_F(DriverDataTest, NotificationsChangeStates) {
  EXPECT_TRUE(Command(12, kCodeCameraSync, 1));
  EXPECT_EQ(out_key_.Code, kCodeCameraSync);
  EXPECT_FALSE(Command(12, kCodeCameraSync, 1));  // same value again
  EXPECT_EQ(Query(12, kCodeCameraState).number, 2);  // SYNC FAILURE
  EXPECT_TRUE(Command(12, kCodeCameraContrast, 1));
  EXPECT_EQ(Query(12, kCodeCameraState).number, 2);  // sync wins over contrast
  // The sensor value is stored although it does not count yet. Once its interface connects, the
  // same value raises the state to 3 without another sensor notification.
  EXPECT_TRUE(Command(12, kCodeCameraSensor, 2));
  EXPECT_EQ(Query(12, kCodeCameraState).number, 2);  // the sensor is not connected
  // The sensor's interface connects: only its flag changes, the key becomes {0, 0}.
  EXPECT_TRUE(Command(0, kCodeInterfaceConnected, 0x3000, 0));
  EXPECT_EQ(out_key_.ResourceNumber, 0u);
  EXPECT_EQ(out_key_.Code, 0u);
  EXPECT_EQ(Query(12, kCodeCameraState).number, 3);  // ALARM
  // The position does not depend on the sensor's interface, so it stays unconnected.
  EXPECT_EQ(Query(12, kCodeCameraPosition).quality, kQualityNotConnected);
  EXPECT_FALSE(Command(0, kCodeInterfaceConnected, 0x9999, 0));  // no record has it
  // The interface 0x1000 serves camera 12 and monitor 3.
  EXPECT_TRUE(Command(0, kCodeInterfaceDisconnected, 0x1000, 0));
  EXPECT_EQ(Query(12, kCodeCameraState).quality, kQualityNotConnected);
  EXPECT_EQ(Query(3, kCodeMonitorState).quality, kQualityNotConnected);
  // A monitor camera change that only changes the state.
  EXPECT_TRUE(Command(3, kCodeMonitorCamera, 12, 2));
  // Both values are compared. Camera 12 was already shown, so the call before changed only the
  // state from 1 to 2, and the repeat changes nothing.
  EXPECT_FALSE(Command(3, kCodeMonitorCamera, 12, 2));
  EXPECT_TRUE(Command(7, kCodeInputState, 2));
  EXPECT_TRUE(Command(2, kCodeOutputState, 1));
  EXPECT_TRUE(Command(3, kCodeMonitorCycle, 4));
  // Keys that name nothing.
  EXPECT_FALSE(Command(99, kCodeCameraSync, 1));
  // Names come from the setup alone, and a monitor's state arrives with its camera, so neither
  // code is accepted by itself. Further down, number 7 exists as an input but not as an output.
  EXPECT_FALSE(Command(12, kCodeCameraName, 1));
  EXPECT_FALSE(Command(3, kCodeMonitorState, 1));
  EXPECT_FALSE(Command(7, kCodeOutputState, 1));
  EXPECT_FALSE(Command(1, 0x00080001, 1));
  EXPECT_FALSE(Command(0, 0x00010001, 1));
}

TEST_F(DriverDataTest, NullArraysCountAsEmptyAndFewerRecordsDropNumbers) {
  // Three cameras and five outputs are announced without arrays. Both lists must end up empty
  // while the monitor beside them is still loaded.
  TTaviOPCSetupPlain setup{3, nullptr, 1, &monitor_, 0, nullptr, 5, nullptr, 1, 0, 0, 0};
  data_.SetSetupData(setup);
  EXPECT_TRUE(data_.Cameras().empty());
  EXPECT_TRUE(data_.Outputs().empty());
  EXPECT_EQ(data_.FindCamera(12), nullptr);
  EXPECT_NE(data_.FindMonitor(3), nullptr);
  Query(12, kCodeCameraName, false);
}

TEST_F(DriverDataTest, StateTextLists) {
  // In OPC, type 2 stands for an enumerated item with a list of texts and 0 for an item without
  // one.
  EXPECT_EQ(data_.GetEUType(kCodeInputState), 2);
  EXPECT_EQ(data_.GetEUType(kCodeCameraPosition), 0);
  VARIANT info;
  data_.GetEUInfo(kCodeCameraState, &info);
  ASSERT_EQ(info.vt, VT_ARRAY | VT_BSTR);
  int32_t upper = 0;
  SafeArrayGetUBound(info.parray, 1, &upper);
  // An upper bound of 3 means four texts, indexed from 0 by the state number: 1 is the contrast
  // failure, 2 the sync failure and 3 the alarm.
  EXPECT_EQ(upper, 3);
  int32_t at = 1;
  BSTR text = nullptr;
  SafeArrayGetElement(info.parray, &at, &text);
  EXPECT_EQ(std::u16string(text), u"CONTRAST FAILURE");
  // SafeArrayGetElement hands out a copy of the string, which is freed apart from the array that
  // VariantClear releases.
  SysFreeString(text);
  VariantClear(&info);
  data_.GetEUInfo(kCodeCameraTour, &info);
  EXPECT_EQ(info.vt, VT_EMPTY);
}

}  // namespace
}  // namespace opc
