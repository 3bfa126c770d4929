// TVideoDigIOPage: the page "Video/DigIO" of the test client's main window, a
// board of the server's resources in sixteen rows of 16 labels. Two rows each
// of video outputs (with the input they show), video inputs (with their
// telemetry position, seven capability bits and the video sensor's field and
// armed indicator), digital outputs and digital inputs; column i of a row
// stands for the row's start number + i. A repaint asks the server for the
// state of every label with state queries; between repaints the received
// actions update the labels through the setters. Clicks on the labels send
// the matching actions. The page also holds the telemetry labels of the
// current input, the refresh button and, on the page "Global options", the
// automatic refresh switches with their timers.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "tools/testclient/received_action_targets.h"

class TForm_TaviAPITestMain;
class TFormState;
struct TLabelState;
struct TSpinEditState;
namespace TaviAPI_Namespace {
class CTaviMessage;
}

class TVideoDigIOPage : public IReceivedActionTargets {
 public:
  static constexpr int kColumns = 16;
  static constexpr int kStateBits = 7;

  // Adds the page's controls to TabSheet_VideoDigIO, the refresh switches to
  // the page "Global options", and binds their events.
  explicit TVideoDigIOPage(TForm_TaviAPITestMain& window);

  // The labels of column i of row A (0) or B (1).
  TLabelState& OutputLabel(int row, int column) const { return *m_outputs[row].Outputs[column]; }
  TLabelState& InputOnOutputLabel(int row, int column) const { return *m_outputs[row].Inputs[column]; }
  TLabelState& InputLabel(int row, int column) const { return *m_inputs[row].Inputs[column]; }
  TLabelState& PositionLabel(int row, int column) const { return *m_inputs[row].Positions[column]; }
  TLabelState& StateBit(int row, int column, int bit) const { return *m_inputs[row].Bits[column][bit]; }
  TLabelState& SensorField(int row, int column) const { return *m_inputs[row].Fields[column]; }
  TLabelState& SensorArmed(int row, int column) const { return *m_inputs[row].Armed[column]; }
  TLabelState& DigitalOutputLabel(int row, int column) const { return *m_digitalOutputs[row].Labels[column]; }
  TLabelState& DigitalInputLabel(int row, int column) const { return *m_digitalInputs[row].Labels[column]; }

  // Painting: one row (outputs or inputs, row A or B) or all four of a kind.
  void RefreshVideoPanel(bool outputs, bool rowA);
  void RefreshVideoPanels();
  void RefreshDigIOPanel(bool outputs, bool rowA);
  void RefreshDigIOPanels();
  // Shape_Refreshing lime, the video then the digital panels, black again.
  void RefreshAllStates() override;

  // The setters of received actions: every row whose range holds the number.
  void ShowCrossSwitch(int32_t input, int32_t output, bool alarm) override;
  void ShowOutputCleared(int32_t output) override;
  void ShowOutputAlarmCleared(int32_t output) override;
  void ShowSyncState(int32_t input, bool failure) override;
  void ShowInputContact(int32_t contact, bool closed) override;
  void ShowInputSabotage(int32_t contact) override;
  void ShowOutputContact(int32_t contact, bool closed) override;
  void ShowPositionUnknown(int32_t input) override;
  void ShowPresetPosition(int32_t input, int32_t position) override;
  void ShowBasePosition(int32_t input) override;
  void ShowTelemetryActivity(int32_t input) override;
  void ShowSensorAlarm(int32_t input, int32_t field, char letter) override;
  void ShowSensorAlarmEnd(int32_t input) override;
  void ShowSensorArmed(int32_t input, bool armed) override;
  // Paints the telemetry label red and sets the telemetry-activity flag.
  void MarkTelemetryLabel(TLabelState& label);
  bool TelemetryMarked() const { return m_telemetryActive; }

  // Telemetry labels: the press sends by the label (the movement with speed 0,
  // the base position or the preset of the caption) and holds a movement
  // label red; the release of a movement label stops it.
  void Lab_PanLeftMouseDown(const std::string& label);
  void Lab_PanLeftMouseUp(const std::string& label);

  // The timers' events.
  void Timer_VideoStateRefreshTimer();
  void Timer_DigIOStateRefreshTimer();
  void Timer_ActionTableRefreshTimer();
  void Timer_AlarmTableRefreshTimer();
  void Timer_ClearTelemetryActTimer();

 private:
  struct TOutputRow {
    TSpinEditState* Start = nullptr;
    std::array<TLabelState*, kColumns> Outputs{};
    std::array<TLabelState*, kColumns> Inputs{};  // the input each output shows
  };
  struct TInputRow {
    TSpinEditState* Start = nullptr;
    std::array<TLabelState*, kColumns> Inputs{};
    std::array<TLabelState*, kColumns> Positions{};
    std::array<std::array<TLabelState*, kStateBits>, kColumns> Bits{};
    std::array<TLabelState*, kColumns> Fields{};
    std::array<TLabelState*, kColumns> Armed{};
  };
  struct TDigitalRow {
    TSpinEditState* Start = nullptr;
    std::array<TLabelState*, kColumns> Labels{};
  };

  void BuildRows();
  void BuildStartEdits();
  void CreateStateLabels();
  void BuildTelemetryLabels();
  void BuildRefreshControls();
  void BindLabelClicks();

  // The column of number n in a row of that start, or -1.
  static int ColumnOf(const TSpinEditState& start, int32_t n);
  void PaintOutputRow(TOutputRow& row);
  void PaintInputRow(TInputRow& row);
  void PaintDigitalRow(TDigitalRow& row, bool outputs);
  // Sends the query; answers the state answer of class T (the caller's to
  // release) or null.
  template <typename T>
  T* Query(TaviAPI_Namespace::CTaviMessage* query);
  void Send(TaviAPI_Namespace::CTaviMessage* action);
  // Lets the window handle what is pending between rows while connected.
  void ProcessPendingMessages();
  // Lights Shape_Refreshing around the work when the switch is checked and a
  // client is connected.
  void AutoRefresh(const char* checkBox, void (TVideoDigIOPage::*work)());
  void SetRefreshing(bool on);
  // The database viewer's tables, without an alarm restriction.
  void FetchActionTable();
  void FetchAlarmTable();
  // The number of Lab_ActInp, or false after the conversion error was shown.
  bool CurrentInput(int32_t& input);

  void OutputClick(const std::string& label, bool right);
  void InputClick(const std::string& label, bool right);
  void DigitalOutputClick(const std::string& label, bool right);
  void DigitalInputClick(const std::string& label, bool right);
  void SensorFieldClick(const std::string& label, bool right);

  TForm_TaviAPITestMain& m_window;
  TFormState& m_form;
  std::array<TOutputRow, 2> m_outputs;
  std::array<TInputRow, 2> m_inputs;
  std::array<TDigitalRow, 2> m_digitalOutputs;
  std::array<TDigitalRow, 2> m_digitalInputs;
  bool m_telemetryActive = false;
  bool m_refreshing = false;
};
