// Helpers of the user and setup tests: a private registry folder and builders of
// the "Users" and "Clients" entries of a setup tree.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "setupmodel/general_user.h"
#include "setupmodel/registry.h"

namespace usertest {

// A fresh folder, removed with its content at the end.
class TempFolder {
 public:
  TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "halcyra-users-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// A password digest for tests (any 32-character text).
constexpr const char* kDigest = "00112233445566778899aabbccddeeff";

// The values of a "Users" entry with a matching checksum.
inline TUserValues UserEntry(int32_t type, int64_t id, const std::string& name, int32_t access = 1,
                             int32_t rightProfile = 0, const std::string& password = kDigest) {
  TUserValues v;
  v.Type = type;
  v.UserID = id;
  v.Name = name;
  v.Password = password;
  v.AccessProfile = access;
  v.RightProfileID = rightProfile;
  v.FullName = name + " full";
  v.Description = name + " description";
  v.Checksum = ComputeUserChecksum(access, name, rightProfile, password);
  return v;
}

inline TQsmRegNode& Key(TQsmRegNode& parent, const std::string& name) { return *parent.OpenKey(name, true); }

// Writes the entry below "Users" under its name.
inline TQsmRegNode& PutUser(TQsmRegNode& root, const TUserValues& v) {
  TQsmRegNode& node = Key(Key(root, "Users"), v.Name);
  v.Write(node);
  return node;
}

// A client: its "Users" entry and its client node; returns the client node.
inline TQsmRegNode& PutClient(TQsmRegNode& root, int32_t clientType, int64_t id, const std::string& name,
                              bool enabled = true) {
  TUserValues v = UserEntry(3, id, name, 4);
  TQsmRegNode& user = PutUser(root, v);
  user.WriteInt("ClientType", clientType);
  user.WriteBool("Virtual", false);
  TQsmRegNode& node = Key(Key(Key(root, "Clients"), clientType == 1 ? "TaviIO" : "TaviKey"), name);
  node.WriteInt("ClientType", clientType);
  node.WriteInt64("UserID", id);
  node.WriteBool("Changed", false);
  node.WriteBool("Enabled", enabled);
  node.WriteBool("Virtual", false);
  return node;
}

// An interface of a client: its "Users" entry and its node; returns the node.
inline TQsmRegNode& PutInterface(TQsmRegNode& root, TQsmRegNode& clientNode, int32_t type, int64_t id,
                                 const std::string& name, bool enabled = true, int32_t access = 4) {
  PutUser(root, UserEntry(2, id, name, access));
  TQsmRegNode& node = Key(clientNode, name);
  node.WriteBool("Enabled", enabled);
  node.WriteInt64("InterfaceID", id);
  node.WriteInt("Type", type);
  return node;
}

// Serial parameters below an interface node.
inline void PutPort(TQsmRegNode& iface, int port, int connectionType = 0, const char* nodeName = "SerialParameters") {
  TQsmRegNode& p = Key(iface, nodeName);
  p.WriteChar("PortNr", static_cast<int8_t>(port));
  p.WriteInt("ConnectionType", connectionType);
}

inline mode_t FileMode(int fd) {
  struct stat st {};
  fstat(fd, &st);
  return st.st_mode & 07777;
}

}  // namespace usertest
