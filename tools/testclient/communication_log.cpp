#include "tools/testclient/communication_log.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>

#include "dialogs/common/form_presenter.h"

std::string_view LogPrefix(int32_t kind) {
  static constexpr std::array<std::string_view, 6> kPrefixes{
      "Error        >> ", "Send         >> ", "Received     >> ",
      "QueryAnswer  >> ", "ServerNotify >> ", "GeneralMsg   >> ",
  };
  if (kind < 0 || static_cast<size_t>(kind) >= kPrefixes.size()) return "??           >> ";
  return kPrefixes[static_cast<size_t>(kind)];
}

std::string LogTimeText(std::chrono::system_clock::time_point time) {
  const int64_t milliseconds =
      std::chrono::floor<std::chrono::milliseconds>(time.time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(milliseconds / 1000);
  int fraction = static_cast<int>(milliseconds % 1000);
  if (fraction < 0) {
    fraction += 1000;
    --seconds;
  }
  std::tm local{};
  localtime_r(&seconds, &local);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, fraction);
  return text;
}

TCommunicationLog::TCommunicationLog(TFormPresenter& form, TClock clock)
    : m_memo(form.Form().Get<TMemoState>("Memo_Log")),
      m_logButton(form.Form().Get<TSpeedButtonState>("Btn_Log")),
      m_clock(clock ? std::move(clock) : TClock([] { return std::chrono::system_clock::now(); })) {
  form.On("Btn_ClearLog", TEventKind::Click, [this](TFormEvent&) { ClearLog(); });
}

size_t TCommunicationLog::LineCount() const {
  const std::string& text = m_memo.Text;
  if (text.empty()) return 0;
  return static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + (text.back() == '\n' ? 0 : 1);
}

void TCommunicationLog::LogLine(int32_t kind, std::string_view text) {
  if (!m_logButton.Down) return;
  std::string line = LogTimeText(m_clock());
  line += LogPrefix(kind);
  line += text;
  if (LineCount() > kLogLineLimit) ClearLog();
  std::string& memo = m_memo.Text;
  if (!memo.empty() && memo.back() != '\n') memo += '\n';
  memo += line;
}

void TCommunicationLog::ClearLog() { m_memo.Text.clear(); }
