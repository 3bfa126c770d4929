// The main of every Qt check program (linked by halcyra_qt_test unless the
// program has its own): one QApplication for all its tests, on the offscreen
// platform unless a display is named (the CTest environment sets it); none
// where no_application.h's variable is set. Host windows with ambiguous short
// cuts are refused (HALCYRA_CHECK_SHORTCUTS).
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>

#include "no_application.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Every window a check makes is refused when two of its commands share a short cut.
  setenv("HALCYRA_CHECK_SHORTCUTS", "1", 0);
  if (std::getenv(kNoApplicationVariable) != nullptr) return RUN_ALL_TESTS();
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
