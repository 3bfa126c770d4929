// TRightProfileDlg ("Right profile settings"): one right profile of the setup
// with its five resource lists, or the active state and description of
// several at once. The lists are edited as working copies that OK stores.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "dialogs/common/form_presenter.h"
#include "setup/logic/confirmed_remove.h"
#include "setupmodel/profile_lists.h"

class CRightProfile;
class CServerSetupObject;

inline constexpr char kRightProfileDialogName[] = "TRightProfileDlg";

// The setup the dialogs edit; none when there is none.
using TSetupSource = std::function<CServerSetupObject*()>;

class TRightProfileDlg : public TFormPresenter, public TEditDialogState<CRightProfile> {
 public:
  static constexpr uint64_t kMaxProfileID = 2000000000;

  explicit TRightProfileDlg(TSetupSource setup);
  ~TRightProfileDlg() override;

  CProfileVideoInputList WorkVideoInputs{true};
  CProfileVideoOutputList WorkVideoOutputs{true};
  CProfileOutputContactList WorkOutputContacts{true};
  CProfileVideoInputList WorkPTZHeads{true};
  CProfileVideoInputList WorkVideoSensors{true};

  // The five groups in the order of the profile's lists.
  struct TGroup {
    const char* Box = nullptr;
    const char* List = nullptr;
    const char* Add = nullptr;
    const char* Remove = nullptr;
    const char* RemoveAll = nullptr;
    const char* Disabled = nullptr;
    const char* Block = nullptr;
    const char* Allowed = nullptr;
    std::function<void(TListViewState&)> Fill;             // rows of the working list
    std::function<bool(TListViewState&)> AddEntries;       // the adder; true after OK
    std::function<void(void* entry)> RemoveEntry;          // out of the working list
    std::function<void()> Clear;                           // the working list
    std::function<int()> Count;
    uint32_t RemoveQuestion = 0;
    uint32_t RemoveAllQuestion = 0;
  };
  const std::array<TGroup, 5>& Groups() const { return m_groups; }
  void UpdateButtons(const TGroup& group);

 protected:
  void FormActivate() override;
  void FormClose() override;

 private:
  void BuildGroup(TGroup& group, const char* caption);
  void ShowRows(const TGroup& group);
  void AddToGroup(const TGroup& group);
  void RemoveFromGroup(const TGroup& group, bool all);
  void OkClick();
  void ClearWorkingLists();

  TSetupSource m_setup;
  std::array<TGroup, 5> m_groups;
};
