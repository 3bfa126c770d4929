// TaviText: the matrix text tables tool.
#include "tools/tavitext/program_start.h"

int main(int argc, char** argv) { return RunTaviText(argc, argv); }
