// Starting a path with the desktop's default action: a program file runs, any
// other file opens with the desktop's handler for it.
#pragma once

#include <string>

// An executable regular file is started with no arguments in the caller's
// folder, through a child that ends at once, so the program is nobody's
// zombie; any other existing file goes to DialogServices().OpenDocument.
// True when the program started or the desktop took the file.
bool StartWithDefaultAction(const std::string& path);
