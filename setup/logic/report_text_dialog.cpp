#include "setup/logic/report_text_dialog.h"

#include <tuple>

#include "setup/logic/resource_dialog_fields.h"
#include "setup/shell/toolkit/form_building.h"
#include "setup/shell/toolkit/key_helpers.h"
#include "setup/shell/toolkit/message_dialogs.h"
#include "setupmodel/report_texts.h"
#include "setupmodel/server_setup.h"

namespace {

constexpr char kName[] = "RT_E_Name";
constexpr char kText[] = "RT_E_Description";
constexpr char kId[] = "RT_E_TextID";
constexpr char kActive[] = "RT_CB_Enabled";
constexpr uint32_t kNewReportText = 10248;
constexpr uint32_t kDoubleID = 10140;

constexpr TResourceFields kFields{kName, kId, kText, kActive, TReportTextDlg::kMaxTextID};

constexpr char kEscapes[] =
    "\\xhh          where h is a hex digit\n"
    "\\ooo          where o is an octal digit\n"
    "\n"
    "\\000 or \\x00  NUL char         (ASCII  0)\n"
    "\\a            alarm           (ASCII  7)\n"
    "\\b            bell            (ASCII  7)\n"
    "\\r            carriage return (ASCII 13)\n"
    "\\n            line feed       (ASCII 10)\n"
    "\\t            tabulator       (ASCII  9)\n"
    "\\v            vertical tab    (ASCII 11)\n"
    "\n"
    "\\\\            back slash\n"
    "\\'            quote\n"
    "\\\"            double quote";

constexpr char kMacros[] =
    "%%   percent (%)\n"
    "\n"
    "Alarm info:\n"
    "%AI  alarm instance ID\n"
    "%AT  alarm type ID\n"
    "%AN  alarm name\n"
    "%AD  alarm description\n"
    "\n"
    "Event info:\n"
    "%EI  event instance ID\n"
    "%ET  event type ID\n"
    "%EN  event name\n"
    "%ED  event description\n"
    "\n"
    "Date:\n"
    "%DD  day\n"
    "%DM  month\n"
    "%DY  year long  (4 digits)\n"
    "%Dy  year short (2 digits)\n"
    "\n"
    "Time:\n"
    "%TH  hours\n"
    "%TM  minutes\n"
    "%TS  seconds\n"
    "%TU  milliseconds\n"
    "%Tu  hundredth of milliseconds";

void AddHelpMemo(TFormState& form, const char* box, const char* caption, const char* memo, const char* text,
                 int top, int height, TScrollBars bars) {
  auto& group = AddCaptioned<TGroupBoxState>(form, box, "", caption);
  group.Bounds = {8, top, 464, height};
  group.Layout = TLayout::Rows;
  auto& lines = form.Add<TMemoState>(memo, box);
  lines.Text = text;
  lines.ReadOnly = true;
  lines.WordWrap = false;
  lines.FixedPitch = true;
  lines.ScrollBars = bars;
  lines.Colour = TColour::ButtonFace;
  lines.TabStop = false;
}

}  // namespace

TReportTextDlg::TReportTextDlg(TSetupSource setup) : TFormPresenter(kReportTextDialogName), m_setup(std::move(setup)) {
  TFormState& form = Form();
  form.Caption = "Report text settings";
  form.Position = TFormPosition::OwnerCenter;
  form.Layout = TLayout::Absolute;
  form.ClientWidth = 480;

  AddCaptioned<TCheckBoxState>(form, kActive, "", "Active").Bounds = {8, 8, 120, 20};
  int top = 34;
  for (auto [label, name, caption] : {std::tuple{"RT_L_Name", kName, "Name:"},
                                      std::tuple{"RT_L_Description", kText, "Report text:"},
                                      std::tuple{"RT_L_TextID", kId, "Text ID:"}}) {
    auto& text = AddCaptioned<TLabelState>(form, label, "", caption);
    text.FocusControl = name;
    text.Bounds = {8, top + 3, 80, 20};
    form.Add<TEditState>(name).Bounds = {96, top, 376, 22};
    top += 28;
  }
  auto& reportText = form.Get<TEditState>(kText);
  reportText.Hint = "Press F1 to show or hide the escape sequences";
  auto& ok = AddCaptioned<TButtonState>(form, "RT_BT_Ok", "", "OK");
  ok.ModalResult = ModalResult::Ok;
  ok.Bounds = {232, top + 4, 75, 25};
  auto& cancel = AddCaptioned<TButtonState>(form, "RT_BT_Cancel", "", "Cancel");
  cancel.ModalResult = ModalResult::Cancel;
  cancel.Bounds = {314, top + 4, 75, 25};
  AddCaptioned<TButtonState>(form, "HintBt", "", "&Help").Bounds = {396, top + 4, 75, 25};
  form.DefaultButton = "RT_BT_Ok";
  form.CancelButton = "RT_BT_Cancel";

  // The designed height shows the help area; it starts hidden.
  m_helpTop = top + 40;
  AddHelpMemo(form, "GroupBox1", "The following escape sequences can be used:", "Memo1", kEscapes, m_helpTop, 250,
              TScrollBars::AsNeeded);
  AddHelpMemo(form, "GroupBox2", "The following macros can be used:", "Memo2", kMacros, m_helpTop + 258, 250,
              TScrollBars::AsNeeded);
  m_fullHeight = m_helpTop + 516;
  form.ClientHeight = m_helpTop;

  form.KeyPreview = true;
  On("", TEventKind::KeyDown, [this](TFormEvent& event) {
    if (event.Key == VirtualKey::F1) {
      ToggleHelp();
      event.Key = 0;
      return;
    }
    ForwardFormKeyDown(*this, event.Key, event.Shift);
  });
  On("", TEventKind::KeyPress, [this](TFormEvent& event) { ForwardFormKeyPress(*this, event.Key); });
  On("HintBt", TEventKind::Click, [this](TFormEvent&) { ToggleHelp(); });
  On("RT_BT_Ok", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
  On(kId, TEventKind::KeyPress, [](TFormEvent& event) { FilterDigitKey(event.Key); });
  On(kId, TEventKind::KeyUp, [this](TFormEvent&) { LimitEditToMaximum(Form().Get<TEditState>(kId), kMaxTextID); });
}

void TReportTextDlg::ToggleHelp() {
  TFormState& form = Form();
  form.ClientHeight = HelpShown() ? m_helpTop : m_fullHeight;
}

void TReportTextDlg::FormActivate() {
  TFormState& form = Form();
  Answered = false;
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (AddMode) {
    MultiEdit = false;
    Current = nullptr;
    ProposeNewObject(form, kFields, kNewReportText, setup != nullptr ? &setup->ReportTexts() : nullptr);
  } else if (MultiEdit) {
    ShowSeveralObjects(form, kFields, SourceList);
  } else if (Current != nullptr) {
    ShowOneObject(form, kFields, *Current);
  }
  form.ActiveControl = AddMode ? kName : kText;
}

void TReportTextDlg::OkClick() {
  TFormState& form = Form();
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (setup == nullptr) return;
  if (MultiEdit) {
    WriteSeveralObjects(form, kFields, SourceList);
    Answered = true;
    return;
  }
  CReportTextList& texts = setup->ReportTexts();
  int32_t id = 0;
  if (!CheckIdAndName(*this, kFields, texts, Current, id)) return;
  const bool active = form.Get<TCheckBoxState>(kActive).Checked();
  const std::string& text = form.Get<TEditState>(kText).Text;
  if (AddMode) {
    auto* made = new CReportText(&setup->ServerInterface(), id, form.Get<TEditState>(kName).Text, text, active);
    if (!texts.Add(made)) {
      made->Release();
      InfoDialogById(0, kDoubleID, 0, ButtonsOK, 0);
      KeepOpen();
      return;
    }
    Current = made;
  } else if (Current != nullptr) {
    Current->SetDescription(text);
    Current->SetEnabled(active);
  }
  Answered = true;
}
