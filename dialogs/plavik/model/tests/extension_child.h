// Test helper: one test of this program run again in a child process whose
// action library also loads an extension file, since the library reads its
// extensions once, when it loads.
#pragma once

#include <string>

namespace PlxPLC::testing {

// Writes the file into a new folder, runs the test `child_test` (its full
// name) with HALCYRA_DATA_DIR naming that folder, and expects it to pass to
// its end.
void RunWithExtension(const std::string& file_name, const std::string& xml, const std::string& child_test);

// The child test: skip unless InExtensionChild(); end with ChildPassed() when
// nothing failed.
bool InExtensionChild();
void ChildPassed();

}  // namespace PlxPLC::testing
