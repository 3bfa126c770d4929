/*
 * Asks for the first local id, the first global id and the count of a run of new video mappings,
 * and browses for a global id that the mapping table does not hold yet. Inputs and outputs share
 * one dialog class and one browse path, told apart by the look's flag. The two show functions at
 * the end set the proposals, run the dialog modally and hand the three numbers back on OK. Nothing
 * here creates the mappings themselves.
 */
#include "setup/devices/mapping_add_dialogs.h"

#include <charconv>
#include <string>

#include "dialogs/common/dialog_services.h"
#include "setup/devices/dialog_rows.h"
#include "setup/shared/mapped_ids.h"
#include "setup/toolkit/browse/browse_functions.h"
#include "setup/toolkit/browse/browse_text.h"
#include "setup/toolkit/current_setup.h"
#include "setup/toolkit/key_helpers.h"
#include "setupmodel/resource.h"
#include "setupmodel/server_setup.h"

namespace {

constexpr int kMaxGlobalID = 2000000000;

// Null when there is no current setup, so both users of the result test it first.
TRessourceList* GlobalListOf(bool outputs) {
  CServerSetupObject* setup = CurrentSetup();
  if (!setup) return nullptr;
  if (outputs) return &setup->VideoOutputs();
  return &setup->VideoInputs();
}

bool BrowseMappable(TFormPresenter* owner, uint32_t title, bool outputs, int32_t& id, TVideoLink_Filter& filter) {
  TRessourceList* list = GlobalListOf(outputs);
  if (!list) return false;
  return BrowseResourceId(owner, title, *list, id, &filter, true, false, BrowseText::Interface, true, 0, 0);
}

}  // namespace

// The current id passes even when the table holds it, so a mapping being changed can keep its own
// resource. Without a table everything passes. With current id 5 and a table holding 5 and 6, 5 is
// admitted and 6 is not.
bool TVideoLink_Filter::Accept(TRessource& resource) {
  const int32_t id = resource.GetGlobalID();
  return id == m_current || !m_table || !m_table->IsGlobalUsed(id);
}

bool BrowseMappableVideoInput(TFormPresenter* owner, int32_t& id, int32_t currentID, const CQX_MappedIDs* table) {
  TVideoLink_Filter_VIs filter(currentID, table);
  return BrowseMappable(owner, BrowseText::VideoInputs, false, id, filter);
}

bool BrowseMappableVideoOutput(TFormPresenter* owner, int32_t& id, int32_t currentID, const CQX_MappedIDs* table) {
  TVideoLink_Filter_VOs filter(currentID, table);
  return BrowseMappable(owner, BrowseText::VideoOutputs, true, id, filter);
}

// --- runs of new mappings -----------------------------------------------------------

TAddMappingDlg::TAddMappingDlg(const TLook& look) : TFormPresenter(look.FormName), m_look(look) {
  TFormState& f = Form();
  f.Caption = look.Caption;
  TDialogRows rows(f, "GroupBox1", look.Group);
  rows.Spin(Spin("LocalID").c_str(), "Local ID from:", 1, kMaxGlobalID, 1);
  rows.Spin(Spin("GlobalID").c_str(), "Prefered Global ID from:", 1, kMaxGlobalID, 1);
  rows.ButtonRow(look.Browse, look.BrowseCaption);
  auto& name = rows.Row<TEditState>(look.NameEdit, "");
  name.ReadOnly = true;
  name.TabStop = false;
  rows.Spin(Spin("Count").c_str(), "Number of mappings:", 1, kMaxGlobalID, 1);
  const std::string ok = Spin("BT_Ok"), cancel = Spin("BT_Cancel");
  rows.Buttons(ok.c_str(), cancel.c_str());
  On(Spin("GlobalID"), TEventKind::Change, [this](TFormEvent&) { ShowName(); });
  On(look.Browse, TEventKind::Click, [this](TFormEvent&) { BrowseClick(); });
  On(ok, TEventKind::Click, [this](TFormEvent&) {
    if (!AcceptAnyItem(this, 0)) KeepOpen();
  });
  InstallDialogKeyHandlers(*this);
}

// Control names are built from the look's prefix: with "NI", "LocalID" becomes "NI_SE_LocalID" and
// "BT_Ok" becomes "NI_BT_Ok". The two dialogs differ in prefix, so shared code has to get these
// names from here.
std::string TAddMappingDlg::Spin(const char* what) const {
  return std::string(m_look.Prefix) + (std::string_view(what).starts_with("BT_") ? "_" : "_SE_") + what;
}

TRessourceList* TAddMappingDlg::GlobalList() const { return GlobalListOf(m_look.Outputs); }

// The table is only pointed to, so it must stay alive while the dialog can browse.
void TAddMappingDlg::SetUp(int32_t localID, int32_t globalID, const CQX_MappedIDs* table) {
  Form().Get<TSpinEditState>(Spin("LocalID")).SetValue(localID);
  Form().Get<TSpinEditState>(Spin("GlobalID")).SetValue(globalID);
  m_table = table;
}

void TAddMappingDlg::FormActivate() {
  // The count starts again at 1 on each showing, while the ids keep what SetUp gave them.
  Form().Get<TSpinEditState>(Spin("Count")).SetValue(1);
  Form().ActiveControl = Spin("LocalID");
  ShowName();
}

void TAddMappingDlg::ShowName() {
  const auto& spin = Form().Get<TSpinEditState>(Spin("GlobalID"));
  std::string name;
  int32_t id = 0;
  const char* end = spin.Text.data() + spin.Text.size();
  // Takes the typed text, not the spin's value, and all of it must be a number: "12" is looked up,
  // while "12a", an empty text or a number too large for 32 bits leaves the name blank.
  auto [ptr, ec] = std::from_chars(spin.Text.data(), end, id);
  TRessourceList* list = GlobalList();
  if (ec == std::errc() && ptr == end && list) {
    if (TRessource* resource = list->FindByGlobalID(id)) name = resource->GetName();
  }
  Form().Get<TEditState>(m_look.NameEdit).Text = name;
}

void TAddMappingDlg::BrowseClick() {
  auto& spin = Form().Get<TSpinEditState>(Spin("GlobalID"));
  int32_t id = spin.Value;
  // Current id 0 lies below the spin's minimum of 1, so the filter makes no exception for the id
  // now shown: if the table holds it, the browse leaves it out.
  const bool chosen = m_look.Outputs ? BrowseMappableVideoOutput(this, id, 0, m_table)
                                     : BrowseMappableVideoInput(this, id, 0, m_table);
  if (chosen) {
    spin.SetValue(id);
    ShowName();
  }
  Focus(spin.Name);
}

int32_t TAddMappingDlg::LocalID() const { return SpinValueOf(Form(), Spin("LocalID").c_str()); }
int32_t TAddMappingDlg::GlobalID() const { return SpinValueOf(Form(), Spin("GlobalID").c_str()); }
int32_t TAddMappingDlg::Count() const { return SpinValueOf(Form(), Spin("Count").c_str()); }

TAddVILDlg::TAddVILDlg()
    : TAddMappingDlg({"TAddVILDlg", "New video input mappings", "", "NI", "Button_VI", "Videoinput", "E_NameVI",
                      false}) {}

TAddVOLDlg::TAddVOLDlg()
    : TAddMappingDlg({"TAddVOLDlg", "New video output mappings", "New video output links", "NO", "Button_VO",
                      "Videooutput", "E_NameVO", true}) {}

namespace {
bool ShowAddMapping(TAddMappingDlg& dialog, int32_t localID, int32_t globalID, const CQX_MappedIDs* table,
                    int32_t& firstLocal, int32_t& firstGlobal, int32_t& count) {
  dialog.SetUp(localID, globalID, table);
  // The three results are written on OK only; after any other answer the caller's variables are
  // untouched.
  if (DialogServices().ShowModal(dialog) != ModalResult::Ok) return false;
  firstLocal = dialog.LocalID();
  firstGlobal = dialog.GlobalID();
  count = dialog.Count();
  return true;
}
}  // namespace

bool ShowAddVILDlg(TAddVILDlg& dialog, int32_t localID, int32_t globalID, const CQX_MappedIDs* table,
                   int32_t& firstLocal, int32_t& firstGlobal, int32_t& count) {
  return ShowAddMapping(dialog, localID, globalID, table, firstLocal, firstGlobal, count);
}

bool ShowAddVOLDlg(TAddVOLDlg& dialog, int32_t localID, int32_t globalID, const CQX_MappedIDs* table,
                   int32_t& firstLocal, int32_t& firstGlobal, int32_t& count) {
  return ShowAddMapping(dialog, localID, globalID, table, firstLocal, firstGlobal, count);
}
