// The QL-30/QL-40 sensor driver: status lines, commands, and one run on a pty.
#include <gtest/gtest.h>

#include "base/time_stamp.h"
#include "io/ql40.h"
#include "io/tests/device_peer.h"
#include "messages/actions/actions.h"

using namespace TaviAPI_Namespace;
using device_peer::TPtyDevice;
using device_peer::TPostRecordingLink;

namespace {

constexpr int64_t kQl40Id = 7010;

class Ql40 : public ::testing::Test {
 protected:
  // The fixture never starts the driver, so both of its references are dropped here. The setup it
  // was built on goes after it.
  void TearDown() override {
    if (m_driver != nullptr) {
      m_driver->Release();
      m_driver->Release();
    }
    if (m_setup != nullptr) m_setup->Release();
  }
  // Builds the driver without starting it. Mode 0 speaks the QL-30 format, mode 1 that of the
  // QL-40.
  CQL40* Make(int32_t mode) {
    m_setup = new CQL40Interface(nullptr, kQl40Id, "QL", "", "");
    m_setup->SensorMode = mode;
    m_setup->Port().PortNr = 4;
    m_driver = new CQL40(*m_setup, &m_link);
    return m_driver;
  }
  // Feeds bytes as the serial thread does; returns the count consumed.
  int32_t Feed(std::string bytes) {
    return m_driver->HandleReceivedData(bytes.data(), static_cast<int32_t>(bytes.size()));
  }
  // Takes over the message and releases it. The result is empty when the driver has no command for
  // it.
  std::string Command(CTaviMessage* message) {
    const std::string line = m_driver->CommandOf(message);
    message->Release();
    return line;
  }

  CQL40Interface* m_setup = nullptr;
  CQL40* m_driver = nullptr;
  TPostRecordingLink m_link;
};

TEST_F(Ql40, StatusLinesOfBothModels) {
  struct Case {
    int32_t mode;
    std::string line;
    std::string report;  // empty: nothing sent
  };
  const std::string q30 = "XXXXXXXXXXXX";     // 12 characters before the address
  const std::string q40 = "XXXXXXXXXXXXXXX";  // 15
  // After the filler a QL-30 line has a two-character address, a QL-40 line a three-character
  // number and a unit digit; then come a letter and its argument. A blank in the address counts as
  // 0, so a 7 after a blank is 7 and a 7 before one is 70. D is inverted: D0 means armed. In
  // 0032A12x the number is 3, the unit 2, the field 12 and the measure character x, while A0 and
  // AE have reports of their own.
  const Case cases[] = {
      {0, q30 + "12S1", "@VSSyncSignalDetect(12,1,true)"},
      {0, q30 + " 7V0", "@VSPictureDetect(7,1,false)"},
      {0, q30 + "7 D0", "@VSArmed(70,1,true)"},
      {0, q30 + "7 D1", "@VSArmed(70,1,false)"},
      {1, q40 + "0032A12x", "@VSAlarmInField(3,2,12,x)"},
      {1, q40 + "0032A3C", "@VSAlarmInField(3,2,3,C)"},
      {1, q40 + "0032A0 ", "@VSAlarmEnd(3,2)"},
      {1, q40 + "0032AE", "@VSAlarmExtern(3,2)"},
      {1, q40 + "0001L1", "@QL30PMMode(true)"},
      {1, q40 + "0041L0", "@VSVMDMode(4,1,false)"},
      {1, q40 + "0041M0", "@VSVMDOutOfOrder(4,1)"},
      {1, q40 + "0041M3", "@QL30VMDMode(4,1,3)"},
      {1, q40 + "0041P1", "@VSPreAlarm(4,1,true)"},
      {1, q40 + "0041R0", "@VSRecorderEnd(4,1)"},
      {1, q40 + "0041R1", ""},
      {1, q40 + "0041V7", ""},
      {1, q40 + "0041D7", ""},
      {1, q40 + "0041Q1", ""},
      {1, q40 + "0x41S1", ""},  // not a digit in the number
      {1, q40 + "004xS1", ""},  // unit not a digit
      {1, q40 + "0041A1", ""},  // too short for the measure character
      {1, q40 + "0041S", ""},   // too short for the argument
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // TearDown() leaves the pointers set. Make() then fills both again, and the fixture's own
    // TearDown() releases the last pair.
    if (m_driver != nullptr) TearDown();
    m_driver = nullptr;
    Make(c.mode);
    m_link.Clear();
    // A line that gives no report is consumed too, with its CR and LF.
    EXPECT_EQ(Feed(c.line + "\r\n"), static_cast<int32_t>(c.line.size() + 2));
    const auto sent = m_link.Sent();
    if (c.report.empty()) {
      EXPECT_TRUE(sent.empty()) << sent.front();
    } else {
      EXPECT_EQ(sent, std::vector<std::string>{c.report});
    }
  }
}

TEST_F(Ql40, AckAndNakBetweenQl30LinesAreDroppedAndAPartLineWaits) {
  Make(0);
  const std::string line = "XXXXXXXXXXXX12S1";
  // The second line has 8 and 4 filler characters around the NAK. Only with the NAK taken out does
  // the address 03 stand at its place behind 12 characters.
  std::string bytes = line + "\r\n\x06" + "XXXXXXXX\x15XXXX03V1\r\nXXXX";
  // All but the last unfinished line is consumed, the ACK and NAK with it.
  EXPECT_EQ(Feed(bytes), static_cast<int32_t>(bytes.size() - 4));
  EXPECT_EQ(m_link.Sent(),
            (std::vector<std::string>{"@VSSyncSignalDetect(12,1,true)", "@VSPictureDetect(3,1,true)"}));
  // Line ends without text are consumed as well, a lone LF included.
  EXPECT_EQ(Feed("\r\n\n"), 3);
}

// Apart from raw data, a command is the sensor number, a comma, its letters with any argument,
// then CR LF. Number 0 is used where the message names no sensor, as with the time or
// CAtyVSSetAllArmed.
TEST_F(Ql40, CommandsOfQl40) {
  Make(1);
  TQsmNativeDateTime stamp;
  stamp.Date = DayNumber(2024, 1, 31);
  stamp.Time = (23 * 3600 + 59 * 60 + 59) * 1000;
  EXPECT_EQ(Command(new CAtyVSSetArmed(5, true)), "5,A\r\n");
  EXPECT_EQ(Command(new CAtyVSSetArmed(5, false)), "5,D\r\n");
  EXPECT_EQ(Command(new CAtyVSSetSensorOutput(5, false, true)), "5,I1\r\n");
  EXPECT_EQ(Command(new CAtyVSSetSensorOutput(5, true, false)), "5,C0\r\n");
  EXPECT_EQ(Command(new CActSyncTimeSetTime(stamp, false)), "0,Z20240131235959\r\n");
  EXPECT_EQ(Command(new CAtySyncTimeSetTimeClient(1, "x", false, stamp)), "0,Z20240131235959\r\n");
  EXPECT_EQ(Command(new CAtyVSSetDateAndTime(stamp)), "0,Z20240131235959\r\n");
  EXPECT_EQ(Command(new CActRescannRequest(false)), "0,?\r\n");
  EXPECT_EQ(Command(new CAtyRescannRequestToClient(1, "x", false)), "0,?\r\n");
  // The message holds backslashes and letters, not control characters. The driver turns them into
  // CR and LF and puts no number in front.
  EXPECT_EQ(Command(new CActSendRawData(1, "x", "AB\\r\\n")), "AB\r\n");
  EXPECT_EQ(Command(new CAtyVSSetAllArmed(true)), "0,A\r\n");
  EXPECT_EQ(Command(new CAtyVSPictureToCommonOut(2, 3)), "2,V3\r\n");
  EXPECT_EQ(Command(new CAtyVSTestAlarm(2)), "2,T\r\n");
  EXPECT_EQ(Command(new CAtyVSAllTestAlarm()), "0,T\r\n");
  EXPECT_EQ(Command(new CAtyVSTimerReset(2)), "2,R\r\n");
  EXPECT_EQ(Command(new CAtyVSAllTimerReset()), "0,R\r\n");
  EXPECT_EQ(Command(new CAtyVSSetMode(4)), "0,M4\r\n");
  EXPECT_EQ(Command(new CAtyVSChooseSavedPicture(2, 9)), "2,S9\r\n");
  EXPECT_EQ(Command(new CAtyVSPictureToOutput(2, true)), "2,EL\r\n");
  EXPECT_EQ(Command(new CAtyVSPictureToOutput(2, false)), "2,EM\r\n");
  EXPECT_EQ(Command(new CAtyVSRecorderTimerReset(2)), "2,RR\r\n");
  EXPECT_EQ(Command(new CAtyVSSetSensorMode(2, 1)), "2,M1\r\n");
  // Other actions and activities give nothing.
  EXPECT_EQ(Command(new CActVSSetArmed(5, true)), "");
  EXPECT_EQ(Command(new CAtyCrossSwitch(1, 2, 0)), "");
}

TEST_F(Ql40, CommandsThatDifferOnQl30) {
  Make(0);
  TQsmNativeDateTime stamp;
  stamp.Date = DayNumber(2024, 1, 31);
  stamp.Time = (8 * 3600 + 5 * 60 + 9) * 1000;
  EXPECT_EQ(Command(new CAtySyncTimeSetTime(stamp, false)), "0,Z31.01.2024 08:05:09\r\n");
  // The output number 3 is dropped on this model.
  EXPECT_EQ(Command(new CAtyVSPictureToCommonOut(2, 3)), "2,V\r\n");
  EXPECT_EQ(Command(new CAtyVSPictureToOutput(2, true)), "2,V\r\n");
  EXPECT_EQ(Command(new CAtyVSRecorderTimerReset(2)), "2,E\r\n");
}

TEST(Ql40Port, LinesInAndCommandsOutOnAPty) {
  // The device is there before the driver starts, and its number 4 has to match PortNr so that the
  // two meet on the same pty.
  TPtyDevice device(4);
  TPostRecordingLink link;
  auto* setup = new CQL40Interface(nullptr, kQl40Id, "QL", "", "");
  setup->Port().PortNr = 4;
  TInterfaceThread* driver = CQL40::Create(setup, &link);
  driver->StartInterface();
  driver->StartSendThread();
  ASSERT_TRUE(device.Write("XXXXXXXXXXXXXXX0032A12x\r\n"));
  EXPECT_TRUE(device_peer::WaitFor([&] { return !link.Sent().empty(); }));
  EXPECT_EQ(link.Sent(), std::vector<std::string>{"@VSAlarmInField(3,2,12,x)"});
  auto* armed = new CAtyVSSetArmed(5, true);
  driver->PostServerMessage(armed);
  armed->Release();
  EXPECT_EQ(device.ReadUntil("5,A\r\n"), "5,A\r\n");
  // After the two stop calls the driver is not released here, unlike the fixture's driver, which
  // was never started.
  driver->StopSendThread(500);
  driver->StopInterface(500);
  setup->Release();
}

}  // namespace
