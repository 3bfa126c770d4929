// A registry of the test's own: HALCYRA_REGISTRY names a fresh folder for the
// object's lifetime.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

class TTemporaryRegistry {
 public:
  TTemporaryRegistry() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dask-registry-XXXXXX").string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    m_folder = pattern;
    if (const char* former = std::getenv("HALCYRA_REGISTRY")) m_former = former;
    setenv("HALCYRA_REGISTRY", m_folder.c_str(), 1);
  }
  ~TTemporaryRegistry() {
    if (m_former)
      setenv("HALCYRA_REGISTRY", m_former->c_str(), 1);
    else
      unsetenv("HALCYRA_REGISTRY");
    std::error_code ignored;
    std::filesystem::remove_all(m_folder, ignored);
  }
  TTemporaryRegistry(const TTemporaryRegistry&) = delete;
  TTemporaryRegistry& operator=(const TTemporaryRegistry&) = delete;

 private:
  std::string m_folder;
  std::optional<std::string> m_former;
};

