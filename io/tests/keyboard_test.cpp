// The MDask and HVX keyboard drivers: their grammars fed line by line, their
// command lines read on a real pseudo-terminal, echo suppression and request
// pacing on a clock the test moves.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/registry_values.h"
#include "compat/clock.h"
#include "io/io_settings.h"
#include "io/mdask.h"
#include "io/tavi_hvx.h"
#include "io/tests/driver_support.h"
#include "messages/actions/actions.h"

using namespace TaviAPI_Namespace;
using Lines = std::vector<std::string>;

namespace {

constexpr int64_t kKeyboardId = 9102;
constexpr int64_t kHvxId = 9103;

struct TCase {
  std::string line;
  Lines sent;
};

// Feeds each line (with CR) to the driver and compares what went to the server.
template <class Driver>
void ExpectLines(Driver* driver, io_test::TRecordingLink& link, const std::vector<TCase>& cases) {
  for (const TCase& c : cases) {
    link.Clear();
    std::string bytes = c.line + "\r";
    EXPECT_EQ(driver->HandleReceivedData(bytes.data(), static_cast<int32_t>(bytes.size())),
              static_cast<int32_t>(bytes.size()));
    EXPECT_EQ(link.Sent(), c.sent) << c.line;
  }
}

// Hands each text-form message to the driver and compares what the device read.
void ExpectCommands(TInterfaceThread* driver, io_test::TPtyDevice& device,
                    const std::vector<std::pair<std::string, std::string>>& cases) {
  std::string expected = device.Log();
  for (const auto& [text, lines] : cases) {
    CTaviMessage* message = io_test::MessageFromText(text);
    ASSERT_NE(message, nullptr) << text;
    driver->HandleServerMessage(message);
    message->Release();
    expected += lines;
    ASSERT_EQ(device.ReadUntil(expected).substr(0, expected.size()), expected) << text;
  }
}

class KeyboardSettings {
 protected:
  test_support::TempDir m_registry;
  test_support::ScopedEnv m_registryDir{"HALCYRA_REGISTRY", m_registry.path()};
};

class MDaskDriver : public KeyboardSettings, public io_test::TDriverFixture<CTaviTelInterface> {
 protected:
  void SetUp() override { Open(5, kKeyboardId); }
  CMDask* Create(int32_t protocol, bool mode) {
    m_setup->Protocol = protocol;
    m_setup->MDaskMode = mode;
    m_driver = CMDask::Create(m_setup, &m_link);
    return static_cast<CMDask*>(m_driver);
  }
};

TEST_F(MDaskDriver, FixedWidthLines) {
  CMDask* driver = Create(0, false);
  int32_t created = -1;
  EXPECT_TRUE(ReadRegistryDWord(SettingsRegistryKey().c_str(), "MDaskKDTSupportsCycles", &created));
  EXPECT_EQ(created, 0);
  ExpectLines(driver, m_link,
              {{"KP05012", {"@CrossSwitch(12,5,1)"}},
               {"KP05000", {"@ClearVideoOutput(5)"}},
               {"KP05", {}},
               {"KPa5012", {"@CrossSwitch(12,495,1)"}},
               {"SN12F+", {"@FocusFar(12,0)"}},
               {"SN3Z+12", {"@ZoomIn(3,12)"}},
               {"SN3S-7", {"@PanRight(3,7)"}},
               {"SN3B0", {"@IrisStop(3)"}},
               {"SN3Y1", {"@CameraStopAll(3)"}},
               {"SN3SA", {"@PanAuto(3,0)"}},
               {"SN3GP", {"@DefaultPosCallUp(3)"}},
               {"SN7.3", {"@PrePosCallUp(7,3)"}},
               {"SN7.12", {"@PrePosCallUp(7,12)"}},
               {"SN7.x", {}},
               {"SN7QQ", {}},
               {"SN3JCHello", {"@CameraSetCameraText(3,\"Hello\")"}},
               {"SN3JPabcdefghijklmnopq", {"@CameraSetPrePosText(3,\"abcdefghijklmnop\")"}},
               {"SN3JD4", {"@PrePosClear(3,4)"}},
               {"SN3JM", {}},
               {"SN5TS0", {"@CameraTourStop(5)"}},
               {"SN5TS4", {"@CameraTourStart(5,4,\"\")"}},
               {"PP12.34", {"@PrePosSave(12,34)"}},
               {"PP12.", {}},
               {"PR7", {"@MDaskLockCamera(9102,7)"}},
               {"PR0", {"@MDaskUnlockCamera(9102)"}},
               {"QS0102", {"@MDaskAlarmAck(1,2)"}},
               {"QAxx03", {"@MDaskAlarmQuit(792,3)"}},
               {"QSxxxx", {}},
               {"AK17", {"@InputContact(1,17,true)"}},
               {"AK", {"@InputContact(1,0,true)"}},
               {"RI3=QLDET", {"@IlluminatorDimLevel(3,-1)"}},
               {"RI3=QLPCF", {"@IlluminatorDimLevel(3,-2)"}},
               {"RI3=QL45", {"@IlluminatorDimLevel(3,45)"}},
               {"RI3=XX", {}},
               {"ZY0103ST", {"@CameraCycleStart(1,0,\"\")", "@CameraCycleStart(2,0,\"\")", "@CameraCycleStart(3,0,\"\")"}},
               {"ZY0202SP", {"@CameraCycleStop(2)"}},
               {"ZY0301ST", {}},
               {"ZY01x3ST", {}},
               {"QT", {}},
               {"XYZ", {}}});
}

TEST_F(MDaskDriver, CommaSeparatedLinesAndTheSwitches) {
  WriteRegistryDWord(SettingsRegistryKey().c_str(), "MDaskKDTSupportsCycles", 1);
  WriteRegistryDWord(SettingsRegistryKey().c_str(), "MDaskIgnoreTourCommands", 1);
  CMDask* driver = Create(1, true);
  ExpectLines(driver, m_link,
              {{"CP3+", {"@CrossSwitch(-1,3,2)"}},
               {"CP3-", {"@CrossSwitch(-2,3,2)"}},
               {"CP3,12", {"@CrossSwitch(12,3,2)"}},
               {"CP3,0", {"@ClearVideoOutput(3)"}},
               {"CP3x", {}},
               {"AK987", {"@InputContact(1,990,false)"}},
               {"AK986", {"@InputContact(1,990,true)"}},
               {"AK993", {"@InputContact(1,993,false)"}},
               {"AK5", {"@InputContact(1,5,true)"}},
               {"CY1,2,5", {"@CameraCycleStart(1,5,\"\")", "@CameraCycleStart(2,5,\"\")"}},
               {"CY4,4,0", {"@CameraCycleStop(4)"}},
               {"SN7Z+300", {"@ZoomIn(7,300)"}},
               {"SN7GP3", {"@PrePosCallUp(7,3)"}},
               {"SN7GP", {"@DefaultPosCallUp(7)"}},
               {"SN7SP4", {"@PrePosSave(7,4)"}},
               {"SNF0", {"@FocusStop(0)"}},
               {"SN7TS4", {}},
               {"SN7.3", {}},
               {"PR", {"@MDaskUnlockCamera(9102)"}},
               {"QA1,2", {"@MDaskAlarmQuit(1,2)"}},
               {"CC1", {}}});
}

TEST_F(MDaskDriver, CommandLinesOfBothDialects) {
  CMDask* fixed = Create(0, false);
  ExpectCommands(fixed, *m_device,
                 {{"@CrossSwitch(12,3,1)", "KP03012\r\n"},
                  {"@ZoomIn(7,300)", "SN007Z+044\r\n"},
                  {"@ZoomIn(7,0)", "SN007Z+\r\n"},
                  {"@PrePosCallUp(7,3)", "SN007.03\r\n"},
                  {"@PrePosSave(7,3)", "PP007.03\r\n"},
                  {"@DefaultPosSave(7)", "PP007.40\r\n"},
                  {"@PanAuto(7,0)", "SN007SA\r\n"},
                  {"@CameraCycleStart(4,9,\"\")", "ZY0404ST\r\n"},
                  {"@MDaskAlarmQuit(1,2)", "QS0102\r\nQA0102\r\n"},
                  {"@CameraSetCameraText(5,\"Hi\")", "SN005JC              Hi\r\n"},
                  {"@InputContact(1,7,true)", "AK007\r\n"},
                  {"@IlluminatorSetDimLevel(2,50)", "RI2DT50\r\n"},
                  {"@IlluminatorCameraOutput(2,\"" + std::string(200, 'c') + "\")", "RI2OC" + std::string(128, 'c') + "\r\n"},
                  {"@CameraSetCameraText(5,\"" + std::string(300, 't') + "\")", "SN005JC" + std::string(246, 't') + "\r\n"},
                  {"@CameraRAWOutput(5,\"AB\\\\x00CD\")", "AB"},
                  {"@SyncTimeSetTime(\"2024/01/31 23:59:59,000\",1)", ""},
                  {"@CameraTourStart(5,4,\"\")", "SN005TS4\r\n"},
                  {"MDaskInitSeq(9102,\"0101203007xx\")", "KP01012\r\nKP03007\r\n"},
                  {"SendRawData(0,\"\",\"X\\\\r\\\\n\")", "X\r\n"},
                  {"CrossSwitch(1,1,0)", ""},
                  {"@CrossSwitch(1,1,0)", "KP01001\r\n"}});
}

TEST_F(MDaskDriver, CommaCommandLines) {
  CMDask* comma = Create(1, false);
  ExpectCommands(comma, *m_device,
                 {{"@CrossSwitch(12,3,1)", "CP3,12\r\n"},
                  {"@ZoomIn(7,300)", "SN7Z+300\r\n"},
                  {"@CameraCycleStart(4,9,\"\")", "CY4,4,1\r\n"},
                  {"@PanAuto(7,0)", "SN7TS1\r\n"},
                  {"@PrePosCallUp(7,3)", "SN7GP3\r\n"},
                  {"MDaskInitSeq(9102,\"0010012\")", "CP1,12\r\n"}});
}

TEST_F(MDaskDriver, EchoOfTheLastCommandIsDroppedWithinItsWindow) {
  compat::ManualClock clock(5000000, std::chrono::system_clock::now());
  compat::Clock* previous = compat::SetClock(&clock);
  CMDask* driver = Create(0, true);
  const std::vector<std::pair<std::string, std::string>> zoom = {{"@ZoomIn(7,300)", "SN007Z+044\r\n"}};
  ExpectCommands(driver, *m_device, zoom);
  clock.Advance(200);
  ExpectLines(driver, m_link, {{"SN007Z+044", {}}});
  // The echo event was set by the line: the next command does not wait.
  ExpectCommands(driver, *m_device, zoom);
  clock.Advance(600);
  ExpectLines(driver, m_link, {{"SN007Z+044", {"@ZoomIn(7,44)"}}});
  compat::SetClock(previous);
}

TEST_F(MDaskDriver, MovingCamerasAreStoppedAtTheEnd) {
  CMDask* driver = Create(0, false);
  Start(driver);
  ASSERT_TRUE(m_link.WaitFor("MDaskInitRequest(9102)"));
  ExpectLines(driver, m_link,
              {{"SN12F+", {"@FocusFar(12,0)"}}, {"SN12F0", {"@FocusStop(12)"}}, {"SN3S+", {"@PanLeft(3,0)"}},
               {"SN4N-", {"@TiltDown(4,0)"}}, {"SN3B-", {"@IrisOpen(3)"}}, {"SN5F-", {"@FocusNear(5,0)"}}});
  m_link.Clear();
  m_driver->StopSendThread(500);
  m_driver->StopInterface(500);
  m_driver = nullptr;
  EXPECT_EQ(m_link.Sent(), (Lines{"@FocusStop(5)", "@IrisStop(3)", "@TiltStop(4)", "@PanStop(3)"}));
  EXPECT_NE(m_device->ReadUntil("SN003S0\r\n").find("SN005F0\r\nSN003B0\r\nSN004N0\r\nSN003S0\r\n"), std::string::npos);
}

TEST_F(MDaskDriver, OneInitialisationRequestPerFiveSeconds) {
  WriteRegistryDWord(SettingsRegistryKey().c_str(), "MDaskKDT", 1);
  compat::ManualClock clock(5000000, std::chrono::system_clock::now());
  compat::Clock* previous = compat::SetClock(&clock);
  Start(Create(0, false));
  const std::string request = "MDaskInitRequest(9102)";
  ASSERT_TRUE(m_link.WaitFor(request));
  m_device->Write("KP?\rAK1\r");
  ASSERT_TRUE(m_link.WaitFor("@InputContact(1,1,true)"));
  clock.Advance(3000);
  m_device->Write("xKP?\rAK2\r");
  ASSERT_TRUE(m_link.WaitFor("@InputContact(1,2,true)"));
  EXPECT_EQ(m_link.Count(request), 1u);
  clock.Advance(3000);
  m_device->Write("KP?\r");
  ASSERT_TRUE(m_link.WaitFor(request, 2));
  // Every line is mirrored to the keyboard.
  const std::string mirrored = "KP?\r\nAK1\r\nxKP?\r\nAK2\r\nKP?\r\n";
  EXPECT_NE(m_device->ReadUntil(mirrored).find(mirrored), std::string::npos);
  compat::SetClock(previous);
}

class HvxDriver : public KeyboardSettings, public io_test::TDriverFixture<CTaviHVXInterface> {
 protected:
  void SetUp() override { Open(6, kHvxId); }
  CTaviHVX* Create() {
    m_driver = CTaviHVX::Create(m_setup, &m_link);
    return static_cast<CTaviHVX*>(m_driver);
  }
};

std::string Frame(const std::string& five) {
  char check = 0;
  for (char c : five) check = static_cast<char>(check ^ c);
  return five + check;
}

TEST_F(HvxDriver, FramesTimeTelegramsAndLines) {
  WriteRegistryDWord(SettingsRegistryKey().c_str(), "PCLumicrestOffset", 1000);
  CTaviHVX* driver = Create();
  std::string bytes = "junk" + Frame("SA042") + Frame("SC007") + "SC0001KP05012\rSN1";
  EXPECT_EQ(driver->HandleReceivedData(bytes.data(), static_cast<int32_t>(bytes.size())),
            static_cast<int32_t>(bytes.size() - 3));
  // "SC0001" is no frame: its line is not recognised; "junk" lies before the frames.
  EXPECT_EQ(m_link.Sent(), (Lines{"InputContact(1042,true)", "InputContact(1007,false)"}));
  ExpectLines(driver, m_link,
              {{"S20240131235959", {"SyncTimeSetTime(\"2024/01/31 23:59:59,000\",true)"}},
               {"S20241331235959", {"SyncTimeSetTime(\"00:00:00,000\",true)"}},
               {"S2024013123595x", {}},
               {"S19991231000000", {}},
               {"KP?", {"MDaskInitRequest(9103)"}},
               {"KP?", {"MDaskInitRequest(9103)"}},
               {"xKP?", {}},
               {"RI3=QL45", {}},
               {"AK42", {"InputContact(42,true)"}},
               {"SN5TS4", {"CameraTourStart(5,4,\"\")"}},
               {"SN12F+", {"FocusFar(12,0)"}}});
}

TEST_F(HvxDriver, AnswersAndCommandLines) {
  CTaviHVX* driver = Create();
  ExpectLines(driver, m_link, {{"AZ?", {}}, {"AZ!", {}}});
  EXPECT_EQ(m_device->ReadUntil("AZ0000\r\n"), "AZ0000\r\n");
  ExpectLines(driver, m_link, {{"S?", {}}});
  ASSERT_TRUE(io_test::Eventually([&] { return m_device->Log().size() >= 8 + 17; }));
  const std::string answer = m_device->Log().substr(8);
  EXPECT_EQ(answer.size(), 17u);
  EXPECT_EQ(answer[0], 'S');
  EXPECT_EQ(answer.find_first_not_of("0123456789", 1), 15u);
  EXPECT_EQ(answer.substr(15), "\r\n");
  ExpectCommands(driver, *m_device,
                 {{"CrossSwitch(1234,105,0)", "KP05234\r\n"},
                  {"ZoomIn(1007,300)", "SN007Z+044\r\n"},
                  {"MDaskAlarmQuit(101,2)", "QA0102\r\n"},
                  {"CameraTourStart(5,4,\"\")", ""},
                  {"IlluminatorOn(2)", ""},
                  {"CameraAutoFocusOn(5)", ""},
                  {"SyncTimeSetTime(\"2024/01/31 23:59:59,000\",true)", "S20240131235959\r\n"},
                  {"MDaskInitSeq(9103,\"01012\")", "KP01012\r\n"},
                  {"SendRawData(0,\"\",\"A\\\\x00B\")", std::string("A\0B", 3)},
                  {"@SendRawData(0,\"\",\"C\")", "C"},
                  {"@CrossSwitch(1,1,0)", ""},
                  {"PrePosCallUp(1234,305)", "SN234.05\r\n"}});
}

TEST_F(HvxDriver, EchoesPaceTheCommands) {
  CTaviHVX* driver = Create();
  // Without echoes, the first twenty commands wait for one, the next do not.
  const auto started = std::chrono::steady_clock::now();
  for (int i = 0; i < CTaviHVX::kMaxEchoWaits; ++i) driver->SendCommand("SN001Z0\r\n");
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(100 * (CTaviHVX::kMaxEchoWaits - 1)));
  ASSERT_TRUE(m_device->WaitForCount("SN001Z0\r\n", CTaviHVX::kMaxEchoWaits));
  // The echo of the last command is dropped.
  ExpectLines(driver, m_link, {{"SN001Z0", {}}, {"SN001Z", {}}, {"SN002Z0", {"ZoomStop(2)"}}});
}

}  // namespace
