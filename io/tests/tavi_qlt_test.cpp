// The contrast sensor driver with a real interface list: the matrix is a text
// command interface on one pty, the sensor another pty played by the test.
#include <gtest/gtest.h>

#include <algorithm>

#include "io/interface_list.h"
#include "io/tavi_qlt.h"
#include "io/tavicom.h"
#include "io/tests/device_peer.h"
#include "messages/actions/actions.h"

using namespace TaviAPI_Namespace;
using device_peer::TComDir;
using device_peer::TPtyDevice;
using device_peer::WaitFor;

namespace {

constexpr int64_t kMatrixId = 8003;
constexpr int64_t kSensorId = 8004;
const std::string kAsk = CTaviQLT::BuildCommand("XV");

// Records what goes to the server and routes posts through the interface list.
class TListLink : public device_peer::TPostRecordingLink {
 public:
  bool PostToInterface(CTaviMessage* message, int64_t id) override { return list.PostToInterface(message, id); }
  bool IsInterfaceAttached(int64_t id) override { return list.IsInterfaceAttached(id); }

  TTaviIOInterfaceInfoList list{this};
};

// The sensor's answers come when the test writes them: a driver that gave up
// after its 500 ms would measure what the test did not ask for. Only the
// answer cut short runs into the time-out, which the test then shortens.
class QltDriver : public ::testing::Test {
 protected:
  void SetUp() override { CTaviQLT::SetReceiveTimeoutMs(kLongWaitMs); }
  void TearDown() override { CTaviQLT::SetReceiveTimeoutMs(CTaviQLT::kReadTimeoutMs); }
  static constexpr int32_t kLongWaitMs = 120000;

  // The sensor's setup and its threshold values hold each other: as a setup
  // tree does when it goes, the references are released after the drivers stopped.
  ~QltDriver() override {
    m_link.list.RemoveAll();
    if (m_qlt != nullptr) {
      m_qlt->ReleaseReferences();
      m_qlt->Release();
    }
  }

  void Start(int64_t matrix, std::initializer_list<std::pair<int32_t, bool>> cameras) {
    auto* com = new CTaviComInterface(nullptr, kMatrixId, "Matrix", "", "");
    com->Port().PortNr = 3;
    m_link.list.AddInterface(com);
    auto* qlt = new CQLTInterface(nullptr, kSensorId, "Sensor", "", "");
    qlt->Port().PortNr = 4;
    qlt->CrossSwitchID = matrix;
    qlt->VideoOutputID = 5;
    qlt->VideoOutputState = 7;
    qlt->VideoSignalNorm = 0;
    qlt->ThresholdValue = 10;
    for (const auto& [camera, enabled] : cameras)
      EXPECT_TRUE(qlt->ThresholdValues.Add(new CThresholdValue(qlt, camera, enabled, 200)));
    m_qlt = qlt;
    m_qlt->AddRef();
    m_link.list.AddInterface(qlt);
    m_link.list.StartInterfaces(false);
  }
  // Answers one measurement request.
  void Answer(const std::string& answer) {
    ASSERT_TRUE(m_sensor.Take(kAsk));
    ASSERT_TRUE(m_sensor.Write(answer));
  }
  std::vector<std::string> ServerGot(size_t count) {
    WaitFor([&] { return m_link.Sent().size() >= count; });
    return m_link.Sent();
  }

  TComDir m_dir;
  TPtyDevice m_matrix{m_dir, 3};
  TPtyDevice m_sensor{m_dir, 4};
  TListLink m_link;
  CQLTInterface* m_qlt = nullptr;
};

TEST_F(QltDriver, MeasuresInPassesAndReportsChangesOnly) {
  Start(kMatrixId, {{1, true}, {2, false}});
  const std::string start = "\x1b" "0 Y0\r\n\x1b" "0 C1\r\n";
  ASSERT_TRUE(m_sensor.Take(start));
  EXPECT_TRUE(m_matrix.Take("@CrossSwitch(1,5,3)\r\n"));
  Answer("xx,V221\r\n");  // ok as before: nothing
  Answer("\r\n,V210");    // pre-alarm, repeated at once
  Answer(",V210\r\n");
  EXPECT_EQ(ServerGot(1), std::vector<std::string>{"@VideoContrastPreAlarm(1,210)"});
  Answer(",V150\r\n");
  Answer(",V150\r\n");
  EXPECT_EQ(ServerGot(2).back(), "@VideoContrastAlarm(1,150)");
  Answer(",V210\r\n");  // pre-alarm range twice: stays in alarm
  Answer(",V210\r\n");
  Answer(",X,V221\r\n");  // ok ends the alarm
  Answer(",V221\r\n");
  EXPECT_EQ(ServerGot(3).back(), "@VideoContrastOk(1)");
  Answer(",S0\r\n");
  EXPECT_EQ(ServerGot(4).back(), "@VideoContrastAlarm(1,-1)");
  {
    test_support::FdCapture out(1);
    // Incomplete, and nothing more comes within the time-out. Whether the
    // driver's first read of this attempt waited the long time or already
    // the short one, the measurement fails the same way.
    ASSERT_TRUE(m_sensor.Take(kAsk));
    CTaviQLT::SetReceiveTimeoutMs(20);
    ASSERT_TRUE(m_sensor.Write(",V12"));
    ASSERT_TRUE(m_sensor.Take(kAsk));  // the next pass asks again
    EXPECT_NE(out.Finish().find("CTaviQLT::MakeMessure: Could not receive!"), std::string::npos);
  }
  EXPECT_EQ(m_link.Sent().size(), 4u);
  // The disabled camera 2 was never switched.
  EXPECT_EQ(m_matrix.Log().find("@CrossSwitch(2,"), std::string::npos);
}

TEST_F(QltDriver, ThresholdRequestMeasuresACameraOutsideTheList) {
  Start(kMatrixId, {});
  ASSERT_TRUE(m_sensor.Take("\x1b" "0 C1\r\n"));
  auto* request = new CActVideoThresholdRequest(77, 3, 99, 9);
  EXPECT_TRUE(m_link.list.PostToInterface(request, kSensorId));
  request->Release();
  EXPECT_TRUE(m_matrix.Take("@CrossSwitch(9,5,3)\r\n"));
  Answer(",V300\r\n");
  EXPECT_EQ(ServerGot(1), std::vector<std::string>{"VideoThresholdValue(77,3,99,300,300,300,0,1)"});
  // A rescan reports the state of every camera; here there is none.
  auto* rescan = new CActRescannRequest(false);
  EXPECT_TRUE(m_link.list.PostToInterface(rescan, kSensorId));
  rescan->Release();
  auto* raw = new CActSendRawData(0, "", "\\x1b0 YE\\r\\n");
  EXPECT_TRUE(m_link.list.PostToInterface(raw, kSensorId));
  raw->Release();
  EXPECT_TRUE(m_sensor.Take("\x1b" "0 YE\r\n"));
  EXPECT_EQ(m_link.Sent().size(), 1u);
}

TEST_F(QltDriver, WithoutTheMatrixEveryCameraIsInAlarmAndTheListReportsIt) {
  Start(4711, {{1, true}});
  auto sent = ServerGot(2);
  ASSERT_GE(sent.size(), 2u);
  std::sort(sent.begin(), sent.end());  // the two come from two threads
  EXPECT_EQ(sent[0], "@VideoContrastAlarm(1,-2)");
  EXPECT_EQ(sent[1], "SystemError(0,10000,14,\"TaviIO: QLT interface 'Sensor' is not connected to video matrix\")");
}

TEST(QltLimits, PreAlarmLimitIsTheLimitPlusThePercent) {
  const CVideoInputInfo record = CTaviQLT::NewVideoInputInfo(3, 10, 200);
  EXPECT_EQ(record.PreAlarmLimit, 220);
  EXPECT_EQ(record.AlarmLimit, 200);
  EXPECT_EQ(record.Minimum, -1);
  EXPECT_EQ(CTaviQLT::BuildCommand("XV"), std::string("\x1b" "0 XV\r\n"));
}

}  // namespace
