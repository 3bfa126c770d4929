#pragma once

#include <string>
#include <string_view>
#include <vector>

// The files that belong to one recorder card file: the other files of its
// folder with the same name and another extension.

namespace CorvaneCard {

// The path without the extension of its last component ("a/b.c" -> "a/b").
std::string RemoveFileExtension(std::string_view path);
// The last component of the path ("a/b.c" -> "b.c").
std::string ExtractFileName(std::string_view path);

// The full paths of the regular files of the path's folder named like the
// path's file without its extension (ASCII case ignored), followed by "." and
// any extension, in the folder's listing order. The path's own file is listed
// too when it matches; a folder that cannot be read lists nothing.
std::vector<std::string> FindSiblingFiles(std::string_view path);

}  // namespace CorvaneCard
