// TLoggingListDlg ("Logging"): the log switches of the setup's action types,
// listed by category (this system's, the recording product's and the
// platform's action classes). "Edit ..." changes those of the selected rows
// through TLoggingDlg; the rows point to the setup's entries, which every
// change goes to.
#pragma once

#include <functional>

#include "dialogs/common/form_presenter.h"

class CSetupLogInfo;
class CSetupLogInfoList;
class TFormRegistry;
class TLoggingCatalogue;
struct TListItem;
struct TListViewState;

inline constexpr char kLoggingListDialogName[] = "TLoggingListDlg";

// The log settings the dialog shows; none when there is no setup.
using TLogSettingsSource = std::function<CSetupLogInfoList*()>;

class TLoggingListDlg : public TFormPresenter {
 public:
  // forms: where TLoggingDlg is found.
  TLoggingListDlg(const TFormRegistry& forms, const TLoggingCatalogue& catalogue, TLogSettingsSource settings);

  // Refills the list for the chosen category under the list's lock; the
  // entry's row (or the first shown entry's) is selected and focused.
  void Fill(const CSetupLogInfo* preselect = nullptr);
  static CSetupLogInfo* EntryOf(const TListItem& row);

 protected:
  void FormCreate() override;
  void FormShow() override;

 private:
  TListViewState& List();
  void CategoryChanged();
  void Edit();
  // The focused row joins the selection.
  void SelectFocused();
  void UpdateEditButton();

  const TFormRegistry& m_forms;
  const TLoggingCatalogue& m_catalogue;
  TLogSettingsSource m_settings;
};
