// The dialogs that set the states of a state profile's entries: one entry or
// the entries of the rows selected in the profile dialog's list at once.
// They change the profile dialog's working entries; only the output contact
// dialog writes into the setup itself (the contacts' blink timing).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/common/form_presenter.h"
#include "setupmodel/profile_lists.h"

class CCameraTour;
class CMonitorCycle;
class TVideoInput;

inline constexpr char kSPVideoOutputDialogName[] = "TSPVideoOutputDlg";
inline constexpr char kSPOutputContactDialogName[] = "TSPOutputContactDlg";
inline constexpr char kSPPTZDialogName[] = "TSPPTZDlg";
inline constexpr char kSPVideoSensorDialogName[] = "TSPVideoSensorDlg";

// The kinds of state an entry holds, each with its own codes and texts.
enum class TEntryStateKind { VideoOutput, VideoOutputAfterAlarm, OutputContact, PTZ, VideoSensor };
// The text of a state code; empty for a code the kind does not know.
std::string EntryStateText(TEntryStateKind kind, int32_t code);
// The combo items of a kind in order; item index = code - 1 (sensors: = code).
std::vector<std::string> EntryStateItems(TEntryStateKind kind);

template <class Entry>
class TStateEntryDlg : public TFormPresenter {
 public:
  using TFormPresenter::TFormPresenter;

  bool MultiEdit = false;
  Entry* Current = nullptr;
  TListViewState* SourceList = nullptr;

 protected:
  // The entries edited: those of the selected rows of SourceList, else Current.
  std::vector<Entry*> Entries() const {
    std::vector<Entry*> entries;
    if (SourceList != nullptr) {
      for (TListItem* row = SourceList->Selected(); row != nullptr; row = SourceList->NextSelected(row))
        if (row->Data != nullptr) entries.push_back(static_cast<Entry*>(row->Data));
    } else if (Current != nullptr) {
      entries.push_back(Current);
    }
    return entries;
  }
};

class TSPVideoOutputDlg : public TStateEntryDlg<CVideoOutputEntry> {
 public:
  TSPVideoOutputDlg();
  ~TSPVideoOutputDlg() override;

  // Picked or taken over in this showing; each holds one reference per edited entry.
  TVideoInput* StartCamera = nullptr;
  CMonitorCycle* StartCycle = nullptr;
  TVideoInput* AlarmCamera = nullptr;
  CMonitorCycle* AlarmCycle = nullptr;

 protected:
  void FormActivate() override;
  void FormClose() override;

 private:
  struct TPart;
  void ShowResources();
  void UpdateButtons();
  void UpdateOk();
  void Choose(bool startup);
  void OkClick();
  void ReleaseHeld();

  int32_t m_refCount = 1;
};

class TSPOutputContactDlg : public TStateEntryDlg<COutputContactEntry> {
 public:
  static constexpr int kMaxBlinkTime = 2000000000;
  TSPOutputContactDlg();

 protected:
  void FormActivate() override;

 private:
  void Update();
  // The other field follows the one the user moved.
  void Couple(bool periodMoved);
  void Step(const char* spin, bool up);
  void OkClick();

  int m_onTimeChosen = 0;
  int m_periodChosen = 0;
};

class TSPPTZDlg : public TStateEntryDlg<CPTZEntry> {
 public:
  TSPPTZDlg();
  ~TSPPTZDlg() override;

  CCameraTour* ChosenTour = nullptr;  // one reference per edited entry

 protected:
  void FormActivate() override;
  void FormClose() override;

 private:
  void UpdateControls();
  void OkClick();
  void ReleaseHeld();

  int32_t m_refCount = 1;
};

class TSPVideoSensorDlg : public TStateEntryDlg<CVSEntry> {
 public:
  TSPVideoSensorDlg();

 protected:
  void FormActivate() override;
};
