// The checks of libPlxActionsDlgs.so run with one QApplication on the
// offscreen platform (set in their CTest environment). A child that checks a
// load without an application opens the library before it makes one.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

#include "dialogs/plavik/library_tests/library_checks.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  if (std::getenv(kLoadBeforeApplication) != nullptr) OpenPlxDialogsLibrary();
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
