// TNonVisuals: what the main window uses without showing it itself: the
// import and export dialogs, the print dialog, the list images, and the four
// edit actions (Select all, Paste, Copy, Cut, category "Edit"), which run the
// command of that name of the text page shown.
#pragma once

#include <array>

#include "dialogs/common/dialog_services.h"
#include "dialogs/common/form_types.h"

namespace tavitext {

class TMainForm;

class TNonVisuals {
 public:
  // Adds the edit actions to the main window.
  explicit TNonVisuals(TMainForm& mainForm);

  TFileDialogRequest OpenDialog = ImportDialog();
  TFileDialogRequest SaveDialog = ExportDialog();
  static TFileDialogRequest ImportDialog();
  static TFileDialogRequest ExportDialog();

  // The print dialog: true when confirmed; copies comes back chosen.
  static bool ExecutePrintDialog(int& copies);
  // The program's images, by list image index (pages, position kinds, edit actions).
  static const std::array<TStandardIcon, 8> kListImages;

  // The update steps of Select all and Cut.
  void UpdateActions();

  static constexpr const char* kCategory = "Edit";

 private:
  TMainForm& m_mainForm;
};

}  // namespace tavitext
