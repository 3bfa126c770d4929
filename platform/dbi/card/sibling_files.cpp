#include "platform/dbi/card/sibling_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <strings.h>

namespace CorvaneCard {
namespace {

size_t NameStart(std::string_view path) {
  const size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? 0 : slash + 1;
}

}  // namespace

std::string RemoveFileExtension(std::string_view path) {
  const size_t start = NameStart(path);
  const size_t dot = path.rfind('.');
  if (dot == std::string_view::npos || dot < start) return std::string(path);
  return std::string(path.substr(0, dot));
}

std::string ExtractFileName(std::string_view path) { return std::string(path.substr(NameStart(path))); }

std::vector<std::string> FindSiblingFiles(std::string_view path) {
  const size_t start = NameStart(path);
  const std::string folder = start ? std::string(path.substr(0, start)) : std::string("./");
  const std::string base = ExtractFileName(RemoveFileExtension(path));
  std::vector<std::string> found;
  DIR* dir = ::opendir(folder.c_str());
  if (!dir) return found;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name.size() <= base.size() || name[base.size()] != '.') continue;
    if (::strncasecmp(name.data(), base.c_str(), base.size()) != 0) continue;
    std::string full = std::string(path.substr(0, start)) + std::string(name);
    struct stat info {};
    if (::stat(full.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    found.push_back(std::move(full));
  }
  ::closedir(dir);
  return found;
}

}  // namespace CorvaneCard
