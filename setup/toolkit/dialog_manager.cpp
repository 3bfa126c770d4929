#include "setup/toolkit/dialog_manager.h"

#include "dialogs/common/dialog_services.h"

int CQX_DialogManager::ShowModal() {
  if (!m_form) return 0;
  try {
    m_form->Create();
    return DialogServices().ShowModal(*m_form);
  } catch (...) {
    return 0;
  }
}
