// What the right and state profile list dialogs share: the profiles in
// ascending id with their entry counts, Add, Edit (one or several rows),
// confirmed Remove, and Activate and Deactivate, which change the profiles at
// once. The controls are named with the dialog's prefix ("RP", "SP").
#pragma once

#include <string>
#include <vector>

#include "dialogs/common/form_presenter.h"
#include "setup/logic/right_profile_dialog.h"

class CServerSetupObject;
class TRessource;
class TRessourceList;

class TProfileListDlg : public TFormPresenter {
 public:
  struct TLook {
    const char* FormName;
    const char* Prefix;
    const char* Caption;
    int ClientWidth;
    std::vector<TListColumn> Columns;
    uint32_t RemoveQuestion;  // "... %s(%d)?" with name and id
    bool EditNeedsFocus;      // Edit and Remove are enabled only while the list has the focus
  };
  TProfileListDlg(TLook look, TSetupSource setup);

  // Refills the rows; the row of select (none: the first) is selected and focused.
  void FillList(const TRessource* select = nullptr);

 protected:
  void FormActivate() override;

  // The setup's profiles of the dialog's kind.
  virtual TRessourceList& Profiles(CServerSetupObject& setup) = 0;
  // The entry counts of a profile's lists in the columns' order.
  virtual std::vector<int32_t> Counts(TRessource& profile) = 0;
  virtual void Add() = 0;
  virtual void Edit() = 0;
  // After a Yes to removing a profile: the answer that takes its place.
  virtual int CheckAfterYes(CServerSetupObject&, TRessource*) { return ModalResult::Yes; }

  std::string Name(const char* suffix) const { return m_look.Prefix + std::string(suffix); }
  const std::string& ListName() const { return m_list; }
  void ShowRow(TListItem& row);

 private:
  TListViewState& List();
  void UpdateButtons();
  void Remove();
  void SetActive(bool active);

  TLook m_look;
  TSetupSource m_setup;
  std::string m_list;
};

// Add and Edit of a list dialog over its settings dialog.
template <class Dialog>
class TProfileListDlgOf : public TProfileListDlg {
 public:
  TProfileListDlgOf(TLook look, TSetupSource setup, std::function<Dialog*()> dialog)
      : TProfileListDlg(std::move(look), std::move(setup)), m_dialog(std::move(dialog)) {}

 protected:
  void Add() override {
    RunAddDialog(*this, ListName(), m_dialog(), [this](const TRessource* made) { FillList(made); });
  }
  void Edit() override {
    RunEditDialog(*this, ListName(), m_dialog(), [this](TListItem& row) { ShowRow(row); });
  }

 private:
  std::function<Dialog*()> m_dialog;
};
