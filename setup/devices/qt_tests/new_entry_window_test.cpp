// The new-entry dialog drawn whole, as the client list shows it (with its type
// list) and as the user list shows it (the name only).
#include <gtest/gtest.h>

#include "dialogs/common/qt_test_main/form_layout_check.h"
#include "setup/devices/new_entry_dialog.h"
#include "window_support.h"

namespace {

TEST(NewEntryWindow, IsDrawnWholeWithAndWithoutItsTypeList) {
  device_windows::TQtServices services;
  for (bool askType : {true, false}) {
    SCOPED_TRACE(askType);
    TTQX_DlgNewUser dialog(1, askType, askType ? DeviceText::NewClient : DeviceText::NewUser, nullptr);
    if (askType) {
      AddTypeChoice(dialog, "TaviIO", 1);
      AddTypeChoice(dialog, "TaviKey", 2);
    }
    THostWindow& window = device_windows::Show(dialog);
    EXPECT_EQ(ShownFormVerdict(window), "");
    window.done(0);
  }
}

}  // namespace
