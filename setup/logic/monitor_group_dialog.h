// TMonitorGroupDlg ("Monitor group settings"): one monitor group of the setup
// with its monitors, divert groups, competition rules, auto cycle, timeouts
// and nine action lists, or the active state and description of several at
// once. Monitors and divert groups are edited in working copies; removing
// either acts at once, everything else at OK.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "dialogs/common/form_presenter.h"
#include "setup/logic/confirmed_remove.h"
#include "setup/logic/right_profile_dialog.h"
#include "setup/shared/list_frame.h"
#include "setup/shared/logical_ressource_handler.h"
#include "setup/toolkit/browse/browse_filters.h"
#include "setupmodel/monitor_group.h"

class TVideoOutput;

inline constexpr char kMonitorGroupDialogName[] = "TMonitorGroupDlg";

// Video outputs of no monitor group and not in the working list.
class TResFilter_Monitors : public TResourceFilter0 {
 public:
  explicit TResFilter_Monitors(TMonitorList& work) : m_work(work) {}
  bool Accept(TRessource& resource) override;

 private:
  TMonitorList& m_work;
};

// Monitor groups other than the edited one (own id; 0 in add mode) and not in the working list.
class TResFilter_DivertMonGroups : public TResourceFilter0 {
 public:
  TResFilter_DivertMonGroups(CExchangeGroups& work, int32_t ownId) : m_work(work), m_ownId(ownId) {}
  bool Accept(TRessource& resource) override;

 private:
  CExchangeGroups& m_work;
  int32_t m_ownId;
};

// Every resource but the one with the own id.
class TResFilter_NotOneResource : public TResourceFilter0 {
 public:
  explicit TResFilter_NotOneResource(int32_t ownId) : m_ownId(ownId) {}
  bool Accept(TRessource& resource) override;

 private:
  int32_t m_ownId;
};

class TMonitorGroupDlg : public TFormPresenter, public TEditDialogState<CMonitorGroup> {
 public:
  static constexpr uint64_t kMaxGroupID = 2000000000;
  static constexpr size_t kFrames = 9;

  TMonitorGroupDlg(TSetupSource setup, bool resourcePrototype);
  ~TMonitorGroupDlg() override;

  TMonitorList WorkMonitors;
  CExchangeGroups WorkDivertGroups;
  // The timeout targets; the dialog holds one reference to each.
  CMonitorGroup* NeverTarget = nullptr;
  CMonitorGroup* NotAckTarget = nullptr;

  // The frames: NeverLV, NotAckLV, then OnNewLV, OnNoMoreLV, OnCantPresentedLV,
  // AckByLV, QuitByLV, OnEmptyQueueLV, ShowNextLV.
  TListFrameModel& Frame(size_t index) { return *m_frames[index]; }

 protected:
  void FormCreate() override;
  void FormActivate() override;
  void FormClose() override;

 private:
  // One of the two lists of page "General".
  struct TListControls {
    const char* List;
    const char* Add;
    const char* Remove;
    const char* Up;
    const char* Down;
  };
  // One of the two boxes of page "Timeout".
  struct TTimeoutControls {
    const char* Box;
    const char* Active;
    const char* Value;
    const char* Unit;
    std::array<const char*, 5> Reactions;
    const char* Target;
    const char* TargetButton;
    size_t Frame;
  };

  void BuildList(const TListControls& controls, const char* caption);
  void BuildTimeout(const TTimeoutControls& controls, const char* caption);
  void SetDefaults(bool on);
  void ShowMonitors();
  void ShowDivertGroups();
  void UpdateControls();
  void AddMonitors();
  void RemoveMonitors();
  void AddDivertGroups();
  void RemoveDivertGroups();
  void Move(const TListControls& controls, bool up);
  void ChooseTarget(const TTimeoutControls& controls, CMonitorGroup*& target);
  int Reaction(const TTimeoutControls& controls) const;
  void OkClick();
  void CancelClick();
  void Refuse(uint32_t textId, const char* focus);
  void ReleaseRows(const char* list);
  void DropTargets();
  static std::array<TMatchTemplateList*, kFrames> ListsOf(CMonitorGroup& group);

  TSetupSource m_setup;
  bool m_resourcePrototype;
  std::array<CLogicalRessourceHandler, kFrames> m_handlers;
  std::array<std::optional<TListFrameModel>, kFrames> m_frames;
  // The outputs marked in this showing.
  std::vector<TVideoOutput*> m_marked;
};
