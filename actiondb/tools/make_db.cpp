// Creates an action database file, optionally stores setups in it.
// Usage: actiondb_make_db <path> <page-area bytes> <ring 0|1> [setup-file ...]
// Each setup file is written as one setup, in the order given.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "actiondb/db_exception.h"
#include "actiondb/tab_file.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s <path> <page-area bytes> <ring 0|1> [setup-file ...]\n", argv[0]);
    return 2;
  }
  try {
    CDB_TabFile file;
    file.Create(argv[1], std::strtoll(argv[2], nullptr, 10), std::atoi(argv[3]) != 0);
    if (argc > 4) {
      file.Open(argv[1]);
      for (int i = 4; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        if (!in) {
          std::fprintf(stderr, "cannot read %s\n", argv[i]);
          return 1;
        }
        std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        auto stream = file.OpenSetupForWrite();
        stream->Write(bytes.data(), bytes.size());
        stream->Close();
      }
      file.Close();
    }
  } catch (const EException& e) {
    std::fprintf(stderr, "error %d (%s): %s\n", e.Code(), DB_ErrorText(e.Code()), e.Message());
    return 1;
  }
  return 0;
}
