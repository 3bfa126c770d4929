// A setup port that answers as the test says and records its calls, a
// temporary folder that is $TMPDIR while it lives, and a setup tree's bytes.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "setup/toolkit/setup_port.h"
#include "setupmodel/reg_stream.h"
#include "setupmodel/registry.h"

namespace shell_test {

// The answers come from public fields that a test sets before the call. Calls keeps the calls in
// order, some with their handle, as in "Destroy 17".
class TScriptedSetupPort : public ISetupPort {
 public:
  bool Connect(const TaviAPIDlgs_ConnectParams& params, int32_t* handle) override {
    Calls.push_back("Connect");
    Params = params;
    // The handle is written only on success, so after a refused connect the caller still has its
    // own value.
    if (ConnectResult) *handle = ConnectHandle;
    return ConnectResult;
  }
  bool Disconnect(int32_t* handle) override {
    Calls.push_back("Disconnect " + std::to_string(*handle));
    return true;
  }
  bool ReadSetup(int32_t /*handle*/, int fd) override {
    Calls.push_back("ReadSetup");
    // The bytes are written before ReadResult is looked at, so a read can fail with data already
    // in the file. With an empty ServerSetup nothing is written.
    if (!ServerSetup.empty() && write(fd, ServerSetup.data(), ServerSetup.size()) < 0) return false;
    return ReadResult;
  }
  bool WriteSetup(int32_t /*handle*/, int fd) override {
    Calls.push_back("WriteSetup");
    // Written holds the bytes of the latest call only.
    Written.clear();
    char buffer[4096];
    // Reading starts at the descriptor's current position, so the caller has to hand it over at
    // the start of the data.
    for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) Written.append(buffer, static_cast<size_t>(n));
    return WriteResult;
  }
  bool GetUsername(int32_t /*handle*/, std::string& user) override {
    Calls.push_back("GetUsername");
    // The name is filled in even when NameReadable is false; a caller has to go by the result.
    user = UserName;
    return NameReadable;
  }
  bool GetAddress(int32_t /*handle*/, std::string& address) override {
    Calls.push_back("GetAddress");
    address = Address;
    return AddressReadable;
  }
  bool SetNotification(int32_t handle, TaviAPI_NotificationCallback callback, void* instance) override {
    Calls.push_back("SetNotification " + std::to_string(handle));
    // Kept so that a test can raise a notification itself by calling Callback with Instance.
    Callback = callback;
    Instance = instance;
    return true;
  }
  bool ActivateServerPing(int32_t handle, int32_t interval) override {
    Calls.push_back("ActivateServerPing " + std::to_string(handle) + " " + std::to_string(interval));
    return true;
  }
  bool Destroy(int32_t handle) override {
    Calls.push_back("Destroy " + std::to_string(handle));
    return true;
  }
  // The one method that leaves no entry in Calls.
  std::string LastErrorText() override { return LastError; }

  bool ConnectResult = true;
  int32_t ConnectHandle = 17;
  std::string UserName = "Sysadmin";
  std::string Address = "127.0.0.1";
  bool NameReadable = true;
  bool AddressReadable = true;
  std::string ServerSetup;  // what ReadSetup writes
  bool ReadResult = true;
  bool WriteResult = true;
  std::string LastError;
  std::string Written;  // what WriteSetup read

  std::vector<std::string> Calls;
  TaviAPIDlgs_ConnectParams Params{};
  TaviAPI_NotificationCallback Callback = nullptr;
  void* Instance = nullptr;
};

// A new folder that is $TMPDIR until it goes (the former value comes back).
class TTemporaryFolder {
 public:
  TTemporaryFolder() {
    // A string of its own, because mkdtemp overwrites the six X's in place.
    std::string pattern = (std::filesystem::temp_directory_path() / "taviset_test.XXXXXX").string();
    Path = mkdtemp(pattern.data());
    const char* former = getenv("TMPDIR");
    // Remembered apart from the value, so that a TMPDIR that was unset is not brought back as an
    // empty one.
    m_hadFormer = former != nullptr;
    if (former) m_former = former;
    setenv("TMPDIR", Path.c_str(), 1);
  }
  ~TTemporaryFolder() {
    if (m_hadFormer) {
      setenv("TMPDIR", m_former.c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
    // With an error code remove_all reports failure without throwing a filesystem error, which
    // must not leave a destructor.
    std::error_code ignored;
    std::filesystem::remove_all(Path, ignored);
  }
  std::string File(const std::string& name) const { return Path + "/" + name; }
  // The names in the folder.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    // Hidden files are included, and the order is unspecified: sort before comparing more than one
    // name.
    for (const auto& entry : std::filesystem::directory_iterator(Path)) names.push_back(entry.path().filename());
    return names;
  }

  std::string Path;

 private:
  bool m_hadFormer = false;
  std::string m_former;
};

// A file that cannot be opened gives an empty string, just like an empty file.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  // The stream is a temporary and closes at the end of the statement, so the bytes are in the file
  // on return.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline unsigned ModeOf(const std::string& path) {
  struct stat info {};
  // The mask keeps the permission bits and drops the file type. A failed stat gives 0.
  return stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// The tree as its setup file holds it.
inline std::string TreeBytes(const TQsmRegistry& tree) {
  TRegMemoryStream stream;
  tree.Write(stream);
  return stream.Written();
}

}  // namespace shell_test
