#pragma once

#include <string>

// The stand-in's test hooks: a file named by HALCYRA_PLXMEDIA_CONTROL
// receives lines the library appends ("fdct_mm32 <calls>" at unload,
// "settings <hex>" for every encoder created, "checker <user value>" for
// every checker created) and holds requests a test
// appends, each a line of its own:
//   fail-write   the next write callback of an encoder fails: its buffer is
//                memory the system cannot read, so the export file's write
//                transfers zero bytes.
// Nothing happens while the variable is unset.
namespace plxmedia {

void AppendControlLine(const std::string& line);
// True once for each "fail-write" line (counted since the library was loaded).
bool TakeWriteFailureRequest();

}  // namespace plxmedia
