// A .set stream (setup download, setup file): read into the setup tree, the
// tree into a whole server setup object, which is written out again.
#include <cstddef>
#include <cstdint>
#include <string>

#include "setupmodel/reg_stream.h"
#include "setupmodel/registry.h"
#include "setupmodel/server_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  try {
    TRegMemoryStream input(bytes);
    TQsmRegistry tree(CServerSetupObject::kRootName, input);
    CServerServerSetup setup;
    setup.LoadFromTree(tree);
    TRegMemoryStream out;
    setup.SaveToStream(out);
  } catch (const EQsmRegistry&) {
    // A stream the reader refuses.
  }
  return 0;
}
