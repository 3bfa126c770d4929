// TFrmEditDialUp: the dial-up settings of a saved connection. The phone-book
// entries of the remote-access library in cbDialUpConnections (with Add and
// Properties, the library's own phone-book dialogs), the entry's logon data
// (written back to the phone book on OK) and the dial attempts and delay that
// the opener sets before showing the form and reads after OK.
//
// Controls (in tab order): LabelChoose, cbDialUpConnections,
// BtnAddConnection, BtnEditConnection; GroupBox1 with edUsername, edPassword
// ("*"), edDomain, edCallback and their labels; GroupBox2 with
// edDialRepeatCount and edDialDelay (0 to 999); BtnOk (default), BtnCancel.
#pragma once

#include <cstdint>
#include <string>

#include "dialogs/common/form_presenter.h"

inline constexpr int kMostDialUpSpinValue = 999;

class TFrmEditDialUp : public TFormPresenter {
 public:
  TFrmEditDialUp();

  // The text of the selected entry; empty when none is selected.
  std::string SelectedEntry() const;
  // Fills the list with the phone-book entries and selects the entry, else
  // the index selected before, else the first one.
  void FillEntries(const std::string& entry);
  // The logon data of the selected entry into the edits; logged when they
  // cannot be read.
  void GetEntryDialParams();

  int32_t Attempts = 5;
  int32_t Delay = 10;

 protected:
  void FormShow() override;
  void FormClose() override;

 private:
  bool EnumEntries();
  void AddConnection();
  void EditConnection();
};
