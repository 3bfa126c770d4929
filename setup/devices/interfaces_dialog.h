// TQX_SO_DlgInterfaces: the active flag and description of the interfaces
// selected in a client's list, at once. "***" stands for descriptions and a
// grey box for active flags that stay as they are.
#pragma once

#include <string>

#include "dialogs/common/form_presenter.h"

class TQX_SO_DlgInterfaces : public TFormPresenter {
 public:
  // list: the client dialog's list, whose selected items carry the interfaces.
  TQX_SO_DlgInterfaces(TListViewState* list, const std::string& clientName);

  static constexpr const char* kUnchanged = "***";

 protected:
  void FormActivate() override;

 private:
  void Confirm();

  TListViewState* m_list;
};
