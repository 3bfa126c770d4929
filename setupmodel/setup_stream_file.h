// Reading a setup tree from an open .set stream file.
#pragma once

class TQsmRegistry;

// The tree of the .set stream in the file (read from its start), or null when
// the stream is refused (reported). The file is left open.
TQsmRegistry* ReadSetupTreeFromFile(int fd);
