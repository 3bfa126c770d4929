// The matrix command lines and the send run against a port that records what
// it is given: the line layouts, the steps with their opening lines, the
// progress count, cancels, failures and the server mode.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "compat/tests/temp_dir.h"
#include "dialogs/common/scripted_dialog_services.h"
#include "tools/tavitext/main_form.h"
#include "tools/tavitext/send_module.h"
#include "tools/tavitext/send_progress_form.h"
#include "tools/tavitext/server_connection.h"
#include "tools/tavitext/tavitext_forms.h"
#include "tools/tavitext/tests/text_page_fixture.h"

using namespace tavitext;
using tavitext::testing::MakePosition;

namespace {

constexpr const char* kCancelled = "Transfer canceled by user.";

// The port's side of a run: the settings it was opened with, the lines and
// their time-outs; OnWrite may answer an error or press Cancel.
class TRecordingPort : public ISendPort {
 public:
  int Open(const TPortSettings& settings) override {
    ++Opens;
    Opened = settings;
    return OpenResult;
  }
  int Close() override {
    ++Closes;
    return 0;
  }
  int Write(const std::string& bytes, int timeoutMs) override {
    Lines.push_back(bytes);
    Timeouts.push_back(timeoutMs);
    return OnWrite ? OnWrite(bytes) : 0;
  }

  int OpenResult = 0;
  int Opens = 0;
  int Closes = 0;
  TPortSettings Opened;
  std::vector<std::string> Lines;
  std::vector<int> Timeouts;
  std::function<int(const std::string&)> OnWrite;
};

// The client library's side in server mode: the actions it took.
class TRecordingConnection : public TServerConnection {
 public:
  struct TAction {
    std::string Recipient;
    int64_t Parameter;
    std::string First;
    std::string Second;
  };
  bool SendRawData(const std::string& recipient, int64_t parameter, const std::string& first,
                   const std::string& second) override {
    Actions.push_back({recipient, parameter, first, second});
    return Actions.size() != RefuseAt;
  }
  int32_t LastError() const override { return 1326; }

  std::vector<TAction> Actions;
  size_t RefuseAt = 0;  // the number of the action refused, 0 none
};


class SendRun : public ::testing::Test {
 protected:
  SendRun()
      : m_registry("HALCYRA_REGISTRY", m_dir / "registry"),
        m_port(new TRecordingPort),
        m_program(std::unique_ptr<ISendPort>(m_port)) {
    m_program.SendModule->OpenWaitMs = 0;
    m_program.MainForm().Execute("ActNew");
  }

  TTextTableDocument& Document() { return m_program.Context.Document; }
  TSendProgressForm& Progress() { return *static_cast<TSendProgressForm*>(m_program.Context.SendProgress); }
  void SetText(int kind, int index, const std::string& text) {
    Document().List(kind).Entry(index).Text->SetText(text);
  }
  static TSendRequest Request(std::initializer_list<int> tables) {
    TSendRequest request;
    for (int table : tables) request.Tables[static_cast<size_t>(table)] = true;
    request.PortName = "COM2";
    return request;
  }
  static TSendRequest Everything() {
    TSendRequest request = Request({0, 1, 2, 3, 4, 5, 6});
    request.SetClock = true;
    request.ClockDate = {2009, 1, 5};
    request.ClockTime = {7, 3, 9};
    return request;
  }
  // Runs the request in the progress dialog, which may end with the message;
  // the script runs once the run is over.
  void Send(const TSendRequest& request, std::function<void(TSendProgressForm&)> after = {},
            const std::string& message = {}) {
    m_dialogs.ExpectModal("TSendProgressForm", [after](TFormPresenter& form) {
      auto& progress = static_cast<TSendProgressForm&>(form);
      EXPECT_TRUE(form.Form().Get<TTimerState>("StartTimer").Enabled);
      form.Timer("StartTimer");
      if (after) after(progress);
    });
    if (!message.empty()) m_dialogs.ExpectMessage("", message, ModalResult::Ok);
    m_program.Context.SendProgress->Run(request);
  }

  compat::testing::TempDir m_dir;
  compat::testing::ScopedEnv m_registry;
  TScriptedDialogServices m_dialogs;
  TRecordingPort* m_port;
  TTaviTextProgram m_program;
};

TEST(MatrixLines, TextGroupSpecialAndClockLines) {
  const struct {
    std::string Line;
    std::string Expected;
  } kCases[] = {
      {TSendModule::TextEntryLine(1, 5, "Gate"), "TSA5,Gate\r\n"},
      {TSendModule::TextEntryLine(1, 100, "Gate"), "TSA100,Gate\r\n"},
      {TSendModule::TextEntryLine(0, 12, "Gate 3"), "TSI12,Gate 3\r\n"},
      {TSendModule::TextEntryLine(3, 0, ""), "TSM0\r\n"},
      {TSendModule::TextEntryLine(2, 7, "%I on %O"), "TSO7,%I on %O\r\n"},
      {TSendModule::GroupEntryLine(0, 0, false), "TGI0,1\r\n"},
      {TSendModule::GroupEntryLine(0, 3, true), "TGI3,0\r\n"},
      {TSendModule::GroupEntryLine(1, 7, true), "TGO7,0\r\n"},
      {TSendModule::SpecialTextLine(0, ""), "TFD\r\n"},
      {TSendModule::SpecialTextLine(0, "%D.%M.%Y"), "TFD%D.%M.%Y\r\n"},
      {TSendModule::SpecialTextLine(3, "Sync Test"), "TFCSync Test\r\n"},
      {TSendModule::ClockLine({2009, 1, 5}, {7, 3, 9}), "TD090105070309\r\n"},
      {TSendModule::ClockLine({2024, 2, 29}, {23, 59, 7}), "TD240229235907\r\n"},
      {TSendModule::ClockLine({2100, 12, 31}, {0, 0, 0}), "TD001231000000\r\n"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.Line, c.Expected);
}

TEST(MatrixLines, PositionFieldsRunI1OAI1OBI2OAI2OB) {
  TPositionEntry date;
  date.Kind = 4;
  date.Position(0) = MakePosition(true, 1, 0, 0);
  date.Position(3) = MakePosition(true, 4, 1, 2);
  EXPECT_EQ(TSendModule::PositionLine(date), "TLD T1L 000 000 B4R\r\n");
  date.Position(1) = MakePosition(true, 2, 0, 1);
  EXPECT_EQ(TSendModule::PositionLine(date), "TLD T1L 000 T2C B4R\r\n");
  // Another vertical value is the bottom; another alignment adds no letter.
  TPositionEntry free;
  free.Kind = 6;
  free.Position(2) = MakePosition(true, 3, 7, 9);
  free.Position(1) = MakePosition(false, 2, 1, 1);
  EXPECT_EQ(TSendModule::PositionLine(free), "TLF 000 B3 000 000\r\n");
}

TEST_F(SendRun, SpeedIndexesSelectTheirRatesAndHandshakeTheFlowControl) {
  TSendModule& module = *m_program.SendModule;
  const struct {
    int Index;
    uint32_t Baud;
  } kCases[] = {{0, 1200}, {3, 9600}, {6, 57600}, {7, 115200}, {8, 115200}, {-1, 115200}, {1, 2400}, {9, 2400}};
  for (const auto& c : kCases) {
    module.SetSpeed(c.Index);
    EXPECT_EQ(module.PortSettings().BaudRate, c.Baud) << c.Index;
  }
  TSendRequest request = Request({});
  request.SpeedIndex = 5;
  request.HandshakeDisabled = true;
  request.PortName = "COM7";
  Send(request);
  EXPECT_EQ(m_port->Opened.Name, "COM7");
  EXPECT_EQ(m_port->Opened.BaudRate, 38400u);
  EXPECT_FALSE(m_port->Opened.RtsCts);
  request.HandshakeDisabled = false;
  Send(request);
  EXPECT_TRUE(m_port->Opened.RtsCts);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(SendRun, EverythingOfANewDocumentCountsTwoHundredSeventyTwoInStepsOfNine) {
  Send(Everything(), [](TSendProgressForm& form) {
    EXPECT_EQ(form.Total(), 272);
    EXPECT_EQ(form.Form().Get<TProgressBarState>("ProgressBar").Max, 272);
    EXPECT_EQ(form.LastResult(), 0);
  });
  EXPECT_EQ(m_program.SendModule->ProgressStep, 9);
  const std::vector<std::string> expected = {
      "TD090105070309\r\n", "TSI0\r\n", "TSA0\r\n", "TSO0\r\n", "TSM0\r\n", "TGI0,1\r\n", "TGO0,1\r\n",
      "TLI T1L 000 000 000\r\n", "TLA T2L 000 000 000\r\n", "TLO 000 000 000 000\r\n", "TLM B2L 000 000 000\r\n",
      "TLD B1L 000 000 000\r\n", "TLT B1R 000 000 000\r\n", "TLF 000 000 000 000\r\n", "TFD%D.%M.%Y\r\n",
      "TFT%h:%m:%s\r\n", "TFLVideo loss on input %I\r\n", "TFCSync Test\r\n"};
  EXPECT_EQ(m_port->Lines, expected);
  EXPECT_EQ(m_port->Opens, 1);
  EXPECT_EQ(m_port->Closes, 1);
  EXPECT_EQ(m_port->Timeouts.at(0), 16 * 100 + 1000);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(SendRun, NothingChosenOnlyOpensAndClosesThePort) {
  Send(Request({}), [](TSendProgressForm& form) { EXPECT_EQ(form.Total(), 1); });
  EXPECT_TRUE(m_port->Lines.empty());
  EXPECT_EQ(m_port->Opens, 1);
  EXPECT_EQ(m_port->Closes, 1);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(SendRun, StepsSendTheOpeningLineAndOnlyFilledTextsAndSecondGroupEntries) {
  SetText(TableAlarmText, 4, "Gate");
  SetText(TableInputText, 0, "Gr\xc3\xb6\xc3\x9f" "e");
  Document().List(TableInputGroup).Entry(2).Group->SecondGroup = true;
  Document().List(TableOutputGroup).Entry(31).Group->SecondGroup = true;
  Send(Request({TableInputText, TableAlarmText, TableMacroText, SendGroups}));
  const std::vector<std::string> expected = {"TSI0\r\n",   "TSI1,Gr\xf6\xdf" "e\r\n", "TSA0\r\n",   "TSA5,Gate\r\n",
                                             "TSM0\r\n",   "TGI0,1\r\n",        "TGI3,0\r\n", "TGO0,1\r\n",
                                             "TGO32,0\r\n"};
  EXPECT_EQ(m_port->Lines, expected);
  // "Größe" in the matrix's code page.
  EXPECT_EQ(m_port->Lines.at(1).substr(5, 5), std::string("\x47\x72\xF6\xDF\x65"));
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(SendRun, ACancelInTheInputTextsStopsAtTheNextProgressPoint) {
  for (int index = 0; index < 32; ++index) SetText(TableInputText, index, "In " + std::to_string(index + 1));
  m_port->OnWrite = [this](const std::string& line) {
    if (line == "TSI3,In 3\r\n") Progress().Click("CancelButton");
    return 0;
  };
  Send(Request({TableInputText, TableAlarmText}), [](TSendProgressForm& form) { EXPECT_EQ(form.LastResult(), 1); },
       kCancelled);
  const std::vector<std::string> expected = {"TSI0\r\n", "TSI1,In 1\r\n", "TSI2,In 2\r\n", "TSI3,In 3\r\n"};
  EXPECT_EQ(m_port->Lines, expected);
  EXPECT_EQ(m_port->Closes, 1);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(SendRun, ACancelDuringThePositionsStillSendsAllSevenLines) {
  m_port->OnWrite = [this](const std::string& line) {
    if (line.rfind("TLA", 0) == 0) Progress().Click("CancelButton");
    return 0;
  };
  Send(Request({SendPositions, SendSpecialTexts}), {}, kCancelled);
  ASSERT_EQ(m_port->Lines.size(), 7u);
  EXPECT_EQ(m_port->Lines.back(), "TLF 000 000 000 000\r\n");
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(SendRun, FailuresStopTheRunWithTheirCode) {
  // The port does not open: nothing is sent.
  m_port->OpenResult = -1;
  Send(Everything(), {}, "Could not open COM port. The error code is: -1");
  EXPECT_TRUE(m_port->Lines.empty());
  // A line the port does not take in time ends the run there.
  m_port->OpenResult = 0;
  m_port->OnWrite = [](const std::string& line) { return line == "TSA0\r\n" ? kWriteTimeoutError : 0; };
  Send(Request({TableInputText, TableAlarmText, TableOutputText}), {},
       "An error occured during data transfer. The error code is: 1460");
  const std::vector<std::string> expected = {"TSI0\r\n", "TSA0\r\n"};
  EXPECT_EQ(m_port->Lines, expected);
  EXPECT_EQ(m_port->Closes, 2);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

TEST_F(SendRun, ServerModeSendsEachLineAsRawDataToTheInterfaceAndNeverOpensThePort) {
  TRecordingConnection connection;
  SetText(TableInputText, 1, "Gr\xc3\xb6\xc3\x9f" "e");
  TSendRequest request = Request({TableInputText});
  request.Connection = &connection;
  request.InterfaceName = "Matrix";
  Send(request);
  EXPECT_EQ(m_port->Opens, 0);
  EXPECT_EQ(m_port->Closes, 0);
  ASSERT_EQ(connection.Actions.size(), 2u);
  for (const auto& action : connection.Actions) {
    EXPECT_EQ(action.Recipient, "Matrix");
    EXPECT_EQ(action.Parameter, 0);
    EXPECT_EQ(action.First, "Matrix");
  }
  EXPECT_EQ(connection.Actions[0].Second, "TSI0\r\n");
  EXPECT_EQ(connection.Actions[1].Second, "TSI2,Gr\xf6\xdf" "e\r\n");
  // A send the client library refuses ends the run with its error.
  connection.Actions.clear();
  connection.RefuseAt = 1;
  Send(request, {}, "An error occured during data transfer. The error code is: 1326");
  EXPECT_EQ(connection.Actions.size(), 1u);
  // Without an interface name the run takes the port.
  request.InterfaceName.clear();
  Send(request);
  EXPECT_EQ(m_port->Opens, 1);
  EXPECT_EQ(m_dialogs.Problems(), "");
}

}  // namespace
