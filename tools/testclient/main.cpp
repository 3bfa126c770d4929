// TaviAPITestClient: the test client of the client library.
#include "tools/testclient/program_start.h"

int main(int argc, char** argv) { return RunTestClient(argc, argv); }
