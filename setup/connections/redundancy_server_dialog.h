// TTaviRedundancyServerDlg ("Halcyra server"): one redundant server's host
// name, typed or picked from the servers that answered a search of the
// local network; the first search starts by itself shortly after opening.
#pragma once

#include <string>

#include "dialogs/common/form_presenter.h"

class IServerSearch;

inline constexpr char kRedundancyServerDialogName[] = "TTaviRedundancyServerDlg";

class TTaviRedundancyServerDlg : public TFormPresenter {
 public:
  static constexpr int kSearchTimeMs = 2000;

  explicit TTaviRedundancyServerDlg(IServerSearch& search);

  // The host name field, and its text without surrounding blanks.
  void SetServerText(std::string text);
  std::string TrimmedServerText();
  // Steps 1 to 8 of a search: the list refilled from the answers.
  void Search();
  bool Busy() const { return m_busy; }

 protected:
  void FormShow() override;

 private:
  void OkClick();

  IServerSearch& m_search;
  bool m_busy = false;
};
