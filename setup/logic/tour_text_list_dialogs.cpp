#include "setup/logic/tour_text_list_dialogs.h"

#include "dialogs/common/form_registry.h"
#include "setup/logic/report_text_dialog.h"
#include "setup/logic/tour_config_dialog.h"
#include "setup/toolkit/reference_checks.h"
#include "setup/toolkit/reference_removals.h"
#include "setupmodel/report_texts.h"
#include "setupmodel/server_setup.h"
#include "setupmodel/tours_cycles.h"

namespace {
constexpr uint32_t kRemoveTour = 10454;
constexpr uint32_t kRemoveReportText = 10412;
}  // namespace

TTourListDlg::TTourListDlg(const TFormRegistry& forms, TSetupSource setup)
    : TResourceListDlg({kTourListDialogName,
                        "Camera tours",
                        "CT",
                        "CT_LV_TourList",
                        "CT_PU_Tour",
                        {{"ID", 60}, {"Name", 120}, {"Description", 200}, {"Dwell time [s]", 90}, {"Positions", 80}},
                        590,
                        true,
                        kRemoveTour},
                       std::move(setup)),
      m_forms(forms) {}

TTourConfigDlg* TTourListDlg::Dialog() const { return m_forms.FindAs<TTourConfigDlg>(kTourConfigDialogName); }

TRessourceList& TTourListDlg::Resources(CServerSetupObject& setup) { return setup.CameraTours(); }

std::vector<std::string> TTourListDlg::SubItems(TRessource& object) {
  auto& tour = static_cast<CCameraTour&>(object);
  const int count = tour.Positions().Count();
  return {tour.GetName(), tour.GetDescription(), std::to_string(tour.GetWaitingTime() / 1000),
          count > 0 ? std::to_string(count) : std::string()};
}

void TTourListDlg::RunAdd() {
  RunAddDialog(*this, Shape().List, Dialog(), [this](const CCameraTour* made) { FillList(made); });
  UpdateButtons();
}

void TTourListDlg::RunEdit() {
  RunEditDialog(*this, Shape().List, Dialog(), [this](TListItem& row) { ShowRow(row); });
  UpdateButtons();
}

int TTourListDlg::CheckAfterYes(CServerSetupObject& setup, TRessource& object, int) {
  return CheckCameraTourInStateProfiles(setup, dynamic_cast<CCameraTour*>(&object));
}

void TTourListDlg::RemoveObject(CServerSetupObject& setup, TRessource& object) {
  RemoveCameraTourReferences(setup, dynamic_cast<CCameraTour*>(&object));
}

TReportTextListDlg::TReportTextListDlg(const TFormRegistry& forms, TSetupSource setup)
    : TResourceListDlg({kReportTextListDialogName,
                        "Report texts",
                        "RT",
                        "RT_LV_ReportText",
                        "RT_PU_Texts",
                        {{"ID", 60}, {"Name", 140}, {"Report text", 380}},
                        600,
                        true,
                        kRemoveReportText},
                       std::move(setup)),
      m_forms(forms) {}

TReportTextDlg* TReportTextListDlg::Dialog() const { return m_forms.FindAs<TReportTextDlg>(kReportTextDialogName); }

TRessourceList& TReportTextListDlg::Resources(CServerSetupObject& setup) { return setup.ReportTexts(); }

std::vector<std::string> TReportTextListDlg::SubItems(TRessource& object) {
  return {object.GetName(), object.GetDescription()};
}

void TReportTextListDlg::RunAdd() {
  RunAddDialog(*this, Shape().List, Dialog(), [this](const CReportText* made) { FillList(made); });
  UpdateButtons();
}

void TReportTextListDlg::RunEdit() {
  RunEditDialog(*this, Shape().List, Dialog(), [this](TListItem& row) { ShowRow(row); });
  UpdateButtons();
}
