// What a dialog library needs of the Qt side when it runs inside a program
// that is not ours (or is, but keeps its own copy of the form foundation):
// the process's QApplication, the dialog services and regional settings of
// this copy, and the program's window that the library's dialogs belong to.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "dialogs/common/library_warning.h"

inline constexpr char kWrongThreadText[] = "dialogs must run on the GUI thread";

// Thrown by EnsureApplication on a thread that is not the application's.
class TWrongThread : public std::runtime_error {
 public:
  TWrongThread() : std::runtime_error(kWrongThreadText) {}
};

// The process's QApplication; when there is none, one is made on the calling
// thread (its argument vector: the program's path) and kept until the library
// that holds this code unloads. Installs the Qt dialog services and the system
// locale's regional settings unless some are installed already. Throws
// TWrongThread on another thread than the application's, std::runtime_error
// when the process's application cannot show widgets.
void EnsureApplication();

// The program's window that the dialogs belong to: the native window id (on
// X11 the window's XID), 0 for none. Every window the host makes without a Qt
// parent takes it as its transient parent where the platform has foreign
// windows (X11); elsewhere (offscreen, Wayland) the dialogs have none.
void SetHostWindow(uintptr_t window);

// Queues the call to the thread of the process's QApplication (from any
// thread); false when there is no application, and the call is not kept.
bool PostToApplication(std::function<void()> call);
uintptr_t HostWindow();

// The Qt style sheet of the windows that this library's copy of the host
// shows (its forms and boxes), "" for none; the program's own windows and
// other libraries' keep theirs.
void SetLibraryStyleSheet(std::string sheet);
std::string LibraryStyleSheet();

// Makes the warning box the sink of this library's warnings
// (dialogs/common/library_warning.h): a box with the warning icon, the
// warning's caption and text and OK, without owner, application modal and on
// top. It is shown at once when the process's QApplication runs on the calling
// thread, else kept and shown by the library's next EnsureApplication or form
// shown through this host; a library installs it first in its start-up.
void InstallLibraryWarningBox();
// Shows the warnings kept so far, oldest first, when the process's
// QApplication runs on the calling thread; else keeps them.
void ShowPendingLibraryWarnings();
// The warnings kept so far, oldest first.
std::vector<TLibraryWarning> PendingLibraryWarnings();
