// The BrillaxIII matrix driver against a matrix played on a real pseudo-terminal.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/tests/test_support.h"
#include "compat/clock.h"
#include "io/rk4_port.h"
#include "io/tests/driver_support.h"
#include "messages/actions/actions.h"

using namespace TaviAPI_Namespace;
using io_test::Eventually;

namespace {

constexpr int64_t kRk4Id = 9101;

class Rk4Driver : public io_test::TDriverFixture<CBrillaxIIIInterface> {
 protected:
  void SetUp() override { Open(4, kRk4Id); }

  // Gives input id the global number 100 + id. A failed ASSERT leaves only this helper, and the
  // test goes on.
  void AddVideoInputs(int first, int last) {
    for (int id = first; id <= last; ++id) {
      auto* input = new TVideoInput(m_setup, id, 100 + id, "V" + std::to_string(id), "", true, false, 0, true, 0);
      input->SetReactionSetup(true);
      input->SetReactionRescann(false);
      ASSERT_TRUE(m_setup->VideoInputs.Add(input));
    }
  }
  void AddContact(int id, int16_t operation_type, bool enabled = true) {
    auto* contact = new TInputContact(m_setup, id, 200 + id, "C" + std::to_string(id), "", enabled, false, false,
                                      operation_type);
    ASSERT_TRUE(m_setup->InputContacts.Add(contact));
  }

  CRk4Port* Create() {
    m_driver = CRk4Port::Create(m_setup, &m_link);
    return static_cast<CRk4Port*>(m_driver);
  }
  void Start() { TDriverFixture::Start(CRk4Port::Create(m_setup, &m_link)); }
};

// The matrix of one board with inputs 1-16: the sync vector it reports is set
// by the test; the readings served are counted.
struct TMatrix {
  std::mutex lock;
  // One bit for each input, highest bit first: FFFF at the front stands for inputs 1-16, and FFFE
  // has input 16 missing.
  std::string vector = "FFFF0000000000000000000000000000";
  int readings = 0;
  std::function<void(int)> onReading;

  std::string Answer(const std::string& line) {
    if (line == "MQV1,1\r\n") return "MB1,V2.3\r\n";
    if (line == "MQO1,1\r\n") return "OI:1,8,1,16,C\r\n";
    if (line == "IQH0\r\n") return "IH0,100,5000\r\n";
    if (line == "IQH30\r\n") return "IH0,100,5001\r\n";
    // Cuts out the number between IQI and the CR LF: IQI33 is answered with In33: and no states.
    if (line.rfind("IQI", 0) == 0) return "In" + line.substr(3, line.size() - 5) + ":\r";
    if (line == "MQS1,1\r\n") {
      std::function<void(int)> hook;
      std::string answer;
      int reading = 0;
      {
        std::lock_guard<std::mutex> guard(lock);
        reading = ++readings;
        answer = "Sync:1,1," + vector + "\r\n";
        hook = onReading;
      }
      // Called through a copy after the lock is given up, so the hook may take the lock itself;
      // one thread must not lock a std::mutex twice.
      if (hook) hook(reading);
      return answer;
    }
    return {};
  }
  // Starts the count again, so reading 1 is the first with the new vector.
  void Serve(const std::string& value) {
    std::lock_guard<std::mutex> guard(lock);
    vector = value;
    readings = 0;
  }
};

TEST_F(Rk4Driver, StartUpDetectsTheBoardAndSupervisesItsSyncSignals) {
  AddVideoInputs(1, 16);
  AddContact(5, 0);
  AddContact(6, 3);
  m_setup->SyncOutputNumber = 1;
  TMatrix matrix;
  m_device->SetAnswerer([&](const std::string& line) { return matrix.Answer(line); });
  Start();

  ASSERT_TRUE(m_device->WaitForCount("MQS1,1\r\n", 1));
  EXPECT_EQ(m_device->Log().rfind("IE0\r\nIQH0\r\nMQV1,1\r\nMQO1,1\r\nTCV1\r\nIQH0\r\n", 0), 0u) << m_device->Log();
  for (int input = 1; input <= 16; ++input) ASSERT_TRUE(m_link.WaitFor("@VideoSyncOk(" + std::to_string(input) + ")"));

  matrix.Serve("FFFE0000000000000000000000000000");
  ASSERT_TRUE(m_link.WaitFor("@VideoSyncFailure(16)"));
  EXPECT_TRUE(m_device->WaitForCount("IR2\r\n", 1));

  // The return is reported with the fourth reading in a row that has it.
  std::vector<size_t> ok16AtReading(8, 0);
  {
    std::lock_guard<std::mutex> guard(matrix.lock);
    // The hook runs before its reading is answered, so the entry for reading n shows what readings
    // 1 to n-1 caused. A report after the fourth reading therefore shows first in entry 5: the 1
    // in entry 4 is the report from start-up, and the 2 in entry 5 includes the return.
    matrix.onReading = [&](int reading) {
      if (reading < 8) ok16AtReading[static_cast<size_t>(reading)] = m_link.Count("@VideoSyncOk(16)");
    };
  }
  matrix.Serve("FFFF0000000000000000000000000000");
  ASSERT_TRUE(m_link.WaitFor("@VideoSyncOk(16)", 2));
  // Reading 6 is waited for because the count goes up before the hook runs: at 5, entry 5 might
  // not be written yet.
  ASSERT_TRUE(Eventually([&] {
    std::lock_guard<std::mutex> guard(matrix.lock);
    return matrix.readings >= 6;
  }));
  EXPECT_EQ(ok16AtReading[4], 1u);
  EXPECT_EQ(ok16AtReading[5], 2u);
  for (int input = 1; input <= 15; ++input) EXPECT_EQ(m_link.Count("@VideoSyncOk(" + std::to_string(input) + ")"), 1u);
  EXPECT_EQ(m_link.Count("@VideoSyncFailure(16)"), 1u);
  EXPECT_EQ(m_device->Count("IR2\r\n"), 1u);

  // Contact changes by operation type.
  m_device->Write("IS5,0\r");
  ASSERT_TRUE(m_link.WaitFor("@InputContact(1,5,true)"));
  m_device->Write("IS5,0\rIS6,0\r");
  ASSERT_TRUE(m_link.WaitFor("@InputContact(1,6,true)"));
  m_device->Write("IS6,2\r");
  ASSERT_TRUE(m_link.WaitFor("@InputContactSabotage(1,6)"));
  EXPECT_EQ(m_link.Count("@InputContact(1,5,true)"), 1u);
  EXPECT_EQ(m_link.Count("@InputContact(1,6,false)"), 1u);
}

TEST_F(Rk4Driver, ALostSyncAnswerFailsTheBoardAndSetsTheTestChannelAgain) {
  AddVideoInputs(1, 4);
  m_setup->SyncOutputNumber = 2;
  std::atomic<int> queries{0};
  m_device->SetAnswerer([&](const std::string& line) -> std::string {
    if (line == "MQV2,1\r\n") return "CRK,V1.0\r\n";
    if (line == "MQO2,1\r\n") return "OI:1,4,1,4,E\r\n";
    if (line != "MQS1,1\r\n") return {};
    ++queries;
    // The first reading gets no answer, the second a corrupted one.
    if (queries == 1) return {};
    if (queries == 2) return "Sync:garbage\r\n";
    // F0 sets the bits of inputs 1-4, the four inputs of this board.
    return "Sync:1,1,F0\r\n";
  });
  Start();
  for (int input = 1; input <= 4; ++input)
    ASSERT_TRUE(m_link.WaitFor("@VideoSyncFailure(" + std::to_string(input) + ")"));
  ASSERT_TRUE(m_device->WaitForCount("TCV2\r\n", 2));
  EXPECT_EQ(m_device->Log().rfind("IE0\r\nIQH0\r\nMQV2,1\r\nMQO2,1\r\nTCV2\r\nMQS1,1\r\n", 0), 0u) << m_device->Log();
  // Signals back after the failure come with the fourth reading that has them.
  ASSERT_TRUE(m_link.WaitFor("@VideoSyncOk(4)"));
  // One unanswered reading, one corrupted and four good ones make at least 6.
  EXPECT_GE(queries.load(), 6);
}

TEST_F(Rk4Driver, BoardsThatDoNotAnswerOrHaveNoInputsAreSkippedBy32) {
  AddVideoInputs(1, 1);
  AddVideoInputs(40, 40);
  AddVideoInputs(70, 70);
  m_setup->SyncOutputNumber = 1;
  // The board at 1 answers but has 0 inputs, and XX at 33 is not taken as a board, so no MQO1,33
  // follows. At 65 there is a board with 32 inputs, which covers input 70 and is the only one
  // kept.
  m_device->SetAnswerer([&](const std::string& line) -> std::string {
    if (line == "MQV1,1\r\n") return "MB1,V1.0\r\n";
    if (line == "MQO1,1\r\n") return "OI:1,8,1,0,C\r\n";
    if (line == "MQV1,33\r\n") return "XX\r\n";
    if (line == "MQV1,65\r\n") return "MB3,V1.1\r\n";
    if (line == "MQO1,65\r\n") return "OI:1,8,65,32,C\r\n";
    return {};
  });
  Start();
  ASSERT_TRUE(m_device->WaitForCount("TCV1\r\n", 1, 20));
  EXPECT_NE(m_device->Log().find("MQV1,1\r\nMQO1,1\r\nMQV1,33\r\nMQV1,65\r\nMQO1,65\r\nTCV1\r\n"), std::string::npos)
      << m_device->Log();
  ASSERT_TRUE(m_device->WaitForCount("MQS1,65\r\n", 1));
  EXPECT_EQ(static_cast<CRk4Port*>(m_driver)->Boards().Count(), 1);
}

TEST_F(Rk4Driver, ServerMessagesBecomeMatrixCommands) {
  Start();
  // The start-up commands must be through before the log is copied as the base of the expected
  // text.
  ASSERT_TRUE(m_device->WaitForCount("TCV0\r\n", 1));
  // The order matters, since the driver remembers the length of the text on output 4. Clearing
  // before there was a text sends nothing. A later text or clear first sends TEF with a 1 for each
  // character of the old text, so ABC gives 111 and Hello gives 11111, even when cleared twice.
  // The last case lacks the @ and is an action, for which no switch command goes out.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"@CrossSwitch(12,3,1)", "KP03012\r\n"},
      {"@CrossSwitch(12,3,3)", "CT3,12\r\n"},
      {"@CrossSwitch(12,3,0)", "CP3,12\r\n"},
      {"@CrossSwitchWithAlarm(7,2)", "CA2,7\r\n"},
      {"@ClearVideoOutput(9)", "CP9,0\r\n"},
      {"@RK4SystemReset(0)", "RESTART\r\n"},
      {"@VideoClearTextOut(4)", ""},
      {"@VideoTextOut(4,\"ABC\")", "TWF4,ABC\r\n"},
      {"@VideoTextOut(4,\"Hello\")", "TEF4,111\r\nTWF4,Hello\r\n"},
      {"@VideoClearTextOut(4)", "TEF4,11111\r\n"},
      {"@VideoClearTextOut(4)", "TEF4,11111\r\n"},
      {"@CloseContact(1,17)", "RY17S1\r\n"},
      {"@OpenContact(1,17)", "RY17S0\r\n"},
      {"SyncTimeSetTime(\"2016/03/07 09:05:02,000\",1)", "TD160307090502\r\n"},
      {"@SyncTimeSetTimeClient(5,\"x\",0,\"2024/01/31 23:59:59,000\")", "TD240131235959\r\n"},
      {"SendRawData(0,\"\",\"A\\\\x42\\\\r\\\\n\")", "AB\r\n"},
      {"CrossSwitch(1,2,1)", ""},
  };
  std::string expected = m_device->Log();
  for (const auto& [message, lines] : cases) {
    Post(message);
    // Marks the end of each case. After a message that should send nothing, the next bytes must be
    // this CP99,0.
    Post("@ClearVideoOutput(99)");
    expected += lines + "CP99,0\r\n";
    ASSERT_EQ(m_device->ReadUntil(expected).substr(0, expected.size()), expected) << message;
  }
  const std::string longText(500, 'x');
  Post("@VideoTextOut(8,\"" + longText + "\")");
  EXPECT_NE(m_device->ReadUntil("TWF8," + longText + "\r\n").find("TWF8," + longText + "\r\n"), std::string::npos);
}

TEST_F(Rk4Driver, ReplyLinesAndHistoryEntries) {
  for (int id = 33; id <= 36; ++id) AddContact(id, 0);
  AddContact(40, 1);
  AddContact(41, 2);
  AddContact(42, 0, false);
  compat::ManualClock clock(1000000, std::chrono::system_clock::now());
  // Set before Create() so that the driver finds it from the start. The clock is a local object,
  // so the SetClock() at the end has to be reached: an ASSERT in between would return without it.
  compat::Clock* previous = compat::SetClock(&clock);
  CRk4Port* port = Create();

  // Line splitting: empty lines are skipped, an unfinished line stays.
  char data[] = "\r\n\r\nIn33:0112\rIS40,0\rIS40,1\rIS41,0\rIS42,0\rIS41,1\rIS40,9\rXYZW\rIS36";
  EXPECT_EQ(port->HandleReceivedData(data, static_cast<int32_t>(std::strlen(data))),
            static_cast<int32_t>(std::strlen(data) - 4));
  EXPECT_TRUE(port->InputQueryEvent().IsSet());
  // State 0 is reported as true. Type 1 passes only false and type 2 only true, so the 0 and then
  // 1 of contacts 40 and 41 leave one report each. The disabled contact 42, the state 9 and the
  // unknown line XYZW give nothing.
  EXPECT_EQ(m_link.Sent(), (std::vector<std::string>{"@InputContact(1,33,true)", "@InputContact(1,40,false)",
                                                     "@InputContact(1,41,true)"}));
  m_link.Clear();
  char partial[] = "In33:01x1\r";
  port->HandleReceivedData(partial, static_cast<int32_t>(std::strlen(partial)));
  EXPECT_EQ(m_link.Sent(), (std::vector<std::string>{}));
  port->ReportAllInputs();
  // Contact 41 is false by now, but its type passes only true, and 42 is disabled, so both are
  // left out.
  EXPECT_EQ(m_link.Sent(), (std::vector<std::string>{"@InputContact(1,33,true)", "@InputContact(1,34,false)",
                                                     "@InputContact(1,35,false)", "@InputContact(1,36,false)",
                                                     "@InputContact(1,40,false)"}));

  // History: the reference, a duplicate inside the window, the wrap of the device clock.
  m_link.Clear();
  port->HandleHistoryEntry(0, 0, 8388608 - 600);
  // Taken before the clock moves on, so it is the time at which the device clock stood at 8388608
  // - 600.
  const TQsmNativeDateTime reference = GetCurrentTimeStamp();
  port->HistoryState().store(2);
  clock.Advance(10000);
  port->HandleHistoryEntry(33, 1, 8388608 - 570);
  EXPECT_TRUE(m_link.Sent().empty());
  clock.Advance(40000);
  // The device clock wraps at 8388608: 570 before the wrap is 30 after the reference, and 100 past
  // it is 600 + 100 = 700. The entry for 33, dropped after the first advance of 10000, is reported
  // after the further 40000.
  port->HandleHistoryEntry(33, 1, 8388608 - 570);
  port->HandleHistoryEntry(34, 2, 100);
  const auto at = [&](int seconds) {
    char text[64];
    // Near midnight the entry falls on the next day.
    TQsmNativeDateTime stamp = reference;
    stamp.Time += seconds * 1000;
    // Whole days go to the date before only the remainder is kept: 86390000 + 30000 = 86420000
    // makes one day and 20000 ms.
    stamp.Date += stamp.Time / kMillisecondsPerDay;
    stamp.Time %= kMillisecondsPerDay;
    FormatTimeStamp(text, sizeof text, stamp);
    return std::string(text);
  };
  EXPECT_EQ(m_link.Sent(), (std::vector<std::string>{"@HistoricalInput(1,33,1,\"" + at(30) + "\")",
                                                     "@HistoricalInput(1,34,2,\"" + at(700) + "\")"}));
  compat::SetClock(previous);
}

}  // namespace
