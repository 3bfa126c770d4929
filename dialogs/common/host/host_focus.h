// The keyboard focus when a window of the program goes: when the active
// window (a dialog, a message box, a form shown without waiting, a main
// window) hides or closes, modal or not, the window below it becomes active
// with its last focused control: the modal window beneath, else the one that
// opened it, else the one that was active before, else another shown window.
// So the keys keep reaching the program where no window manager hands the
// focus on (an X server alone, or a simple manager that leaves it to the
// window under the pointer). For a second after, until the user presses a
// key or a button, a window manager that holds the keyboard on the frame it
// takes down or sends it to the root window (twm, as it sees the window go)
// is overruled; a window that goes without the keyboard (another program's
// window or another window of this one has it) leaves it where it is.
#pragma once

// Installs the hand-over on the application, once per application.
void KeepFocusInTheProgram();
