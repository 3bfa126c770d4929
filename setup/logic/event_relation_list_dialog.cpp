/*
 * Supplies the relation-specific parts of a general resource list dialog: how relations are
 * walked, removed and turned into row texts, and how the add and edit buttons work. The base class
 * receives the captions, columns and control names through its constructor. Adding and editing
 * hand over to a second dialog found in the form registry. A newly made relation goes into the
 * setup's list before the rows are filled again.
 */
#include "setup/logic/event_relation_list_dialog.h"

#include <mutex>

#include "dialogs/common/form_registry.h"
#include "setup/logic/simultaneity_condition_dialog.h"
#include "setup/toolkit/message_dialogs.h"
#include "setup/toolkit/taviset_string.h"
#include "setupmodel/relations.h"
#include "setupmodel/server_setup.h"

namespace {

constexpr char kList[] = "ListView";
constexpr uint32_t kRemoveRelation = 10416;

namespace Text {
constexpr uint32_t ChooseEntry = 10254;
constexpr uint32_t Cross = 10268;
constexpr uint32_t Blank = 10270;
}  // namespace Text

std::string Flag(bool on) { return TaviSetString(on ? Text::Cross : Text::Blank); }

}  // namespace

TEventRelationDlg::TEventRelationDlg(const TFormRegistry& forms, TSetupSource setup)
    : TResourceListDlg({kEventRelationListDialogName,
                        "Event relations",
                        "",
                        kList,
                        "ER_PU_RelationList",
                        {{"ID", 60}, {"Name", 140}, {"Description", 200}, {"Horizon", 80}, {"Infinite", 60},
                         {"Global", 60}},
                        620,
                        true,
                        kRemoveRelation,
                        TRemoveCheck::AfterYes,
                        0,
                        {{"_BT_Add", "ButtonAdd"},
                         {"_BT_Edit", "ButtonEdit"},
                         {"_BT_Remove", "ButtonRemove"},
                         {"_BT_Ok", "ButtonOK"},
                         {"_BT_Cancel", "ButtonCancel"},
                         {"_P_Buttons", "PanelButtons"},
                         {"_PU_Edit", "ER_PU_Edit"},
                         {"_PU_Remove", "ER_PU_Remove"},
                         {"_PU_N1", "ER_PU_N1"},
                         {"_PU_Activate", "ER_PU_Activate"},
                         {"_PU_Deactivate", "ER_PU_Deactivate"}}},
                       std::move(setup)),
      m_forms(forms) {
  Form().MinClientWidth = 600;
  Form().MinClientHeight = 300;
  Form().Border = TBorderStyle::Sizeable;
}

TSimultaneityConditionDlg* TEventRelationDlg::Dialog() const {
  // The dialog is looked up at each use and no pointer to it is kept. The registry is held by
  // reference and must outlive this object.
  return m_forms.FindAs<TSimultaneityConditionDlg>(kSimultaneityConditionDialogName);
}

void TEventRelationDlg::ForEachObject(CServerSetupObject& setup, const std::function<void(TRessource&)>& show) {
  // The lock is held while show runs for each relation. As std::mutex is not recursive, show must
  // not take this lock again.
  std::lock_guard<std::mutex> lock(setup.EventRelations.Lock());
  for (CSimultaneityRelation* relation : setup.EventRelations.Items()) show(*relation);
}

void TEventRelationDlg::RemoveObject(CServerSetupObject& setup, TRessource& object) {
  // The cast is unchecked: object must be a relation, as are those ForEachObject hands out.
  setup.EventRelations.Remove(static_cast<CSimultaneityRelation*>(&object));
}

std::vector<std::string> TEventRelationDlg::SubItems(TRessource& object) {
  auto& relation = static_cast<CSimultaneityRelation&>(object);
  return {relation.GetName(), relation.GetDescription(), std::to_string(relation.Horizon), Flag(relation.Infinite),
          Flag(relation.GlobalTiming)};
}

// The setup is fetched before the dialog runs, and the callback uses that same one for the result.
void TEventRelationDlg::RunAdd() {
  CServerSetupObject* setup = Setup();
  RunAddDialog(*this, Shape().List, Dialog(), [this, setup](CSimultaneityRelation* made) {
    if (made == nullptr) return;
    // Without a setup no list can take the new relation, so its reference is released here.
    if (setup == nullptr) return void(made->Release());
    setup->EventRelations.Append(made);
    FillList(made);
  });
  // The last row, whether or not a relation was added.
  TListViewState& list = List();
  // An empty list gets a null pointer, as there is no last row to select.
  list.SelectOnly(list.Count() > 0 ? &list.Item(list.Count() - 1) : nullptr);
  UpdateButtons();
}

void TEventRelationDlg::RunEdit() {
  if (List().Selected() == nullptr) {
    InfoDialogById(0, Text::ChooseEntry, 0, ButtonsOK, 0);
    return;
  }
  // Only the edited row is drawn again; the list is not refilled, so the order and the other rows
  // stay.
  RunEditDialog(*this, Shape().List, Dialog(), [this](TListItem& row) { ShowRow(row); });
  UpdateButtons();
}
