// A check run in a child of its own that must act before the process has a
// QApplication (a library that a program loads at its start) sets this
// variable in the child's environment; the shared main then makes none, and
// the check makes the application itself.
#pragma once

inline constexpr char kNoApplicationVariable[] = "HALCYRA_QT_TEST_NO_APPLICATION";
