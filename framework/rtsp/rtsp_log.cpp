#include "framework/rtsp/rtsp_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>

#include "framework/base/date_time.h"
#include "framework/base/module.h"
#include "framework/base/registry.h"
#include "framework/base/system_info.h"

namespace Zantor {

namespace {

bool StatvfsQuery(const std::string& folder, uint64_t& free_units, uint64_t& total_units) {
  struct statvfs info{};
  if (folder.empty() || statvfs(folder.c_str(), &info) != 0) return false;
  free_units = info.f_bavail;
  total_units = info.f_blocks;
  return true;
}

std::mutex g_default_query_lock;
RtspLogFile::DiskQuery g_default_query;

RtspLogFile::DiskQuery DefaultQuery() {
  std::lock_guard<std::mutex> guard(g_default_query_lock);
  return g_default_query ? g_default_query : RtspLogFile::DiskQuery(StatvfsQuery);
}

// The folder of the module that holds this code, with "/".
std::string OwnModuleFolder() {
  return ModuleFileNameA(GetModuleOfAddress(reinterpret_cast<const void*>(&StatvfsQuery)), kModuleFolderSlash);
}

}  // namespace

RtspLogFile::RtspLogFile(std::string registry_key) : key_(std::move(registry_key)), disk_query_(DefaultQuery()) {}

RtspLogFile::~RtspLogFile() {
  CloseFile();
}

void RtspLogFile::ReadSettings(const char* enable_value_name) {
  ScopedLock lock(lock_);
  const RegistryKey key(key_);
  const std::string enable_name = enable_value_name ? enable_value_name : "";
  key.ReadBool("", enable_name.c_str(), enabled_, false);
  key.WriteInteger("", enable_name.c_str(), enabled_ ? 1 : 0);
  key.ReadBool("", "Log.EnableDetails", details_, true);
  key.WriteInteger("", "Log.EnableDetails", details_ ? 1 : 0);

  std::string path;
  if (TWindowsRegistry(kLocalMachine, std::string_view(key_), kKeyRead).ReadString("", "Log.PathToLog", path) != 0) {
    path_setting_ = path;
  }
  TWindowsRegistry(kLocalMachine, std::string_view(key_), kKeyWrite, true)
      .WriteString("", "Log.PathToLog", path_setting_);

  key.ReadInteger("", "Log.PercentageLimitationOfDiscSpace", disk_limit_, 90);
  if (disk_limit_ < 0) disk_limit_ = 90;
  if (disk_limit_ >= 96) disk_limit_ = 95;
  key.WriteInteger("", "Log.PercentageLimitationOfDiscSpace", disk_limit_);
}

void RtspLogFile::Open(bool in_common_app_data, const std::string& file_name, const std::string& sub_folder) {
  ScopedLock lock(lock_);
  if (!enabled_) {
    CloseFile();
    return;
  }
  std::string folder;
  if (!path_setting_.empty()) {
    folder = path_setting_;
    AddBackslash(folder);
  } else if (!in_common_app_data) {
    folder = OwnModuleFolder();
    if (!sub_folder.empty()) {
      folder += sub_folder;
      AddBackslash(folder);
      mkdir(folder.c_str(), 0755);
    }
  } else {
    GetSpecialFolderPath(folder, kFolderCommonAppData, ("Plx/Server/" + sub_folder).c_str());
    AddBackslash(folder);
  }
  root_ = folder;
  if (!HasDiskSpace()) return;
  CloseFile();
  file_ = File{folder + file_name};
}

bool RtspLogFile::WriteLine(const std::string& text, bool detail) {
  ScopedLock lock(lock_);
  if (!enabled_ || (detail && !details_) || !HasDiskSpace() || !file_) return false;
  if (file_->handle < 0) {
    file_->handle = open(file_->name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (file_->handle < 0) return false;
  }
  TZantorDateTime now;
  now.SetNow();
  const std::string line = now.ToText() + " " + MaskUrlUserInfo(text) + "\r\n";
  lseek(file_->handle, 0, SEEK_END);
  [[maybe_unused]] const ssize_t written = write(file_->handle, line.data(), line.size());
  return true;
}

void RtspLogFile::Close() {
  ScopedLock lock(lock_);
  CloseFile();
}

void RtspLogFile::CloseFile() {
  if (file_ && file_->handle >= 0) close(file_->handle);
  file_.reset();
}

bool RtspLogFile::DetailsEnabled() {
  ScopedLock lock(lock_);
  return details_;
}

bool RtspLogFile::HasDiskSpace() {
  ScopedLock lock(lock_);
  uint64_t free_units = 0;
  uint64_t total_units = 0;
  if (!disk_query_(root_, free_units, total_units) || total_units == 0) return false;
  const uint64_t free_percent = free_units * 100 / total_units;
  return static_cast<int64_t>(free_percent) > 100 - disk_limit_;
}

bool RtspLogFile::Enabled() {
  ScopedLock lock(lock_);
  return enabled_;
}

void RtspLogFile::SetEnabled(bool enabled) {
  ScopedLock lock(lock_);
  enabled_ = enabled;
}

std::string RtspLogFile::FileName() {
  ScopedLock lock(lock_);
  return file_ ? file_->name : std::string();
}

int32_t RtspLogFile::DiskLimit() {
  ScopedLock lock(lock_);
  return disk_limit_;
}

void RtspLogFile::SetDiskQuery(DiskQuery query) {
  ScopedLock lock(lock_);
  disk_query_ = query ? std::move(query) : DiskQuery(StatvfsQuery);
}

void RtspLogFile::SetDefaultDiskQuery(DiskQuery query) {
  std::lock_guard<std::mutex> guard(g_default_query_lock);
  g_default_query = std::move(query);
}

std::string MaskUrlUserInfo(const std::string& text) {
  std::string out;
  size_t at = 0;
  for (;;) {
    const size_t scheme_end = text.find("://", at);
    if (scheme_end == std::string::npos) break;
    const size_t authority = scheme_end + 3;
    out.append(text, at, authority - at);
    const size_t authority_end = text.find_first_of("/ \t\r\n", authority);
    const size_t user_end = text.rfind('@', authority_end == std::string::npos ? std::string::npos : authority_end - 1);
    if (user_end != std::string::npos && user_end >= authority) {
      out += "***";
      at = user_end;
    } else {
      at = authority;
    }
  }
  out.append(text, at, std::string::npos);
  return out;
}

}  // namespace Zantor
