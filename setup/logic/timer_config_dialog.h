// TTimerConfigDlg ("System timer settings"): one system timer of the setup, a
// new one, or the active state and description of several. The kind decides
// which tick times and actions apply; the dialog holds its own reference to
// each of its two actions: action 2 is always the main-tick action, action 1
// the start action of a one-shot timer or the embedded-tick action of a
// periodic one. The list dialog makes and adds a new timer after OK.
#pragma once

#include <cstdint>

#include "dialogs/common/form_presenter.h"
#include "setup/logic/right_profile_dialog.h"

class CMatchAction;
class CSystemTimer;

inline constexpr char kTimerConfigDialogName[] = "TTimerConfigDlg";

class TTimerConfigDlg : public TFormPresenter {
 public:
  static constexpr uint64_t kMaxTimerID = 2000000000;
  static constexpr int kMaxTick = 2000000000;
  // The items of the kind's radio group.
  enum TKind : int { Once = 0, Periodical = 1, PeriodicalEmbedded = 2 };
  enum class TMode { Add, EditOne, EditSeveral };

  explicit TTimerConfigDlg(TSetupSource setup);
  ~TTimerConfigDlg() override;

  void PrepareAdd();
  void PrepareEditOne(CSystemTimer& timer);
  // The selected rows of list carry the timers.
  void PrepareEditSeveral(TListViewState& list);
  // Add mode after OK: a new timer from the entered values (the caller's reference).
  CSystemTimer* MakeTimer();
  // Edit-one mode after OK: the entered values into the timer.
  void WriteTimer(CSystemTimer& timer);
  // Edit-several mode after OK: "Active" unless grey, the description unless "***".
  void WriteSeveral();

  TMode Mode() const { return m_mode; }
  CSystemTimer* Timer() const { return m_timer; }
  CMatchAction* Action1() const { return m_action1; }
  CMatchAction* Action2() const { return m_action2; }

 protected:
  void FormClose() override;

 private:
  void Reset();
  void UpdateForm();
  TKind Kind() const;
  void ActionButton(CMatchAction*& action);
  void RemoveAction(CMatchAction*& action);
  void ReleaseActions();
  void OkClick();
  // The embedded tick never exceeds the period: the one or the other gives way.
  void LowerEmbeddedToPeriod();
  void RaisePeriodToEmbedded();
  void WriteKind(CSystemTimer& timer);

  TSetupSource m_setup;
  TMode m_mode = TMode::Add;
  CSystemTimer* m_timer = nullptr;
  TListViewState* m_source = nullptr;
  CMatchAction* m_action1 = nullptr;
  CMatchAction* m_action2 = nullptr;
};
