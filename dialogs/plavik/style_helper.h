// The style of the library's own dialogs: a Qt style sheet in the file
// "QuandrelStyle.vsf" beside the program that loaded the library. The
// program's own windows never take it.
#pragma once

#include <filesystem>
#include <string>

// The style unit's four entries are exports of the library.
#if defined(PLXACTIONSDLGS_BUILD)
#define STYLEHELPER_API __attribute__((visibility("default")))
#else
#define STYLEHELPER_API
#endif

namespace Stylehelper {

// Keeps the style file's text as the style sheet of every window the library
// shows, when the file is a readable, non-empty UTF-8 text; else nothing changes.
STYLEHELPER_API void StyleApplication();
// The entries of the style unit's start and end; they only count their calls.
STYLEHELPER_API void initialization();
STYLEHELPER_API void Finalization();

// The style file beside the program (/proc/self/exe); style_file.cpp.
std::filesystem::path StyleFilePath();
// The file's text, or "" when it is missing, unreadable, empty or not UTF-8.
std::string ReadStyleFile(const std::filesystem::path& path);
// The text, or "" when it is not UTF-8.
std::string StyleSheetOf(std::string text);

}  // namespace Stylehelper
