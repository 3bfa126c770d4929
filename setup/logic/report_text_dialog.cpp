/*
 * Runs the settings form of a report text in three modes, tested in the order AddMode, MultiEdit,
 * Current. The constructor builds the controls and binds their events, FormActivate fills the
 * fields for the mode, and OkClick writes them back through the same kFields. Filling, checking
 * and writing are left to the shared resource field functions. Answered and Current carry the
 * result to the caller, and Answered turns true only after a write. The help area is independent
 * of all this and changes just the form's height and the two group boxes.
 */
#include "setup/logic/report_text_dialog.h"

#include <tuple>

#include "setup/logic/resource_dialog_fields.h"
#include "setup/toolkit/form_building.h"
#include "setup/toolkit/key_helpers.h"
#include "setup/toolkit/message_dialogs.h"
#include "setupmodel/report_texts.h"
#include "setupmodel/server_setup.h"

namespace {

// These names are used both to create the controls and, through kFields, to look them up again.
constexpr char kName[] = "RT_E_Name";
constexpr char kText[] = "RT_E_Description";
constexpr char kId[] = "RT_E_TextID";
constexpr char kActive[] = "RT_CB_Enabled";
// Text id of the base name from which ProposeNewObject forms the name of a new report text.
constexpr uint32_t kNewReportText = 10248;

// The order is name, id, description, active, highest id. The first four are plain strings, so a
// swapped pair would still compile and fill the wrong controls.
constexpr TResourceFields kFields{kName, kId, kText, kActive, TReportTextDlg::kMaxTextID};

// Backslashes are doubled for the compiler, so "\\t" in the source reads \t in the memo. The
// columns line up through spaces and need the fixed pitch and missing word wrap that AddHelpMemo
// sets.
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

// The text reaches the memo without any formatting step, so "%%" is shown as two percent signs.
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

// Height of one help box. The memo inside is 30 lower, 230, and the full form height counts the
// box twice.
constexpr int kHelpBoxHeight = 260;

void AddHelpMemo(TFormState& form, const char* box, const char* caption, const char* memo, const char* text) {
  auto& group = AddCaptioned<TGroupBoxState>(form, box, "", caption);
  group.Layout = TLayout::Rows;
  auto& lines = form.Add<TMemoState>(memo, box);
  lines.Text = text;
  lines.ReadOnly = true;
  lines.WordWrap = false;
  lines.FixedPitch = true;
  lines.Bounds = {0, 0, 460, kHelpBoxHeight - 30};
  lines.FixedHeight = true;
  lines.Colour = TColour::ButtonFace;
  lines.TabStop = false;
}

}  // namespace

TReportTextDlg::TReportTextDlg(TSetupSource setup) : TFormPresenter(kReportTextDialogName), m_setup(std::move(setup)) {
  TFormState& form = Form();
  form.Caption = "Report text settings";
  form.Position = TFormPosition::OwnerCenter;
  form.ClientWidth = 480;

  form.Add<TPanelState>("RT_P_Fields");
  AddCaptioned<TCheckBoxState>(form, kActive, "RT_P_Fields", "Active");
  // The tuple order is also the order in which the fields are added. Naming std::tuple in each
  // entry gives all three the same type, which the braced list needs.
  for (auto [label, name, caption] : {std::tuple{"RT_L_Name", kName, "Name:"},
                                      std::tuple{"RT_L_Description", kText, "Report text:"},
                                      std::tuple{"RT_L_TextID", kId, "Text ID:"}}) {
    AddCaptioned<TLabelState>(form, label, "RT_P_Fields", caption).FocusControl = name;
    form.Add<TEditState>(name, "RT_P_Fields");
  }
  form.Get<TEditState>(kText).Hint = "Press F1 to show or hide the escape sequences";
  form.Add<TPanelState>("RT_P_Buttons").Layout = TLayout::Columns;
  AddCaptioned<TButtonState>(form, "RT_BT_Ok", "RT_P_Buttons", "OK").ModalResult = ModalResult::Ok;
  AddCaptioned<TButtonState>(form, "RT_BT_Cancel", "RT_P_Buttons", "Cancel").ModalResult = ModalResult::Cancel;
  AddCaptioned<TButtonState>(form, "HintBt", "RT_P_Buttons", "&Help");
  form.DefaultButton = "RT_BT_Ok";
  form.CancelButton = "RT_BT_Cancel";

  // The designed height shows the help area; it starts hidden.
  AddHelpMemo(form, "GroupBox1", "The following escape sequences can be used:", "Memo1", kEscapes);
  AddHelpMemo(form, "GroupBox2", "The following macros can be used:", "Memo2", kMacros);
  m_helpTop = 200;
  // 200 + 2 * 260 = 720 with the help shown; without it the form is 200 high.
  m_fullHeight = m_helpTop + 2 * kHelpBoxHeight;
  form.ClientHeight = m_helpTop;
  form.Control("GroupBox1").Visible = form.Control("GroupBox2").Visible = false;

  form.KeyPreview = true;
  On("", TEventKind::KeyDown, [this](TFormEvent& event) {
    if (event.Key == VirtualKey::F1) {
      ToggleHelp();
      // The event is passed by reference, so the zero tells the sender that the key is used up.
      // The return keeps F1 away from ForwardFormKeyDown.
      event.Key = 0;
      return;
    }
    ForwardFormKeyDown(*this, event.Key, event.Shift);
  });
  On("", TEventKind::KeyPress, [this](TFormEvent& event) { ForwardFormKeyPress(*this, event.Key); });
  On("HintBt", TEventKind::Click, [this](TFormEvent&) { ToggleHelp(); });
  On("RT_BT_Ok", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
  On(kId, TEventKind::KeyPress, [](TFormEvent& event) { FilterDigitKey(event.Key); });
  // Runs on key up because the edit holds the typed digit by then. Pasted text can get past both
  // handlers and is checked again by CheckIdAndName on OK.
  On(kId, TEventKind::KeyUp, [this](TFormEvent&) { LimitEditToMaximum(Form().Get<TEditState>(kId), kMaxTextID); });
}

void TReportTextDlg::ToggleHelp() { ShowHelp(!m_helpShown); }

// Applies the remembered state without flipping it, so height and visibility agree with
// m_helpShown at each showing.
void TReportTextDlg::FormShow() { ShowHelp(m_helpShown); }

// Flag, height and visibility change together here; setting one of them elsewhere would let them
// drift apart.
void TReportTextDlg::ShowHelp(bool shown) {
  TFormState& form = Form();
  m_helpShown = shown;
  form.ClientHeight = shown ? m_fullHeight : m_helpTop;
  form.Control("GroupBox1").Visible = form.Control("GroupBox2").Visible = shown;
}

void TReportTextDlg::FormActivate() {
  TFormState& form = Form();
  // Reset on each activation, so an answer from an earlier showing is not taken for a new one.
  Answered = false;
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (AddMode) {
    // OkClick tests MultiEdit before AddMode, so a leftover true would overwrite the selected rows
    // instead of making a new object.
    MultiEdit = false;
    // With no current object, CheckIdAndName treats every object with the same id or name as a
    // double.
    Current = nullptr;
    ProposeNewObject(form, kFields, kNewReportText, setup != nullptr ? &setup->ReportTexts() : nullptr);
  } else if (MultiEdit) {
    ShowSeveralObjects(form, kFields, SourceList);
  } else if (Current != nullptr) {
    ShowOneObject(form, kFields, *Current);
  }
  // The name can be edited only in add mode; otherwise the text is the first field worth typing
  // in.
  form.ActiveControl = AddMode ? kName : kText;
}

void TReportTextDlg::OkClick() {
  TFormState& form = Form();
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  // Without a setup nothing is written and Answered stays false.
  if (setup == nullptr) return;
  // Several objects need no id or name check, since neither field is written in this mode.
  if (MultiEdit) {
    WriteSeveralObjects(form, kFields, SourceList);
    Answered = true;
    return;
  }
  // The maker runs only in add mode and after the checks have passed. It is used during this call
  // alone, so capturing setup by reference is enough.
  TRessource* written = WriteOneObject(
      *this, kFields, setup->ReportTexts(), AddMode, Current,
      [&](int32_t id, const std::string& name, const std::string& text, bool active) {
        return new CReportText(&setup->ServerInterface(), id, name, text, active);
      });
  if (written == nullptr) return;
  // The cast holds in both modes: an added object comes from the maker above, an edited one is
  // Current itself.
  Current = static_cast<CReportText*>(written);
  Answered = true;
}
