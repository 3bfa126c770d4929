#include "dialogs/apidlgs/ras_dial_dialog.h"

#include <algorithm>
#include <cctype>

#include "dialogs/apidlgs/apidlgs_text.h"
#include "dialogs/common/form_state.h"
#include "dialogs/common/string_table.h"

namespace {

constexpr int kWidth = 358;
constexpr int kHeight = 138;

bool EqualNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

TRasDialDlg::TRasDialDlg() : TFormPresenter("TRasDialDlg") {
  TFormState& form = Form();
  form.Position = TFormPosition::ScreenCenter;
  form.BorderIcons = BorderIconSystemMenu;
  // Shown while the dial runs; the program's other windows wait for it.
  form.BlocksOtherWindows = true;
  form.ClientWidth = kWidth;
  form.ClientHeight = kHeight;
  form.Layout = TLayout::Absolute;
  auto& memo = form.Add<TMemoState>("StatusMemo");
  memo.ReadOnly = true;
  memo.WordWrap = false;
  memo.Bounds = {8, 8, kWidth - 16, 88};
  auto& delay = form.Add<TLabelState>("lbDelay");
  delay.Bounds = {8, 110, 170, 16};
  auto& retry = form.Add<TButtonState>("BtnRetry");
  retry.Caption = ApiDlgsString(ApiDlgsText::DialRetryNow);
  retry.Bounds = {kWidth - 176, 104, 85, 25};
  retry.Visible = false;
  auto& abort = form.Add<TButtonState>("BtnAbort");
  abort.Caption = ApiDlgsString(ApiDlgsText::DialAbort);
  abort.Bounds = {kWidth - 83, 104, 75, 25};
  form.CancelButton = "BtnAbort";
  On("BtnAbort", TEventKind::Click, [this](TFormEvent&) { Abort = true; });
  On("BtnRetry", TEventKind::Click, [this](TFormEvent&) { RetryNow = true; });
}

void TRasDialDlg::SetEntry(const std::string& entry) {
  Form().Caption = FormatText(ApiDlgsString(ApiDlgsText::DialCaption), {entry});
}

void TRasDialDlg::AddStatusLine(const std::string& text) {
  if (text.empty() || EqualNoCase(text, m_lastLine)) return;
  std::string& memo = Form().Get<TMemoState>("StatusMemo").Text;
  if (!memo.empty()) memo += "\n";
  memo += text;
  m_lastLine = text;
  Refresh();
}

void TRasDialDlg::SetDelayText(const std::string& text) {
  Form().Get<TLabelState>("lbDelay").Caption = text;
  Refresh();
}

void TRasDialDlg::ShowRetry(bool on) {
  Form().Get<TButtonState>("BtnRetry").Visible = on;
  Refresh();
}

void TRasDialDlg::Finish() {
  if (!IsShowing()) return;
  m_finishing = true;
  Close();
  m_finishing = false;
}

bool TRasDialDlg::FormCloseQuery() {
  if (m_finishing) return true;
  Abort = true;
  return false;
}
