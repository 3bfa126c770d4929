// TStateProfileDlg ("State profile settings"): one state profile of the setup
// with its four entry lists on tab sheets, or the active state and
// description of several at once. The entries are edited as working copies
// (their states through the entry dialogs) that OK stores.
#pragma once

#include <array>
#include <functional>

#include "dialogs/common/form_presenter.h"
#include "setup/logic/confirmed_remove.h"
#include "setup/logic/right_profile_dialog.h"
#include "setupmodel/profile_lists.h"

class CStateProfile;
class TFormRegistry;

inline constexpr char kStateProfileDialogName[] = "TStateProfileDlg";

class TStateProfileDlg : public TFormPresenter, public TEditDialogState<CStateProfile> {
 public:
  // forms: where the entry dialogs are found.
  TStateProfileDlg(const TFormRegistry& forms, TSetupSource setup);
  ~TStateProfileDlg() override;

  CProfileVideoOutputList WorkVideoOutputs{false};
  CProfileOutputContactList WorkOutputContacts{false};
  CProfilePTZList WorkPTZHeads{false};
  CProfileVSList WorkVideoSensors{false};

  // The four tab sheets in the order of the profile's lists.
  struct TTab {
    const char* Sheet = nullptr;
    const char* List = nullptr;
    const char* Add = nullptr;
    const char* Edit = nullptr;
    const char* Remove = nullptr;
    const char* RemoveAll = nullptr;
    const char* Popup = nullptr;
    const char* PopupEdit = nullptr;
    const char* PopupRemove = nullptr;
    uint32_t RemoveQuestion = 0;
    uint32_t RemoveAllQuestion = 0;
    std::function<void(TListViewState&)> Fill;        // rows of the working list, the first selected
    std::function<void(TListItem&)> ShowRow;          // one row again after its entry changed
    std::function<bool(TListViewState&)> AddEntries;  // the adder; true after OK
    std::function<bool(TListViewState&)> EditEntries;  // the entry dialog over the selected rows; true after OK
    std::function<void(void* entry)> RemoveEntry;
    std::function<void()> Clear;
    std::function<int()> Count;
  };
  const std::array<TTab, 4>& Tabs() const { return m_tabs; }
  void UpdateButtons();

 protected:
  void FormCreate() override;
  void FormActivate() override;
  void FormClose() override;

 private:
  void BuildTab(TTab& tab, const char* caption);
  void AddToTab(const TTab& tab);
  void EditInTab(const TTab& tab);
  void RemoveFromTab(const TTab& tab);
  void RemoveAllFromTab(const TTab& tab);
  void EnterTab(const TTab& tab);
  void OkClick();
  void ClearWorkingLists();

  const TFormRegistry& m_forms;
  TSetupSource m_setup;
  std::array<TTab, 4> m_tabs;
};
