// Access to the reference streams that tests/fixtures/gen_fixtures.py writes.
#pragma once

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "setupmodel/registry.h"

// Built in a named string: gcc 12 warns (-Warray-bounds) about the moved
// temporary of `std::string(...) + "/"`.
inline std::string FixturePath(const std::string& name) {
  std::string path(SETFILE_FIXTURE_DIR);
  path += '/';
  path += name;
  return path;
}

inline std::string ReadFixture(const std::string& name) {
  std::ifstream in(FixturePath(name), std::ios::binary);
  if (!in) throw std::runtime_error("missing fixture " + name);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline std::string StreamOf(const TQsmRegistry& tree) {
  TRegMemoryStream stream;
  tree.Write(stream);
  return stream.Written();
}

// The text of the EQsmRegistry that reading `bytes` raises, or "" when it reads.
inline std::string ReadError(const std::string& bytes, const char* root = setfile::kSetupRootName) {
  try {
    TRegMemoryStream stream(bytes);
    TQsmRegistry tree(root, stream);
    return "";
  } catch (const EQsmRegistry& e) {
    return e.Message();
  }
}
