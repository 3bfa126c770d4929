// TSendModule: the matrix command lines and the steps of a send run. Every
// line ends in CR LF and goes to the matrix in Windows-1252, either over the
// serial port or, in server mode (a connection and an interface name), as a
// SendRawData action addressed to the server's matrix interface client.
//
//   "TS" kind number ["," text]   a text entry (kind I, A, O, M)
//   "TG" kind number "," flag     a group entry (I, O; flag "0" second group)
//   "TL" kind f f f f             positions I1OA, I1OB, I2OA, I2OB ("000" off)
//   "TF" kind text                a special text (D, T, L, C)
//   "TD" YYMMDDhhmmss             the clock
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/common/form_types.h"
#include "tools/tavitext/send_port.h"
#include "tools/tavitext/text_position.h"

namespace tavitext {

class ITransferProgress;
class TServerConnection;
class TTextTableDocument;

// A step's outcome besides 0 and an error code.
inline constexpr int kSendCancelled = 1;

class TSendModule {
 public:
  TSendModule(TTextTableDocument& document, ISendPort& port);

  int ProgressStep = 1;
  TServerConnection* Connection = nullptr;
  std::string InterfaceName;
  // Shows the steps and takes a cancel; none: the run goes on unseen.
  ITransferProgress* Progress = nullptr;
  // The wait after opening the port, for the matrix to get ready.
  int OpenWaitMs = 1000;

  const TPortSettings& PortSettings() const { return m_settings; }
  bool ServerMode() const;

  // Speed index 0..7: 1200 to 115200 baud; another index leaves the speed.
  void SetSpeed(int index);
  // Disabled: no flow control; otherwise RTS/CTS.
  void SetHandshake(bool disabled);
  int Open(const std::string& portName);
  int Close();
  int SendTextLine(const std::string& line);

  // The lines, CR LF included.
  static std::string TextEntryLine(int kind, int number, const std::string& text);
  static std::string GroupEntryLine(int kind, int number, bool secondGroup);
  static std::string PositionLine(const TPositionEntry& entry);
  static std::string SpecialTextLine(int kind, const std::string& text);
  static std::string ClockLine(const TDateValue& date, const TTimeValue& time);
  // The write time-out of a line: 100 ms per character plus 1000 ms.
  static int WriteTimeoutMs(size_t characters) { return static_cast<int>(characters) * 100 + 1000; }

  int SendTextEntry(int kind, int number, const std::string& text) {
    return SendTextLine(TextEntryLine(kind, number, text));
  }
  int SendGroupEntry(int kind, int number, bool secondGroup) {
    return SendTextLine(GroupEntryLine(kind, number, secondGroup));
  }
  int SendPosition(const TPositionEntry& entry) { return SendTextLine(PositionLine(entry)); }
  int SendSpecialText(int kind, const std::string& text) { return SendTextLine(SpecialTextLine(kind, text)); }
  int SendClock(const TDateValue& date, const TTimeValue& time) { return SendTextLine(ClockLine(date, time)); }

  // The steps: 0 done, 1 cancelled, else the error of the first failed line.
  int SendDateTime(const TDateValue& date, const TTimeValue& time);
  int SendInputTexts() { return SendTexts(0); }
  int SendAlarmTexts() { return SendTexts(1); }
  int SendOutputTexts() { return SendTexts(2); }
  int SendMacroTexts() { return SendTexts(3); }
  int SendInputGroups() { return SendGroups(0); }
  int SendOutputGroups() { return SendGroups(1); }
  int SendPositions();
  int SendSpecialTexts();

  void ShowStep(const std::string& text);
  void Advance(int count, bool& proceed);

 private:
  int SendTexts(int kind);
  int SendGroups(int kind);

  TTextTableDocument& m_document;
  ISendPort& m_port;
  TPortSettings m_settings;
};

}  // namespace tavitext
