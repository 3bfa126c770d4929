#include "compat/registry.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "compat/event_log.h"
#include "compat/file_util.h"
#include "compat/registry_format.h"

namespace compat {

namespace fmt = registry_format;

namespace {

constexpr const char* kDefaultFolder = "/var/lib/halcyra/registry";

thread_local std::string t_last_error;

RegistryStatus Fail(RegistryStatus status, std::string text) {
  t_last_error = std::move(text);
  return status;
}

struct HiveNames {
  RegistryHive hive;
  const char* root;
  const char* shortname;
  const char* file;
};

constexpr HiveNames kHives[] = {
    {RegistryHive::kLocalMachine, "HKEY_LOCAL_MACHINE", "HKLM", "HKLM.reg"},
    {RegistryHive::kCurrentUser, "HKEY_CURRENT_USER", "HKCU", "HKCU.reg"},
    {RegistryHive::kClassesRoot, "HKEY_CLASSES_ROOT", "HKCR", "HKCR.reg"},
};

const HiveNames& Names(RegistryHive hive) {
  for (const HiveNames& names : kHives) {
    if (names.hive == hive) return names;
  }
  return kHives[0];
}

std::string LockPath(RegistryHive hive) {
  return RegistryFolder() + "/" + Names(hive).shortname + ".lock";
}

std::atomic<uint64_t> g_parses{0};
std::atomic<bool> g_report_refusals{true};

using Tree = std::shared_ptr<const fmt::Node>;

// What tells one committed hive file from the next: every write renames a new
// file (a new inode) over the hive; size and times catch an edit in place.
struct FileStamp {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};
  timespec changed{};

  explicit FileStamp(const struct stat& st)
      : device(st.st_dev), inode(st.st_ino), size(st.st_size), modified(st.st_mtim), changed(st.st_ctim) {}
  FileStamp() = default;
  bool operator==(const FileStamp& other) const {
    return device == other.device && inode == other.inode && size == other.size &&
           modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
           changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
  }
};

// One hive's latest parse in this process. The parsed file is held open: while
// it is, its inode number is not given to another file, so a stamp that matches
// is that file.
struct KeptHive {
  std::mutex lock;
  std::string path;  // "": nothing kept
  FileStamp stamp;
  int fd = -1;
  Tree root;          // null: the file was refused with `refusal`
  std::string refusal;

  void Forget() {
    if (fd >= 0) close(fd);
    fd = -1;
    path.clear();
    root.reset();
    refusal.clear();
  }
  void Keep(const std::string& file, int file_fd, const struct stat& st) {
    Forget();
    path = file;
    fd = file_fd;
    stamp = FileStamp(st);
  }
};

// Never destroyed: static destructors of other objects may still read settings.
KeptHive& Kept(RegistryHive hive) {
  static KeptHive* const kept = new KeptHive[std::size(kHives)];
  return kept[static_cast<size_t>(&Names(hive) - kHives)];
}

const Tree& EmptyHive() {
  static const Tree* const empty = new Tree(std::make_shared<const fmt::Node>());
  return *empty;
}

// "<size> bytes, over the limit of 8 MB (8388608 bytes)"
std::string OverTheLimitText(uint64_t size) {
  return std::to_string(size) + " bytes, over the limit of " + std::to_string(kMaxRegistryFileBytes >> 20) + " MB (" +
         std::to_string(kMaxRegistryFileBytes) + " bytes)";
}

std::string TooLargeText(const std::string& path, uint64_t size) {
  return "registry file '" + path + "' is " + OverTheLimitText(size) +
         ": its settings are not read and nothing is written to it";
}

void ReportRefusal(const std::string& text) {
  if (!g_report_refusals) return;
  std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, text.c_str());
  static EventLog* const log = new EventLog(program_invocation_short_name);
  log->Report(EventType::kError, 0, text);
}

// Up to `limit` bytes of the file into *text; *over when more came.
bool ReadUpTo(int fd, size_t limit, std::string* text, bool* over) {
  char buffer[65536];
  *over = false;
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    if (text->size() + static_cast<size_t>(n) > limit) {
      *over = true;
      return true;
    }
    text->append(buffer, static_cast<size_t>(n));
  }
}

// Reads and parses the hive file into `kept` (the caller holds its lock): its
// tree, or the refusal of a file that is too large or does not parse.
RegistryStatus Parse(RegistryHive hive, const std::string& path, KeptHive& kept) {
  kept.Forget();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT) return RegistryStatus::kNotFound;  // removed since its stat
    return Fail(RegistryStatus::kIoError, ErrnoText("cannot open", path, err));
  }
  struct stat st{};
  if (fstat(fd, &st) != 0) {
    const int err = errno;
    close(fd);
    return Fail(RegistryStatus::kIoError, ErrnoText("cannot read", path, err));
  }
  kept.Keep(path, fd, st);
  if (static_cast<uint64_t>(st.st_size) > kMaxRegistryFileBytes) {
    kept.refusal = TooLargeText(path, static_cast<uint64_t>(st.st_size));
    ReportRefusal(kept.refusal);
    return RegistryStatus::kBadFile;
  }
  std::string text;
  text.reserve(static_cast<size_t>(st.st_size));
  bool over = false;
  if (!ReadUpTo(fd, kMaxRegistryFileBytes, &text, &over)) {
    const int err = errno;
    kept.Forget();
    return Fail(RegistryStatus::kIoError, ErrnoText("cannot read", path, err));
  }
  if (over) {
    // It grew while it was read: not a file the registry wrote.
    if (fstat(fd, &st) != 0) st.st_size = static_cast<off_t>(kMaxRegistryFileBytes + 1);
    kept.refusal = TooLargeText(path, static_cast<uint64_t>(st.st_size));
    ReportRefusal(kept.refusal);
    return RegistryStatus::kBadFile;
  }
  auto root = std::make_shared<fmt::Node>();
  std::string error;
  ++g_parses;
  if (!fmt::ParseHive(text, hive, root.get(), &error)) {
    kept.refusal = path + ": " + error;
    return RegistryStatus::kBadFile;
  }
  kept.root = std::move(root);
  return RegistryStatus::kOk;
}

// The latest committed hive; a missing file is an empty hive.
RegistryStatus Latest(RegistryHive hive, Tree* root) {
  const std::string path = RegistryFilePath(hive);
  KeptHive& kept = Kept(hive);
  std::lock_guard<std::mutex> hold(kept.lock);
  struct stat st{};
  RegistryStatus status = RegistryStatus::kOk;
  if (stat(path.c_str(), &st) != 0) {
    const int err = errno;
    status = err == ENOENT ? RegistryStatus::kNotFound
                           : Fail(RegistryStatus::kIoError, ErrnoText("cannot read", path, err));
  } else if (kept.fd < 0 || kept.path != path || !(kept.stamp == FileStamp(st))) {
    status = Parse(hive, path, kept);
  }
  if (status == RegistryStatus::kNotFound) {
    kept.Forget();
    *root = EmptyHive();
    return RegistryStatus::kOk;
  }
  if (status == RegistryStatus::kIoError) return status;
  if (!kept.root) return Fail(RegistryStatus::kBadFile, kept.refusal);
  *root = kept.root;
  return RegistryStatus::kOk;
}

// Keeps the tree this process has just written to the hive (under its write
// lock, so the file at the path is that one).
void KeepWritten(RegistryHive hive, const std::string& path, std::unique_ptr<fmt::Node> root) {
  KeptHive& kept = Kept(hive);
  std::lock_guard<std::mutex> hold(kept.lock);
  kept.Forget();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st{};
  if (fd < 0) return;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return;
  }
  kept.Keep(path, fd, st);
  kept.root = std::move(root);
}

// Holds the hive's write lock for its lifetime.
class WriteLock {
 public:
  explicit WriteLock(RegistryHive hive) {
    std::string error;
    if (!MakeFolders(RegistryFolder(), 0700, &error)) {
      error_ = error;
      return;
    }
    const std::string path = LockPath(hive);
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) {
      error_ = ErrnoText("cannot open lock file", path, errno);
      return;
    }
    int r;
    do {
      r = flock(fd_, LOCK_EX);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
      error_ = ErrnoText("cannot lock", path, errno);
      close(fd_);
      fd_ = -1;
    }
  }
  ~WriteLock() {
    if (fd_ >= 0) close(fd_);  // closing drops the flock
  }
  bool held() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }

 private:
  int fd_ = -1;
  std::string error_;
};

// A change applied to the latest hive under the write lock. The change returns
// its status and sets *changed when the file must be written.
using Change = std::function<RegistryStatus(fmt::Node& root, bool* changed)>;

RegistryStatus Modify(RegistryHive hive, const Change& change) {
  WriteLock lock(hive);
  if (!lock.held()) return Fail(RegistryStatus::kIoError, lock.error());
  std::unique_ptr<fmt::Node> root;
  {
    Tree latest;
    RegistryStatus status = Latest(hive, &latest);
    if (status != RegistryStatus::kOk) return status;
    root = latest->Copy();
  }
  bool changed = false;
  RegistryStatus status = change(*root, &changed);
  if (status != RegistryStatus::kOk || !changed) return status;
  const std::string path = RegistryFilePath(hive);
  const std::string text = fmt::WriteHive(*root, hive);
  if (text.size() > kMaxRegistryFileBytes) {
    return Fail(RegistryStatus::kBadArgument, "the change would make registry file '" + path + "' " +
                                                  OverTheLimitText(text.size()) + ": nothing is written");
  }
  std::string error;
  if (!WriteFileAtomically(path, text, 0600, &error)) return Fail(RegistryStatus::kIoError, error);
  KeepWritten(hive, path, std::move(root));
  return RegistryStatus::kOk;
}

RegistryStatus SplitPath(std::string_view path, std::vector<std::string>* names) {
  if (!fmt::SplitKeyPath(path, names)) {
    return Fail(RegistryStatus::kBadArgument, "invalid key path '" + std::string(path) + "'");
  }
  if (names->size() > fmt::kMaxKeyDepth) return Fail(RegistryStatus::kBadArgument, fmt::TooDeepText());
  return RegistryStatus::kOk;
}

// The node at `names`, or nullptr; *full_path gets the stored names from the root on.
template <typename N>
N* Walk(N& root, const std::vector<std::string>& names, std::string* full_path = nullptr) {
  N* node = &root;
  for (const std::string& name : names) {
    node = node->Find(name);
    if (!node) return nullptr;
    if (full_path) *full_path += "\\" + node->name;
  }
  return node;
}

RegistryStatus KeyMissing(RegistryHive hive, std::string_view path) {
  return Fail(RegistryStatus::kNotFound,
              "key not found: " + std::string(Names(hive).root) + "\\" + std::string(path));
}

// Runs `read` on the key's node in the latest hive; full_path is its stored path from the root name on.
RegistryStatus ReadKey(RegistryHive hive, const std::string& path,
                       const std::function<RegistryStatus(const fmt::Node&, const std::string&)>& read) {
  std::vector<std::string> names;
  RegistryStatus status = SplitPath(path, &names);
  if (status != RegistryStatus::kOk) return status;
  Tree root;
  status = Latest(hive, &root);
  if (status != RegistryStatus::kOk) return status;
  std::string full_path = Names(hive).root;
  const fmt::Node* node = Walk(*root, names, &full_path);
  if (!node) return KeyMissing(hive, path);
  return read(*node, full_path);
}

// Runs `change` on the key's node under the write lock; the file is written when it returns kOk.
RegistryStatus ChangeKey(RegistryHive hive, const std::string& path,
                         const std::function<RegistryStatus(fmt::Node&)>& change) {
  std::vector<std::string> names;
  RegistryStatus status = SplitPath(path, &names);
  if (status != RegistryStatus::kOk) return status;
  return Modify(hive, [&](fmt::Node& root, bool* changed) {
    fmt::Node* node = Walk(root, names);
    if (!node) return KeyMissing(hive, path);
    status = change(*node);
    *changed = status == RegistryStatus::kOk;
    return status;
  });
}

RegistryStatus ValueMissing(std::string_view name) {
  return Fail(RegistryStatus::kNotFound, "value not found: '" + std::string(name) + "'");
}

// The caller's checks of the joined path catch bad names in `sub`.
std::string JoinPath(const std::string& base, std::string_view sub) {
  if (base.empty() || sub.empty()) return base + std::string(sub);
  return base + "\\" + std::string(sub);
}

std::string NormalPath(const std::vector<std::string>& names) {
  std::string path;
  for (const std::string& name : names) path += (path.empty() ? "" : "\\") + name;
  return path;
}

std::string LittleEndian(uint64_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return out;
}

uint64_t FromLittleEndian(std::string_view bytes) {
  uint64_t value = 0;
  for (size_t i = bytes.size(); i-- > 0;) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return value;
}

}  // namespace

const char* RegistryStatusText(RegistryStatus status) {
  switch (status) {
    case RegistryStatus::kOk:
      return "ok";
    case RegistryStatus::kNotFound:
      return "not found";
    case RegistryStatus::kWrongType:
      return "wrong value type";
    case RegistryStatus::kBadArgument:
      return "bad argument";
    case RegistryStatus::kBadFile:
      return "registry file cannot be read";
    case RegistryStatus::kIoError:
      return "input/output error";
  }
  return "unknown";
}

const std::string& RegistryLastError() {
  return t_last_error;
}

void ReportRefusedRegistryFiles(bool report) {
  g_report_refusals = report;
}

bool RegistryFileTooLarge(RegistryHive hive) {
  struct stat st{};
  return stat(RegistryFilePath(hive).c_str(), &st) == 0 && static_cast<uint64_t>(st.st_size) > kMaxRegistryFileBytes;
}

uint64_t RegistryFileParses() {
  return g_parses;
}

bool ParseRegistryHive(std::string_view text, RegistryHive* hive) {
  const std::string folded = fmt::FoldName(text);
  for (const HiveNames& names : kHives) {
    if (folded == names.root || folded == names.shortname) {
      *hive = names.hive;
      return true;
    }
  }
  return false;
}

const char* RegistryHiveRootName(RegistryHive hive) {
  return Names(hive).root;
}

const char* RegistryHiveFileName(RegistryHive hive) {
  return Names(hive).file;
}

std::string RegistryFolder() {
  const char* env = std::getenv("HALCYRA_REGISTRY");
  std::string folder = env && *env ? env : kDefaultFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::string RegistryFilePath(RegistryHive hive) {
  return RegistryFolder() + "/" + RegistryHiveFileName(hive);
}

RegistryStatus RegistryKey::Open(RegistryHive hive, std::string_view path, RegistryKey* key) {
  std::vector<std::string> names;
  RegistryStatus status = SplitPath(path, &names);
  if (status != RegistryStatus::kOk) return status;
  status = ReadKey(hive, NormalPath(names), [](const fmt::Node&, const std::string&) { return RegistryStatus::kOk; });
  if (status == RegistryStatus::kOk) *key = RegistryKey(hive, NormalPath(names));
  return status;
}

RegistryStatus RegistryKey::Create(RegistryHive hive, std::string_view path, RegistryKey* key,
                                   bool* created) {
  std::vector<std::string> names;
  RegistryStatus status = SplitPath(path, &names);
  if (status != RegistryStatus::kOk) return status;
  bool added = false;
  status = Modify(hive, [&](fmt::Node& root, bool* changed) {
    fmt::Node* node = &root;
    for (const std::string& name : names) {
      bool created_here = false;
      node = node->FindOrAdd(name, &created_here);
      added = added || created_here;
    }
    *changed = added;
    return RegistryStatus::kOk;
  });
  if (status != RegistryStatus::kOk) return status;
  if (created) *created = added;
  *key = RegistryKey(hive, NormalPath(names));
  return RegistryStatus::kOk;
}

RegistryStatus RegistryKey::DeleteTree(RegistryHive hive, std::string_view path) {
  std::vector<std::string> names;
  RegistryStatus status = SplitPath(path, &names);
  if (status != RegistryStatus::kOk) return status;
  if (names.empty()) return Fail(RegistryStatus::kBadArgument, "the root key cannot be deleted");
  return Modify(hive, [&](fmt::Node& root, bool* changed) {
    std::vector<std::string> parent_names(names.begin(), names.end() - 1);
    fmt::Node* parent = Walk(root, parent_names);
    if (!parent || !parent->Remove(names.back())) return KeyMissing(hive, path);
    *changed = true;
    return RegistryStatus::kOk;
  });
}

RegistryStatus RegistryKey::OpenSubKey(std::string_view sub_path, RegistryKey* key) const {
  if (!valid_) return Fail(RegistryStatus::kBadArgument, "key not open");
  return Open(hive_, JoinPath(path_, sub_path), key);
}

RegistryStatus RegistryKey::CreateSubKey(std::string_view sub_path, RegistryKey* key, bool* created) const {
  if (!valid_) return Fail(RegistryStatus::kBadArgument, "key not open");
  if (Exists() != RegistryStatus::kOk) return KeyMissing(hive_, path_);
  return Create(hive_, JoinPath(path_, sub_path), key, created);
}

RegistryStatus RegistryKey::DeleteSubKeyTree(std::string_view sub_path) const {
  if (!valid_) return Fail(RegistryStatus::kBadArgument, "key not open");
  std::vector<std::string> names;
  RegistryStatus status = SplitPath(sub_path, &names);
  if (status != RegistryStatus::kOk) return status;
  if (names.empty()) return Fail(RegistryStatus::kBadArgument, "no subkey named");
  return DeleteTree(hive_, JoinPath(path_, sub_path));
}

namespace {

// Levels of keys below the node (0 for a key without subkeys).
size_t SubtreeHeight(const fmt::Node& node) {
  size_t height = 0;
  for (const auto& [folded, child] : node.subkeys) height = std::max(height, SubtreeHeight(*child) + 1);
  return height;
}

void MergeInto(const fmt::Node& source, fmt::Node& destination) {
  for (const RegistryValue& value : source.values()) destination.SetValue(value.name, value.type, value.data);
  for (const auto& [folded, child] : source.subkeys) {
    bool created = false;
    MergeInto(*child, *destination.FindOrAdd(child->name, &created));
  }
}

}  // namespace

RegistryStatus RegistryKey::CopyTreeTo(const RegistryKey& destination) const {
  if (!valid_ || !destination.valid_) return Fail(RegistryStatus::kBadArgument, "key not open");
  if (destination.hive_ != hive_) return Fail(RegistryStatus::kBadArgument, "keys of two hives");
  std::vector<std::string> from, to;
  RegistryStatus status = SplitPath(path_, &from);
  if (status == RegistryStatus::kOk) status = SplitPath(destination.path_, &to);
  if (status != RegistryStatus::kOk) return status;
  return Modify(hive_, [&](fmt::Node& root, bool* changed) {
    const fmt::Node* source = Walk(root, from);
    if (!source) return KeyMissing(hive_, path_);
    fmt::Node* target = &root;
    for (const std::string& name : to) {
      if (target == source) break;
      target = target->Find(name);
      if (!target) return KeyMissing(destination.hive_, destination.path_);
    }
    if (target == source) return Fail(RegistryStatus::kBadArgument, "copy of a key into itself: " + path_);
    if (to.size() + SubtreeHeight(*source) > fmt::kMaxKeyDepth)
      return Fail(RegistryStatus::kBadArgument, fmt::TooDeepText());
    fmt::Node copy;  // the source may lie below the destination
    MergeInto(*source, copy);
    MergeInto(copy, *target);
    *changed = true;
    return RegistryStatus::kOk;
  });
}

RegistryStatus RegistryKey::Exists() const {
  if (!valid_) return Fail(RegistryStatus::kBadArgument, "key not open");
  return ReadKey(hive_, path_, [](const fmt::Node&, const std::string&) { return RegistryStatus::kOk; });
}

RegistryStatus RegistryKey::QueryValue(std::string_view name, RegistryValue* value) const {
  if (!valid_) return Fail(RegistryStatus::kBadArgument, "key not open");
  return ReadKey(hive_, path_, [&](const fmt::Node& node, const std::string&) {
    const RegistryValue* found = node.FindValue(name);
    if (!found) return ValueMissing(name);
    *value = *found;
    return RegistryStatus::kOk;
  });
}

RegistryStatus RegistryKey::QueryType(std::string_view name, RegistryType* type) const {
  RegistryValue value;
  RegistryStatus status = QueryValue(name, &value);
  if (status == RegistryStatus::kOk) *type = value.type;
  return status;
}

namespace {

// The value `name` when it has `type` and, unless size is 0, that many bytes of data.
RegistryStatus QueryTyped(const RegistryKey& key, std::string_view name, RegistryType type, size_t size,
                          RegistryValue* value) {
  RegistryStatus status = key.QueryValue(name, value);
  if (status != RegistryStatus::kOk) return status;
  if (value->type != type || (size != 0 && value->data.size() != size)) {
    return Fail(RegistryStatus::kWrongType, "value '" + std::string(name) + "' has another type");
  }
  return RegistryStatus::kOk;
}

}  // namespace

RegistryStatus RegistryKey::ReadString(std::string_view name, std::string* value) const {
  RegistryValue v;
  RegistryStatus status = QueryTyped(*this, name, RegistryType::kString, 0, &v);
  if (status == RegistryStatus::kWrongType && v.type == RegistryType::kExpandString) status = RegistryStatus::kOk;
  if (status == RegistryStatus::kOk) *value = std::move(v.data);
  return status;
}

RegistryStatus RegistryKey::ReadDword(std::string_view name, uint32_t* value) const {
  RegistryValue v;
  RegistryStatus status = QueryTyped(*this, name, RegistryType::kDword, 4, &v);
  if (status == RegistryStatus::kOk) *value = static_cast<uint32_t>(FromLittleEndian(v.data));
  return status;
}

RegistryStatus RegistryKey::ReadQword(std::string_view name, uint64_t* value) const {
  RegistryValue v;
  RegistryStatus status = QueryTyped(*this, name, RegistryType::kQword, 8, &v);
  if (status == RegistryStatus::kOk) *value = FromLittleEndian(v.data);
  return status;
}

RegistryStatus RegistryKey::ReadMultiString(std::string_view name, std::vector<std::string>* value) const {
  RegistryValue v;
  RegistryStatus status = QueryTyped(*this, name, RegistryType::kMultiString, 0, &v);
  if (status != RegistryStatus::kOk) return status;
  value->clear();
  size_t start = 0;
  while (start < v.data.size()) {
    size_t nul = v.data.find('\0', start);
    if (nul == std::string::npos) nul = v.data.size();
    value->push_back(v.data.substr(start, nul - start));
    start = nul + 1;
  }
  return RegistryStatus::kOk;
}

RegistryStatus RegistryKey::ReadBinary(std::string_view name, std::string* value) const {
  RegistryValue v;
  RegistryStatus status = QueryValue(name, &v);
  if (status == RegistryStatus::kOk) *value = std::move(v.data);
  return status;
}

RegistryStatus RegistryKey::WriteValue(std::string_view name, const RegistryValue& value) const {
  if (!valid_) return Fail(RegistryStatus::kBadArgument, "key not open");
  if (!fmt::ValidValueName(name)) return Fail(RegistryStatus::kBadArgument, "invalid value name");
  return ChangeKey(hive_, path_, [&](fmt::Node& node) {
    node.SetValue(name, value.type, value.data);
    return RegistryStatus::kOk;
  });
}

RegistryStatus RegistryKey::WriteValues(const std::vector<RegistryValue>& values) const {
  if (!valid_) return Fail(RegistryStatus::kBadArgument, "key not open");
  for (const RegistryValue& value : values)
    if (!fmt::ValidValueName(value.name)) return Fail(RegistryStatus::kBadArgument, "invalid value name");
  if (values.empty()) return Exists();
  return ChangeKey(hive_, path_, [&](fmt::Node& node) {
    for (const RegistryValue& value : values) node.SetValue(value.name, value.type, value.data);
    return RegistryStatus::kOk;
  });
}

RegistryStatus RegistryKey::WriteString(std::string_view name, std::string_view value) const {
  return WriteValue(name, RegistryValue{{}, RegistryType::kString, std::string(value)});
}

RegistryStatus RegistryKey::WriteExpandString(std::string_view name, std::string_view value) const {
  return WriteValue(name, RegistryValue{{}, RegistryType::kExpandString, std::string(value)});
}

RegistryStatus RegistryKey::WriteDword(std::string_view name, uint32_t value) const {
  return WriteValue(name, RegistryValue{{}, RegistryType::kDword, LittleEndian(value, 4)});
}

RegistryStatus RegistryKey::WriteQword(std::string_view name, uint64_t value) const {
  return WriteValue(name, RegistryValue{{}, RegistryType::kQword, LittleEndian(value, 8)});
}

RegistryStatus RegistryKey::WriteMultiString(std::string_view name, const std::vector<std::string>& value) const {
  std::string data;
  for (const std::string& item : value) {
    if (item.empty() || item.find('\0') != std::string::npos) {
      return Fail(RegistryStatus::kBadArgument, "a multi-string item is empty or holds a NUL");
    }
    data += item;
    data.push_back('\0');
  }
  return WriteValue(name, RegistryValue{{}, RegistryType::kMultiString, std::move(data)});
}

RegistryStatus RegistryKey::WriteBinary(std::string_view name, std::string_view bytes) const {
  return WriteValue(name, RegistryValue{{}, RegistryType::kBinary, std::string(bytes)});
}

RegistryStatus RegistryKey::DeleteValue(std::string_view name) const {
  if (!valid_) return Fail(RegistryStatus::kBadArgument, "key not open");
  return ChangeKey(hive_, path_, [&](fmt::Node& node) {
    return node.RemoveValue(name) ? RegistryStatus::kOk : ValueMissing(name);
  });
}

RegistryStatus RegistryKey::EnumSubKeys(std::vector<std::string>* names_out) const {
  if (!valid_) return Fail(RegistryStatus::kBadArgument, "key not open");
  return ReadKey(hive_, path_, [&](const fmt::Node& node, const std::string&) {
    names_out->clear();
    for (const auto& [folded, child] : node.subkeys) names_out->push_back(child->name);
    return RegistryStatus::kOk;
  });
}

RegistryStatus RegistryKey::EnumValues(std::vector<RegistryValue>* values) const {
  if (!valid_) return Fail(RegistryStatus::kBadArgument, "key not open");
  return ReadKey(hive_, path_, [&](const fmt::Node& node, const std::string&) {
    values->assign(node.values().begin(), node.values().end());
    return RegistryStatus::kOk;
  });
}

RegistryStatus RegistryKey::Export(std::string* text) const {
  if (!valid_) return Fail(RegistryStatus::kBadArgument, "key not open");
  return ReadKey(hive_, path_, [&](const fmt::Node& node, const std::string& full_path) {
    *text = fmt::WriteSubtree(node, full_path);
    return RegistryStatus::kOk;
  });
}

}  // namespace compat
