#include "dialogs/apidlgs/connect_result.h"

#include "dialogs/apidlgs/apidlgs_text.h"
#include "dialogs/common/dialog_services.h"
#include "dialogs/common/string_table.h"

namespace {

struct TResultText {
  int32_t Code;
  uint32_t Text;
};

constexpr TResultText kResultTexts[] = {
    {ConnectResult::Connected, 61050},       {ConnectResult::Aborted, 61052},
    {ConnectResult::TcpError, 61054},        {ConnectResult::LoginRefused, 61056},
    {ConnectResult::ConnectionLimit, 61060}, {ConnectResult::ClientTooOld, 61064},
    {ConnectResult::ServerTooOld, 61066},    {ConnectResult::SecondUserRequired, 61058},
    {ConnectResult::PortDisabled, 61062},
};
constexpr uint32_t kUnknownResult = 61068;

}  // namespace

std::string ConnectResultText(int32_t code) {
  for (const TResultText& r : kResultTexts)
    if (r.Code == code) return ApiDlgsString(r.Text);
  return ApiDlgsString(kUnknownResult);
}

void ShowConnectFailure(int32_t code) {
  const std::string text = FormatText(ApiDlgsString(ApiDlgsText::ConnectFailed), {ConnectResultText(code)});
  DialogServices().MessageDialog({TMessageType::None, "", text, ButtonOk, 0});
}
