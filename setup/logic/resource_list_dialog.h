// TResourceListDlg: a list dialog over one resource list of the setup (the
// alarms, monitor groups, ...): rows in ascending global id, checked with the
// state picture while the object is active, Add, Edit (one or several rows)
// and confirmed Remove through the member's settings dialog, and Activate and
// Deactivate in the popup, which change the objects at once.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "dialogs/common/form_presenter.h"
#include "setup/logic/confirmed_remove.h"
#include "setup/logic/right_profile_dialog.h"

class TRessource;
class TRessourceList;
class TFormRegistry;

class TResourceListDlg : public TFormPresenter {
 public:
  // The controls and texts of one member.
  struct TListForm {
    const char* FormName;
    const char* Caption;
    const char* Prefix;  // of the buttons and popup items: "<Prefix>_BT_Add", "<Prefix>_PU_Edit", ...
    const char* List;
    const char* Popup;
    std::vector<TListColumn> Columns;
    int Width;
    // Edit and Remove also need the list to have the focus.
    bool ButtonsNeedFocus;
    uint32_t RemoveQuestion;  // "%s" the name, "%d" the global id
    TRemoveCheck CheckRuns = TRemoveCheck::AfterYes;  // when CheckAfterYes runs
    uint32_t KeptUnderYesToAll = 0;  // the box after a removal whose check kept rows under Yes to all
    // Controls named otherwise than "<Prefix><control>": control ("_BT_Add") to name.
    std::map<std::string, std::string> Renamed = {};
  };

  TResourceListDlg(TListForm shape, TSetupSource setup);

  // Refills the rows; the row of select (none: the first) is selected and focused.
  void FillList(const TRessource* select = nullptr);

 protected:
  void FormActivate() override;

  // The member's list of the setup. A member whose objects are kept in
  // another kind of list overrides ForEachObject and RemoveObject instead
  // (this one then throws std::logic_error).
  virtual TRessourceList& Resources(CServerSetupObject& setup);
  // Each object of the member's list in the list's order, under its lock.
  virtual void ForEachObject(CServerSetupObject& setup, const std::function<void(TRessource&)>& show);
  // The sub-items of a row after the id.
  virtual std::vector<std::string> SubItems(TRessource& object) = 0;
  // The settings dialog in add mode; answers the new object after OK, else none.
  virtual void RunAdd() = 0;
  // The settings dialog over the selected rows.
  virtual void RunEdit() = 0;
  // The reference check of a confirmed row (answer: the question's so far),
  // run as Shape().CheckRuns says: Yes when nothing is asked.
  virtual int CheckAfterYes(CServerSetupObject& setup, TRessource& object, int answer);
  // Takes the object out of the setup.
  virtual void RemoveObject(CServerSetupObject& setup, TRessource& object);

  void ShowRow(TListItem& row);
  void ShowRow(TListItem& row, TRessource& object);
  std::string Name(const char* control) const;
  TListViewState& List();
  void UpdateButtons();
  CServerSetupObject* Setup() const { return m_setup ? m_setup() : nullptr; }
  const TListForm& Shape() const { return m_shape; }

 private:
  void Remove();
  void SetActive(bool active);

  TListForm m_shape;
  TSetupSource m_setup;
};
