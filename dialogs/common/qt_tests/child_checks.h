// Checks that run in a child process of the Qt test program, one without a
// QApplication: the child's exit code is 0 when the check held, else the
// number of the step that failed; what it prints goes to the parent's output.
#pragma once

#include <string>

inline constexpr char kChildCheckVariable[] = "HALCYRA_QT_CHILD";

int RunChildCheck(const std::string& name);
// The checks of the library warning box; -1 for a name that is none of them.
int RunResourceWarningCheck(const std::string& name);

// Runs this program as a child with the check's name; its exit code, and
// its output in *output.
int RunChild(const std::string& name, std::string* output);
