// Debug output of a test, captured: every level but 0x01 goes to standard
// output, which is redirected into a file while the capture lives.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "base/debug_out.h"

namespace server_test {

class ConsoleCapture {
 public:
  ConsoleCapture() {
    DebugOutLevelMask = 0xFE;
    SetDebugOutputDestination(0, DEBUGOUT_DEST_CONSOLE);
    char pattern[] = "/tmp/halcyra-server-out-XXXXXX";
    const int fd = mkstemp(pattern);
    m_file = pattern;
    fflush(stdout);
    m_saved = dup(STDOUT_FILENO);
    dup2(fd, STDOUT_FILENO);
    close(fd);
  }
  ~ConsoleCapture() {
    const std::string text = Text();
    dup2(m_saved, STDOUT_FILENO);
    close(m_saved);
    unlink(m_file.c_str());
    DebugOutLevelMask = DEBUGOUT_DEFAULT_LEVEL_MASK;
    // The test's own failure messages went into the capture as well.
    if (::testing::Test::HasFailure()) fputs(text.c_str(), stdout);
  }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  // Everything written so far.
  std::string Text() const {
    fflush(stdout);
    std::ifstream in(m_file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  std::string m_file;
  int m_saved = -1;
};

}  // namespace server_test
