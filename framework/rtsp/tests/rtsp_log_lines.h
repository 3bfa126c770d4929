#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "compat/registry.h"
#include "framework/rtsp/rtsp_client.h"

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

// Switches the RTSP log on (with or without detail lines) in `folder`.
inline void EnableRtspLog(const std::string& folder, bool details) {
  compat::RegistryKey debug;
  compat::RegistryKey::Create(compat::RegistryHive::kLocalMachine, RtspClient::kLogKey, &debug);
  debug.WriteDword("Log.EnableLog", 1);
  debug.WriteDword("Log.EnableDetails", details ? 1 : 0);
  debug.WriteString("Log.PathToLog", folder);
}

// The path of the one log file in `folder` whose name begins with "Log_from_" and the host; empty for none.
inline std::string RtspLogOfHost(const std::string& folder, const std::string& host) {
  const std::string prefix = "Log_from_" + host + "_";
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.path().filename().string().rfind(prefix, 0) == 0) return entry.path().string();
  }
  return {};
}

// The log sees a disk with half of it free, so that how full the machine's
// disk is does not decide whether it opens its file.
inline void UsePlentyOfDiskSpace(RtspLogFile& log) {
  log.SetDiskQuery([](const std::string&, uint64_t& free_units, uint64_t& total_units) {
    free_units = 50;
    total_units = 100;
    return true;
  });
}

// Switches the RTSP log on (with or without detail lines) in `folder` and
// opens the client's log file as host "cam"; the file's name.
inline std::string OpenCamLog(RtspClient& client, const std::string& folder, bool details) {
  EnableRtspLog(folder, details);
  UsePlentyOfDiskSpace(client.rtspLog);
  client.hostText = "cam";
  client.OpenRtspLog(false);
  return client.rtspLog.FileName();
}

}  // namespace Zantor
