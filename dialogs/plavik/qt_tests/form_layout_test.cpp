// The platform action selection form drawn whole: the layout check over the
// library's one form, with the catalogue texts installed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>

#include "dialogs/common/form_registry.h"
#include "dialogs/common/qt_test_main/form_layout_check.h"
#include "dialogs/plavik/form/plx_actions_dlg.h"
#include "dialogs/plavik/model/catalogue_texts_installer.h"
#include "dialogs/plavik/model/dialog_settings.h"

TEST(PlxActionsDlgsFormLayout, TheSelectionFormIsDrawnWhole) {
  setenv("TZ", "Europe/Berlin", 1);
  tzset();
  PlxPLC::RunCatalogueTextsInstaller();
  PlxPLC::DialogSettings().Reset();
  TFormRegistry forms;
  forms.Register("TPlxActionsDlg", [] { return std::make_unique<PlxPLC::TPlxActionsDlg>(); });
  EXPECT_EQ(FormLayoutVerdict("PlxActionsDlgs", forms), "");
}
