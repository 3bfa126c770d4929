// CDebugOutBatch: while one lives on a thread, the console lines that thread
// writes go out together: standard output is flushed once when the outermost
// one ends instead of after every line, and whether it is a terminal is asked
// once. For a thread that writes a run of lines at once; the lines and their
// order are the same as without it.
#pragma once

class CDebugOutBatch {
 public:
  CDebugOutBatch();
  ~CDebugOutBatch();
  CDebugOutBatch(const CDebugOutBatch&) = delete;
  CDebugOutBatch& operator=(const CDebugOutBatch&) = delete;
};
