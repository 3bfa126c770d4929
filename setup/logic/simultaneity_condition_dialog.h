// TSimultaneityConditionDlg ("Simultaneity condition settings"): one event
// relation of the setup, a new one, or the active state and description of
// several. The relation's condition is edited as a flat list in postfix
// order (operands before their operator), one entry per row, each through
// TConditionEditingDlg; OK rebuilds the tree and refuses a list that does not
// make exactly one.
#pragma once

#include <cstdint>

#include "dialogs/common/form_presenter.h"
#include "setup/logic/confirmed_remove.h"
#include "setup/logic/right_profile_dialog.h"
#include "setupmodel/edit/condition_list.h"

class CSimultaneityRelation;
class TConditionEditingDlg;
class TFormRegistry;

inline constexpr char kSimultaneityConditionDialogName[] = "TSimultaneityConditionDlg";

class TSimultaneityConditionDlg : public TFormPresenter, public TEditDialogState<CSimultaneityRelation> {
 public:
  static constexpr uint64_t kMaxRelationID = 100000000;
  static constexpr int kMaxHorizon = 100000000;

  // forms: where TConditionEditingDlg is found.
  TSimultaneityConditionDlg(const TFormRegistry& forms, TSetupSource setup);
  ~TSimultaneityConditionDlg() override;

  // The entries while the dialog is shown.
  const CSimultaneityConditionList& Entries() const { return m_entries; }

 protected:
  void FormActivate() override;
  void FormClose() override;

 private:
  void FillRows(const CSimultaneityCondition* select);
  void UpdateButtons();
  void AddEntry();
  void EditEntry();
  void RemoveEntries();
  void MoveEntry(bool up);
  bool RunEditing(bool addMode, CSimultaneityCondition* entry);
  void OkClick();
  bool Refuse(uint32_t textId, const char* field);

  const TFormRegistry& m_forms;
  TSetupSource m_setup;
  CSimultaneityConditionList m_entries;
};
