// The exports of libLangProbe.so (and of libLangBare.so, the same library
// without a version record): a dialog library in miniature whose start-up
// installs the warning box, registers the library in its module list and runs
// the resource-language loader with its own path. Texts are UTF-8; a returned
// text lives until the next call on the thread.
#pragma once

#include <cstdint>

extern "C" {
// The text of the id through the language module in force.
const char* LangProbe_Text(uint32_t id);
// The file name of the library's resource instance (itself or its language module).
const char* LangProbe_ResourceFile();
bool LangProbe_SetResourceLanguage(const char* language);
void LangProbe_SetResourceLanguageForAllModules(const char* language);
// The file names that the loader tried to load as language modules, in order,
// each followed by a line feed.
const char* LangProbe_LoadAttempts();
// The warnings the library keeps for its next dialog: their number, and one
// of them as "<caption>|<text>".
int LangProbe_PendingWarnings();
const char* LangProbe_PendingWarning(int index);
// Opens the library's dialog (its caption is text 1) modally: the modal result.
int LangProbe_ShowDialog();
}
