// CQX_DialogManager: the owner of a dialog made for one use; it frees the form
// when it goes.
#pragma once

#include <memory>

#include "dialogs/common/form_presenter.h"

class CQX_DialogManager {
 public:
  CQX_DialogManager() = default;
  explicit CQX_DialogManager(std::unique_ptr<TFormPresenter> form) : m_form(std::move(form)) {}

  void SetForm(std::unique_ptr<TFormPresenter> form) { m_form = std::move(form); }
  TFormPresenter* Form() const { return m_form.get(); }
  // Shows the form modally and answers its modal result; 0 without a form or
  // when showing it throws (the exception goes no further).
  int ShowModal();

 private:
  std::unique_ptr<TFormPresenter> m_form;
};
