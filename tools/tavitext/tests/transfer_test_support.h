// A temporary folder with a registry of its own, a document and its storage
// module, and the files of the tests.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "compat/tests/temp_dir.h"
#include "tools/tavitext/io_module.h"
#include "tools/tavitext/text_table_document.h"

namespace tavitext_test {

class TTransferTest : public ::testing::Test {
 protected:
  TTransferTest() : m_registry("HALCYRA_REGISTRY", m_dir / "registry") {}

  std::string Path(const std::string& name) const { return m_dir / name; }

  static void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  static std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Loads the file's bytes as an import does; answers the module's result.
  int Import(const std::string& bytes) {
    WriteFile(Path("import.rkt"), bytes);
    m_module.UseRegistry = false;
    m_module.FileName = Path("import.rkt");
    return m_module.Load();
  }
  int Export(const std::string& name) {
    m_module.UseRegistry = false;
    m_module.FileName = Path(name);
    return m_module.Save();
  }

  // The lines joined with CR LF, each ended by one.
  static std::string Lines(std::initializer_list<std::string> lines) {
    std::string out;
    for (const std::string& line : lines) out += line + "\r\n";
    return out;
  }

  compat::testing::TempDir m_dir;
  compat::testing::ScopedEnv m_registry;
  tavitext::TTextTableDocument m_document;
  tavitext::TIOModule m_module{m_document};
};

}  // namespace tavitext_test
