#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "framework/base/critical_section.h"

// The RTSP client's switchable log: time-stamped lines in one file per
// connection. Its switches, folder and disk limit are registry values under
// the key given at construction, read and written back by ReadSettings.

namespace Zantor {

class RtspLogFile {
 public:
  // Free and total units of the file system that holds the folder; false when the query fails.
  using DiskQuery = std::function<bool(const std::string& folder, uint64_t& free_units, uint64_t& total_units)>;

  // `registry_key`: the settings key below HKEY_LOCAL_MACHINE.
  explicit RtspLogFile(std::string registry_key);
  ~RtspLogFile();
  RtspLogFile(const RtspLogFile&) = delete;
  RtspLogFile& operator=(const RtspLogFile&) = delete;

  // Reads the enable value of that name (default 0), "Log.EnableDetails" (1),
  // "Log.PathToLog" (the current path setting) and
  // "Log.PercentageLimitationOfDiscSpace" (90, kept within 0..95) and writes
  // each back.
  void ReadSettings(const char* enable_value_name);
  // Chooses the folder: the path setting; else, outside common application
  // data, the module's folder with the sub-folder (created, one level); else
  // the common application data folder with "Plx/Server/" and the sub-folder
  // (created with its parents). The file itself opens with the first line.
  void Open(bool in_common_app_data, const std::string& file_name, const std::string& sub_folder);
  // The date text of now, a blank, the text and CR LF; true when written.
  // A URL's user information is written as "***".
  bool WriteLine(const std::string& text, bool detail);
  void Close();
  bool DetailsEnabled();
  // True when the free share of the folder's file system, in whole percent,
  // is above 100 minus the disk limit.
  bool HasDiskSpace();

  bool Enabled();
  void SetEnabled(bool enabled);
  // The full name of the file record; empty without one.
  std::string FileName();
  int32_t DiskLimit();
  // Replaces the file system query (statvfs) for tests.
  void SetDiskQuery(DiskQuery query);
  // The query of the logs made from now on (null: statvfs), for a test driver
  // whose logs its tests cannot reach.
  static void SetDefaultDiskQuery(DiskQuery query);

 private:
  struct File {
    std::string name;
    int handle = -1;
  };
  void CloseFile();

  CriticalSection lock_{1000};
  std::optional<File> file_;
  std::string path_setting_;
  // The folder in use; the disk check asks for its file system.
  std::string root_;
  bool enabled_ = false;
  bool details_ = false;
  int32_t disk_limit_ = 90;
  const std::string key_;
  DiskQuery disk_query_;
};

// Replaces the user information of every URL in the text ("scheme://user:password@")
// by "***".
std::string MaskUrlUserInfo(const std::string& text);

}  // namespace Zantor
