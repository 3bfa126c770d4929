// What the checks' main needs of the checks of libPlxActionsDlgs.so.
#pragma once

// Set in a child whose library is opened before the QApplication is made.
inline constexpr char kLoadBeforeApplication[] = "PLXACTIONSDLGS_TEST_LOAD_FIRST";

// Opens the library and binds its calls (once).
void OpenPlxDialogsLibrary();
