// The Qt checks run with one QApplication on the offscreen platform (set in
// their CTest environment; a run by hand without a display picks it too). A
// check that needs a process without one runs this program again with
// HALCYRA_QT_CHILD naming what to do there.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "child_checks.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
  // Every window a check makes is refused when two of its commands share a short cut.
  setenv("HALCYRA_CHECK_SHORTCUTS", "1", 0);
  if (const char* child = std::getenv(kChildCheckVariable)) return RunChildCheck(child);
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
  QApplication application(argc, argv);
  return RUN_ALL_TESTS();
}
