// TPrintForm ("Print"): which tables a print command prints ("Print A&ll" or
// "Print &Following:" with the seven boxes), the description printed with
// them, and the printer dialog, whose copies the program keeps for every later
// print command.
#pragma once

#include <array>

#include "dialogs/common/form_presenter.h"

namespace tavitext {

class TPrintForm : public TFormPresenter {
 public:
  // copies: the program-wide number of copies.
  explicit TPrintForm(int& copies);

  // The seven boxes, in the order of the tables and the special texts.
  static const std::array<const char*, 7> kBoxes;

 protected:
  void FormCreate() override;

 private:
  void PrintClick();
  void PrinterButtonClick();
  void OKButtonClick();

  int& m_copies;
};

}  // namespace tavitext
