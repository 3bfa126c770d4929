// A folder of its own for one case of the loader's tests: a copy of a probe
// library (libLangProbe.so or libLangBare.so from LANG_PROBE_DIR) and copies of
// the language modules built beside it under the names the case needs
// ({"libLangProbe.V9", "libLangProbe.DEU"}: the module of version 9.9.9.9 as
// the German one); no library for an empty name. Removed with the object.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>

class TProbeFolder {
 public:
  TProbeFolder(const std::string& library, std::initializer_list<std::pair<std::string, std::string>> modules)
      : m_library(library) {
    std::string pattern = (std::filesystem::temp_directory_path() / "lang_probe_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    m_path = pattern;
    if (!library.empty()) Copy(library, library);
    for (const auto& [built, name] : modules) Copy(built, name);
  }
  ~TProbeFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
  }
  TProbeFolder(const TProbeFolder&) = delete;
  TProbeFolder& operator=(const TProbeFolder&) = delete;

  const std::string& Path() const { return m_path; }
  std::string File(const std::string& name) const { return m_path + "/" + name; }
  std::string Library() const { return File(m_library); }

 private:
  void Copy(const std::string& built, const std::string& name) const {
    std::filesystem::copy_file(std::string(LANG_PROBE_DIR) + "/" + built, File(name));
  }

  std::string m_library;
  std::string m_path;
};
