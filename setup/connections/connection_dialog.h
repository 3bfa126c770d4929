// TConnectionDlg: what the dialogs of one connection to another product's
// server share: alias, host, user, password with its verification and the
// three flags, the proposal of a free alias for a new connection and the
// checks of OK in their order. The connection list reads the controls after
// OK; the dialog writes nothing into the setup.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "dialogs/common/form_presenter.h"

struct TListItem;

inline constexpr char kConnectionPasswordPlaceholder[] = "********";

// The values every row of a connection list has after its caption (the alias).
enum TConnectionRowValue : int { ConnectionHost, ConnectionUser, ConnectionPassword, ConnectionLiveCheck };

// An alias as the uniqueness check compares it (ASCII letters lowered).
std::string LowerAlias(std::string alias);
// base, or base " (n)" with the smallest n from 1 whose lower-case form is not taken.
std::string ProposeAlias(const std::string& base, const std::set<std::string>& takenLowerAliases);
// A row value as a number; 0 when it is missing or no number.
int64_t RowNumber(const TListItem& row, int value);

// What differs between the products' connection dialogs.
struct TConnectionDialogKind {
  const char* Caption;
  const char* ProposedAlias;
  uint32_t FirstMessage;  // the six refusals of OK, in their order, from here
  int EchoValue;          // the row value of "Deactivate echo of sent actions"
  int RowValues;          // how many values a row has
};

class TConnectionDlg : public TFormPresenter {
 public:
  // row: the connection to edit, none for a new one; otherAliases in lower case.
  int Execute(const TListItem* row, std::set<std::string> otherAliases);
  // Fills the dialog as Execute does, without showing it.
  void Fill(const TListItem* row, std::set<std::string> otherAliases);
  // The row's caption and values from the controls and its state mark (0
  // when enabled, none when not); the password value stays as it is (the
  // caller encodes it).
  virtual void StoreInto(TListItem& row) const;
  const std::string& TypedPassword() const;

 protected:
  // Adds the frame and the common fields; the product's own controls follow,
  // then AddButtons.
  TConnectionDlg(const char* formName, const TConnectionDialogKind& kind, int clientWidth, int clientHeight);
  void AddButtons();
  bool Checked(const char* box) const;
  // The product's own controls from the row, or their values for a new connection.
  virtual void FillOwn(const TListItem* row) { (void)row; }

 private:
  void Validate();

  TConnectionDialogKind m_kind;
  std::set<std::string> m_otherAliases;
};
