// TaviText's program: the application titled "TaviText", its forms in the
// start order, then the message loop until the main window closes. An error
// that escapes a command shows in the standard error box and the program goes on.
#pragma once

int RunTaviText(int argc, char** argv);
