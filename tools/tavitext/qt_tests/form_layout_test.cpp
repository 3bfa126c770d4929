// Every form of TaviText drawn whole: the layout check over the program's forms.
#include <gtest/gtest.h>

#include "dialogs/common/qt_test_main/form_layout_check.h"
#include "tools/tavitext/tavitext_forms.h"

TEST(TaviTextFormLayout, EveryFormIsDrawnWhole) {
  tavitext::TTaviTextProgram program;
  EXPECT_EQ(FormLayoutVerdict("TaviText", program.Forms), "");
}
