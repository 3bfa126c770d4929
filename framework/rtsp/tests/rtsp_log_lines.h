#pragma once

#include <fstream>
#include <string>
#include <vector>

namespace Zantor {

// The RTSP log's lines after its three first ones, without their date texts
// and line ends.
inline std::vector<std::string> RtspLogLinesAfterHead(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream file(path, std::ios::binary);
  std::string line;
  while (std::getline(file, line)) {
    const size_t text = line.find(' ', line.find("GMT"));
    lines.push_back(line.substr(text + 1, line.size() - text - 2));
  }
  if (lines.size() < 3) return {};
  return std::vector<std::string>(lines.begin() + 3, lines.end());
}

}  // namespace Zantor
