// Warnings that a library gives the user while it loads, before the program
// may have a window system: the library posts them here, and the sink that
// the dialog host installs (InstallLibraryWarningBox, host/library_application.h)
// shows them as warning boxes, at once when it can, else with the library's
// next dialog. Each library keeps its own sink in its copy of the foundation.
#pragma once

#include <string>

struct TLibraryWarning {
  std::string Caption;
  std::string Text;  // lines separated by "\n"
};

using TLibraryWarningSink = void (*)(const TLibraryWarning& warning);

// Installs the sink (null uninstalls) and answers the former one.
TLibraryWarningSink SetLibraryWarningSink(TLibraryWarningSink sink);
// Hands the warning to the sink; false when none is installed.
bool PostLibraryWarning(const TLibraryWarning& warning);
