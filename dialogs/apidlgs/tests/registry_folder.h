// HALCYRA_REGISTRY in a temporary folder of its own for the lifetime of the
// object; the former value comes back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace apidlgs_test {

class TRegistryFolder {
 public:
  TRegistryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "apidlgs-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "no temporary folder";
      return;
    }
    m_folder = pattern;
    if (const char* former = std::getenv("HALCYRA_REGISTRY")) m_former = former;
    setenv("HALCYRA_REGISTRY", m_folder.c_str(), 1);
  }
  ~TRegistryFolder() {
    if (m_former.empty())
      unsetenv("HALCYRA_REGISTRY");
    else
      setenv("HALCYRA_REGISTRY", m_former.c_str(), 1);
    std::error_code ignored;
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
  }
  TRegistryFolder(const TRegistryFolder&) = delete;
  TRegistryFolder& operator=(const TRegistryFolder&) = delete;

  const std::string& Folder() const { return m_folder; }

 private:
  std::string m_folder;
  std::string m_former;
};

}  // namespace apidlgs_test
