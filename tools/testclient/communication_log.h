// TCommunicationLog: the communication log of the test client's main window,
// the memo Memo_Log under the toggle button Btn_Log and the button
// Btn_ClearLog. Each line is the local time to the millisecond, the prefix of
// its kind and the text; a log of more than kLogLineLimit lines is emptied
// before the next line.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class TFormPresenter;
struct TMemoState;
struct TSpeedButtonState;

// Kinds of log line.
enum TLogKind : int32_t {
  kLogError = 0,
  kLogSend = 1,
  kLogReceived = 2,     // a message the server notified
  kLogQueryAnswer = 3,
  kLogServerNotify = 4,
  kLogGeneralMsg = 5,
};

inline constexpr size_t kLogLineLimit = 2000;

// The 16 characters before a line's text; "??           >> " for an unknown kind.
std::string_view LogPrefix(int32_t kind);
// "yyyy-mm-dd hh:nn:ss.zzz " in local time.
std::string LogTimeText(std::chrono::system_clock::time_point time);

class TCommunicationLog {
 public:
  using TClock = std::function<std::chrono::system_clock::time_point()>;

  // Takes the form's Memo_Log and Btn_Log and binds Btn_ClearLog; no clock is
  // the system clock.
  TCommunicationLog(TFormPresenter& form, TClock clock);

  // One line, only while Btn_Log is down.
  void LogLine(int32_t kind, std::string_view text);
  void ClearLog();
  // The lines the memo holds.
  size_t LineCount() const;

 private:
  TMemoState& m_memo;
  TSpeedButtonState& m_logButton;
  TClock m_clock;
};
