/*
 * Builds the small forms that ask for a run of new resources, for video sensors or for a block of
 * MDask keys, and hands the entered values back through getters. The five resource forms share one
 * constructor and differ in the look they pass to it. A caller fills a form, shows it and reads
 * the getters after OK; the OK handlers run the common check and hold the form open if it fails.
 * In the MDask form the name is also recalculated from the local id whenever that id changes.
 */
#include "setup/devices/resource_add_dialogs.h"

#include <charconv>

#include "setup/devices/dialog_rows.h"
#include "setup/toolkit/key_helpers.h"

namespace {
// Stays below 2147483647, the largest 32-bit signed value, so an id at the top of the range still
// fits an int.
constexpr int kMaxGlobalID = 2000000000;
using TRows = TDialogRows;
int SpinValue(const TFormState& form, const char* name) { return SpinValueOf(form, name); }
}  // namespace

// --- runs of new resources ----------------------------------------------------------

TNewResourceDlg::TNewResourceDlg(const TLook& look) : TFormPresenter(look.FormName) {
  TFormState& f = Form();
  f.Caption = look.Caption;
  TRows rows(f, "GroupBox1", look.Group);
  // The limit applies to From and to Count separately, for example 1 to 4096 each for video
  // inputs.
  rows.Spin("From", "From:", 1, look.MaxCount, 1);
  rows.Spin("Count", "Count:", 1, look.MaxCount, 1);
  rows.Spin("PGlobalID", "Prefered Global ID:", 1, kMaxGlobalID, 1);
  rows.Row<TEditState>("Name1", "Name as:");
  rows.Row<TEditState>("Name2", "+ Global ID +");
  rows.Buttons(look.Ok, look.Cancel);
  // The handler captures this and not look, because look refers to a temporary of the derived
  // constructor that is gone by the time of the click.
  On(look.Ok, TEventKind::Click, [this](TFormEvent&) { OkClick(); });
  InstallDialogKeyHandlers(*this);
}

// Runs on the click of the OK button. A failed check calls KeepOpen, so the form stays up with its
// entries.
void TNewResourceDlg::OkClick() {
  if (!AcceptAnyItem(this, 0)) KeepOpen();
}

int TNewResourceDlg::From() const { return SpinValue(Form(), "From"); }
int TNewResourceDlg::Count() const { return SpinValue(Form(), "Count"); }
int TNewResourceDlg::PGlobalID() const { return SpinValue(Form(), "PGlobalID"); }
std::string TNewResourceDlg::Name1() const { return Form().Get<TEditState>("Name1").Text; }
std::string TNewResourceDlg::Name2() const { return Form().Get<TEditState>("Name2").Text; }

// Overwrites all five fields, so nothing from an earlier showing remains.
void TNewResourceDlg::Fill(int from, int count, int globalID, const std::string& name1, const std::string& name2) {
  TFormState& f = Form();
  f.Get<TSpinEditState>("From").SetValue(from);
  f.Get<TSpinEditState>("Count").SetValue(count);
  f.Get<TSpinEditState>("PGlobalID").SetValue(globalID);
  f.Get<TEditState>("Name1").Text = name1;
  f.Get<TEditState>("Name2").Text = name2;
}

TNewVideoInputDlg::TNewVideoInputDlg()
    : TNewResourceDlg({"TNewVideoInputDlg", "New video input", "New video input", "NVI_BT_Ok", "NVI_BT_Cancel", 4096}) {}

// The braces follow the order of TLook: form name, caption, group title, OK button, cancel button,
// limit. Outputs stop at 1024 where the other four kinds allow 4096.
TNewVideoOutputDlg::TNewVideoOutputDlg()
    : TNewResourceDlg({"TNewVideoOutputDlg", "New video output", "New video output", "NU_BT_Ok", "NU_BT_Cancel", 1024}) {}

TNewInputContactDlg::TNewInputContactDlg()
    : TNewResourceDlg(
          {"TNewInputContactDlg", "New input contact", "New input contact", "NVI_BT_Ok", "NVI_BT_Cancel", 4096}) {}

TNewOutputContactDlg::TNewOutputContactDlg()
    : TNewResourceDlg(
          {"TNewOutputContactDlg", "New output contact", "New output contact", "NVI_BT_Ok", "NVI_BT_Cancel", 4096}) {}

TNewIlluminatorDlg::TNewIlluminatorDlg()
    : TNewResourceDlg({"TNewIlluminatorDlg", "New tlluminator", "New illuminator", "NIL_BT_Ok", "NIL_BT_Cancel", 4096}) {
  // The name is preset once here. SetUp leaves both name fields alone, so a name the user changes
  // stays for the next showing of the same form object.
  Form().Get<TEditState>("Name1").Text = "Illuminator";
}

void TNewIlluminatorDlg::SetUp(int localID, int globalID) {
  TFormState& f = Form();
  f.Get<TSpinEditState>("From").SetValue(localID);
  f.Get<TSpinEditState>("PGlobalID").SetValue(globalID);
  f.Get<TSpinEditState>("Count").SetValue(1);
}

// --- video sensors --------------------------------------------------------------

TAddVideoSensorDlg::TAddVideoSensorDlg() : TFormPresenter("TAddVideoSensorDlg") {
  TFormState& f = Form();
  f.Caption = "New video sensor";
  TRows rows(f, "GroupBox1", "New videosensor");
  rows.Spin("NV_SE_VMDNr", "VMD from:", 1, 999, 1);
  rows.Spin("NV_SE_Count", "Count:", 1, 999, 1);
  rows.Spin("NV_SE_GlobalID", "Prefered Global ID:", 1, kMaxGlobalID, 1);
  auto& kind = rows.Row<TComboBoxState>("NV_CB_Version", "Kind:");
  kind.Style = TComboStyle::DropDownList;
  // The order of the two items matters: Multiplex() tests for index 1.
  kind.AddItem("Single");
  kind.AddItem("Multiplex");
  kind.Select(0);
  rows.Buttons("NV_BT_Ok", "NV_BT_Cancel");
  On("NV_BT_Ok", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
  InstallDialogKeyHandlers(*this);
}

// Resets the kind, the count and the global id at each activation. The sensor number is left as it
// is and takes the focus, since it is the value to enter first.
void TAddVideoSensorDlg::FormActivate() {
  TFormState& f = Form();
  f.Get<TComboBoxState>("NV_CB_Version").Select(0);
  f.Get<TSpinEditState>("NV_SE_Count").SetValue(1);
  f.Get<TSpinEditState>("NV_SE_GlobalID").SetValue(1);
  f.ActiveControl = "NV_SE_VMDNr";
}

void TAddVideoSensorDlg::OkClick() {
  if (!AcceptAnyItem(this, 0)) KeepOpen();
}

int TAddVideoSensorDlg::VMDNr() const { return SpinValue(Form(), "NV_SE_VMDNr"); }
int TAddVideoSensorDlg::Count() const { return SpinValue(Form(), "NV_SE_Count"); }
int TAddVideoSensorDlg::GlobalID() const { return SpinValue(Form(), "NV_SE_GlobalID"); }
bool TAddVideoSensorDlg::Multiplex() const { return Form().Get<TComboBoxState>("NV_CB_Version").ItemIndex == 1; }

// --- blocks of MDask keys -----------------------------------------------------------

namespace {
constexpr int kKeyTop = 999;
// Used both as the step of the local id box and as the divisor for the block number, so the two
// stay in line.
constexpr int kKeysPerBlock = 4;
}  // namespace

// The whole text has to be a number. Empty text, trailing characters as in "99x" or a number too
// large for an int give the plain base name.
std::string MDaskBlockName(const std::string& baseName, const std::string& localIDText) {
  int local = 0;
  const char* end = localIDText.data() + localIDText.size();
  auto [ptr, ec] = std::from_chars(localIDText.data(), end, local);
  if (ec != std::errc() || ptr != end || localIDText.empty()) return baseName;
  // Integer division counts whole blocks below the top: 999 gives 0 and so the bare base name, 995
  // gives 1 and ".1", 7 gives 248 and ".248". Ids above 999 give zero or less and also keep the
  // base name.
  const int n = (kKeyTop - local) / kKeysPerBlock;
  return n <= 0 ? baseName : baseName + "." + std::to_string(n);
}

TAddMDaskDlg::TAddMDaskDlg() : TFormPresenter("TAddMDaskDlg") {
  TFormState& f = Form();
  f.Caption = "New MDask VS";
  TRows rows(f, "GroupBox1", "Keys F1..F4");
  // The lower limit lies on the grid of fours: 999 - 248 * 4 = 7, so stepping down from the top
  // ends exactly there.
  auto& local = rows.Spin("SE_LocalID", "Local ID down from:", 7, kKeyTop, kKeyTop);
  local.Increment = kKeysPerBlock;
  // With typing ruled out, the id moves by whole blocks from the value it was given.
  local.TextReadOnly = true;
  rows.Spin("SE_GlobalID", "Prefered Global ID from:", 1, kMaxGlobalID, 1);
  rows.Row<TEditState>("E_Name", "Name as:", "+ Fx");
  rows.Buttons("BT_Ok", "BT_Cancel");
  On("SE_LocalID", TEventKind::Change, [this](TFormEvent&) { ShowName(); });
  // Every key typed into the local id is swallowed.
  On("SE_LocalID", TEventKind::KeyPress, [](TFormEvent& e) { e.Key = 0; });
  On("BT_Ok", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
  InstallDialogKeyHandlers(*this);
}

// Call this before showing the form: FormActivate derives the displayed name from the base name
// and the local id stored here.
void TAddMDaskDlg::SetUp(int localID, int globalID, const std::string& baseName) {
  m_baseName = baseName;
  Form().Get<TSpinEditState>("SE_LocalID").SetValue(localID);
  Form().Get<TSpinEditState>("SE_GlobalID").SetValue(globalID);
  Form().Get<TEditState>("E_Name").Text = baseName;
}

void TAddMDaskDlg::FormActivate() {
  ShowName();
  Form().Get<TButtonState>("BT_Ok").Enabled = true;
  Form().ActiveControl = "SE_LocalID";
}

// Replaces whatever is in the name field, including a name typed by hand, each time the local id
// changes.
void TAddMDaskDlg::ShowName() {
  Form().Get<TEditState>("E_Name").Text = MDaskBlockName(m_baseName, Form().Get<TSpinEditState>("SE_LocalID").Text);
}

void TAddMDaskDlg::OkClick() {
  if (!AcceptAnyItem(this, 0)) KeepOpen();
}

int TAddMDaskDlg::LocalID() const { return SpinValue(Form(), "SE_LocalID"); }
int TAddMDaskDlg::GlobalID() const { return SpinValue(Form(), "SE_GlobalID"); }
std::string TAddMDaskDlg::Name() const { return Form().Get<TEditState>("E_Name").Text; }
