// TMrvConnectionDlg ("Mirrane connection"): one connection to a server of the
// recording product, for the connection list. It fills itself from a row of
// the list (or proposes a new connection) and checks what was typed; the list
// reads the controls after OK.
#pragma once

#include <memory>
#include <set>
#include <string>

#include "dialogs/common/form_presenter.h"
#include "setupmodel/server_list_setup.h"

class THourCells;
struct TListItem;

inline constexpr char kMrvConnectionDialogName[] = "TMrvConnectionDlg";
inline constexpr char kMrvPasswordPlaceholder[] = "********";

// The values of a row of the connection list, after its caption (the alias).
enum TMrvRowValue : int {
  MrvHost,
  MrvUser,
  MrvPassword,
  MrvLiveCheck,
  MrvDialUp,
  MrvBroadcast,
  MrvKeepAlive,
  MrvKeepAliveIndex,
  MrvRetrigger,
  MrvCpa,
  MrvCpaIndex,
  MrvHourMask,
  MrvEcho,
  MrvRowValues
};

// An alias as the uniqueness check compares it (ASCII letters lowered).
std::string MrvLowerAlias(std::string alias);
// A row value as a number; 0 when it is missing or no number.
int64_t MrvRowNumber(const TListItem& row, int value);

// Positions in the keep-alive and CPA interval lists and back.
int KeepAliveIndex(int32_t seconds);
int32_t KeepAliveSeconds(int index);
int CpaIntervalIndex(int32_t seconds);
int32_t CpaIntervalSeconds(int index);

class TMrvConnectionDlg : public TFormPresenter {
 public:
  TMrvConnectionDlg();
  ~TMrvConnectionDlg() override;

  // row: the connection to edit, none for a new one; otherAliases in lower case.
  int Execute(const TListItem* row, std::set<std::string> otherAliases);
  // Fills the dialog as Execute does, without showing it.
  void Fill(const TListItem* row, std::set<std::string> otherAliases);
  THourFlags ReadHourCells() const;
  void PaintHourCells(const THourFlags& flags);
  // The row's caption and values from the controls; the password value stays
  // as it is (the caller encodes it).
  void StoreInto(TListItem& row) const;

 private:
  void UpdateEnabledStates();
  void Validate();
  bool Checked(const char* box) const;

  std::set<std::string> m_otherAliases;
  std::unique_ptr<THourCells> m_hours;
};
