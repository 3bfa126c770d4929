#include "setup/connections/redundancy_dialog.h"

#include <memory>

#include "dialogs/common/form_registry.h"
#include "setup/connections/dialog_frame.h"
#include "setup/connections/redundancy_lv_if.h"
#include "setup/connections/redundancy_server_dialog.h"
#include "setup/toolkit/form_building.h"
#include "setupmodel/server_setup.h"

TTaviRedundancyDlg::TTaviRedundancyDlg(const TFormRegistry& forms, TConnectionSetupSource setup)
    : TFormPresenter(kRedundancyDialogName), m_forms(forms), m_setup(std::move(setup)) {
  TFormState& f = Form();
  SetUpConnectionDialog(f, "Halcyra redundancy settings", 420, 330, "BtnOk", "BtnCancel");
  AddCaptioned<TCheckBoxState>(f, "CbEnableRedundancy", "", "Activate Halcyra redundancy handling");
  AddCaptioned<TGroupBoxState>(f, "GroupBox1", "", "Halcyra servers");
  m_frame.emplace(*this, "EffectActionsLV", "GroupBox1");
  f.Add<TPanelState>("PnlButtons").Layout = TLayout::Columns;
  AddOkCancelButtons(f, "PnlButtons", "BtnOk", "&Ok", "BtnCancel", "&Cancel");
  On("CbEnableRedundancy", TEventKind::Click, [this](TFormEvent&) { EnableRule(); });
  On("BtnOk", TEventKind::Click, [this](TFormEvent&) { OkClick(); });
}

TTaviRedundancyDlg::~TTaviRedundancyDlg() = default;

void TTaviRedundancyDlg::EnableRule() {
  m_frame->Controls().Frame->Visible = Form().Get<TCheckBoxState>("CbEnableRedundancy").Checked();
}

void TTaviRedundancyDlg::FormActivate() {
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (setup == nullptr) {
    m_frame->AttachInterface(nullptr);
    return;
  }
  Form().Get<TCheckBoxState>("CbEnableRedundancy").SetChecked(setup->Redundancy.Active);
  EnableRule();
  m_frame->AttachInterface(std::make_unique<TRedundancy_LvIf>(
      setup->Redundancy.Hosts, m_forms.FindAs<TTaviRedundancyServerDlg>(kRedundancyServerDialogName)));
}

void TTaviRedundancyDlg::OkClick() {
  CServerSetupObject* setup = m_setup ? m_setup() : nullptr;
  if (setup == nullptr) return;
  setup->Redundancy.Active = Form().Get<TCheckBoxState>("CbEnableRedundancy").Checked();
  m_frame->StoreItems(std::make_unique<TRedundancy_LvIf>(
      setup->Redundancy.Hosts, m_forms.FindAs<TTaviRedundancyServerDlg>(kRedundancyServerDialogName)));
}
