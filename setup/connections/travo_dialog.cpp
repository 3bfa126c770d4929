#include "setup/connections/travo_dialog.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "setup/connections/dialog_frame.h"
#include "setup/toolkit/form_building.h"
#include "setupmodel/server_setup.h"

namespace {

// The five texts in the order of the settings.
constexpr const char* kEdits[] = {"EdTerminationCharsString", "EdFormatAction", "EdFormatReplyProtocol",
                                  "EdActionFilterIn", "EdActionFilterOut"};

std::string* TextOf(TTaviTRAVOSettings& travo, int index) {
  std::string* texts[] = {&travo.CommandTerminationChars, &travo.FormatReceivedActions, &travo.FormatASCIIReply,
                          &travo.ActionFilterIn, &travo.ActionFilterOut};
  return texts[index];
}

void AddLabelled(TFormState& f, const char* label, const char* caption, const char* control) {
  auto& l = AddCaptioned<TLabelState>(f, label, "PnlSettings", caption);
  l.FocusControl = control;
}

}  // namespace

TTRAVODlg::TTRAVODlg(TConnectionSetupSource setup) : TFormPresenter(kTravoDialogName), m_setup(std::move(setup)) {
  TFormState& f = Form();
  SetUpConnectionDialog(f, "TRAVO settings", 360, 330, "BtnOk", "BtnCancel");
  f.Add<TPanelState>("PnlSettings");
  AddCaptioned<TCheckBoxState>(f, "CbEnabled", "PnlSettings", "Enable TCP port");
  auto& port = f.Add<TSpinEditState>("SePort", "PnlSettings");
  port.MinValue = 1;
  port.MaxValue = 65535;
  port.SetValue(7707);
  AddCaptioned<TCheckBoxState>(f, "CbReply", "PnlSettings", "Send reply");
  AddCaptioned<TCheckBoxState>(f, "CbSendAllActions", "PnlSettings", "Distribute actions");
  AddLabelled(f, "LbConnectionLimit", "Connection limit:", "SeConnectionLimit");
  auto& limit = f.Add<TSpinEditState>("SeConnectionLimit", "PnlSettings");
  limit.MinValue = 10;
  limit.MaxValue = 100;
  limit.SetValue(10);
  const char* captions[] = {"Command terminator:", "Distribution format:", "Reply format:", "Incoming filter:",
                            "Outgoing filter:"};
  for (int i = 0; i < 5; ++i) {
    const std::string label = std::string("Lb") + (kEdits[i] + 2);
    AddLabelled(f, label.c_str(), captions[i], kEdits[i]);
    f.Add<TEditState>(kEdits[i], "PnlSettings");
  }
  f.Add<TPanelState>("PnlButtons").Layout = TLayout::Columns;
  AddOkCancelButtons(f, "PnlButtons", "BtnOk", "&OK", "BtnCancel", "&Cancel");
  On("CbEnabled", TEventKind::Click, [this](TFormEvent&) { EnableRule(); });
  On("BtnOk", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
}

int TTRAVODlg::SpinNumber(const TSpinEditState& spin) {
  int64_t number = 0;
  const char* begin = spin.Text.data();
  const char* end = begin + spin.Text.size();
  while (begin < end && *begin == ' ') ++begin;
  const auto [rest, error] = std::from_chars(begin, end, number);
  if (error == std::errc::result_out_of_range) number = rest > begin && *begin == '-' ? spin.MinValue : spin.MaxValue;
  else if (error != std::errc() || rest == begin) return spin.MinValue;
  return static_cast<int>(std::clamp<int64_t>(number, spin.MinValue, spin.MaxValue));
}

void TTRAVODlg::FormActivate() {
  if (CServerSetupObject* setup = m_setup ? m_setup() : nullptr) {
    TTaviTRAVOSettings& travo = setup->TRAVOSettings;
    TFormState& f = Form();
    f.Get<TSpinEditState>("SeConnectionLimit").SetValue(travo.MaxTCPConnections);
    f.Get<TCheckBoxState>("CbEnabled").SetChecked(travo.TCPEnabled);
    f.Get<TSpinEditState>("SePort").SetValue(travo.TCPPort);
    f.Get<TCheckBoxState>("CbReply").SetChecked(travo.TCPSendReply);
    f.Get<TCheckBoxState>("CbSendAllActions").SetChecked(travo.SendAllActions);
    for (int i = 0; i < 5; ++i) f.Get<TEditState>(kEdits[i]).Text = *TextOf(travo, i);
  }
  EnableRule();
}

void TTRAVODlg::EnableRule() {
  TFormState& f = Form();
  const bool enabled = f.Get<TCheckBoxState>("CbEnabled").Checked();
  const TColour colour = enabled ? TColour::Window : TColour::ButtonFace;
  for (const char* name : {"SePort", "CbReply", "CbSendAllActions", "LbConnectionLimit", "SeConnectionLimit"})
    f.Control(name).Enabled = enabled;
  for (const char* name : {"SePort", "SeConnectionLimit"}) f.Get<TSpinEditState>(name).Colour = colour;
  for (const char* edit : kEdits) {
    f.Control(std::string("Lb") + (edit + 2)).Enabled = enabled;
    auto& e = f.Get<TEditState>(edit);
    e.Enabled = enabled;
    e.Colour = colour;
  }
}

void TTRAVODlg::OkClick() {
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (setup == nullptr) return;
  TTaviTRAVOSettings& travo = setup->TRAVOSettings;
  TFormState& f = Form();
  travo.MaxTCPConnections = SpinNumber(f.Get<TSpinEditState>("SeConnectionLimit"));
  travo.TCPEnabled = f.Get<TCheckBoxState>("CbEnabled").Checked();
  travo.TCPPort = SpinNumber(f.Get<TSpinEditState>("SePort"));
  travo.TCPSendReply = f.Get<TCheckBoxState>("CbReply").Checked();
  travo.SendAllActions = f.Get<TCheckBoxState>("CbSendAllActions").Checked();
  for (int i = 0; i < 5; ++i) *TextOf(travo, i) = f.Get<TEditState>(kEdits[i]).Text;
}
