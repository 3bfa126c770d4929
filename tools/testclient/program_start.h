// The test client's program: the application object, the forms (the main
// window first), then the message loop until the main window closes. An
// exception while the forms are made, or one that leaves the loop, is shown in
// the standard error box. The answer, the program's exit code, is always 0.
#pragma once

int RunTestClient(int argc, char** argv);
