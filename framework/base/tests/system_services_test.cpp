#include <dlfcn.h>
#include <gnu/libc-version.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "framework/base/exception.h"
#include "framework/base/ip_address.h"
#include "framework/base/last_error.h"
#include "framework/base/module.h"
#include "framework/base/system_info.h"
#include "framework/base/text_convert.h"
#include "framework/base/thread_local.h"

namespace Zantor {
namespace {

TEST(Paths, BackslashesAndExpansion) {
  std::string path = "/var/tmp";
  AddBackslash(path);
  EXPECT_EQ(path, "/var/tmp/");
  AddBackslash(path);
  EXPECT_EQ(path, "/var/tmp/");
  std::string empty;
  AddBackslash(empty);
  EXPECT_EQ(empty, "");
  EXPECT_EQ(RemoveBackslash(u"/var/tmp/"), u"/var/tmp");
  EXPECT_EQ(RemoveBackslash(u"/"), u"/");
  EXPECT_EQ(RemoveBackslash(nullptr), u"");
  EXPECT_EQ(ExpandFileName(u"/a/b/../c/./d"), u"/a/c/d");
  EXPECT_EQ(ExpandFileName(u"/../x"), u"/x");
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_EQ(ExpandFileName(u"rel"), AnsiToWide(std::string(cwd) + "/rel"));
}

TEST(Paths, ForceDirectoriesAndTrees) {
  char pattern[] = "/tmp/halcyra-dirs-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  const std::u16string deep = AnsiToWide(root + "/a/b/c/");
  EXPECT_TRUE(ForceDirectories(deep.c_str()));
  struct stat st{};
  EXPECT_EQ(stat((root + "/a/b/c").c_str(), &st), 0);
  EXPECT_TRUE(ForceDirectories(deep.c_str()));
  EXPECT_FALSE(ForceDirectories(u""));
  EXPECT_EQ(GetLastError(), 82u);
  // A file in the way.
  ASSERT_EQ(std::system(("touch '" + root + "/file'").c_str()), 0);
  EXPECT_FALSE(ForceDirectories(AnsiToWide(root + "/file/sub").c_str()));
  // Nothing at or above the root length is created.
  EXPECT_FALSE(CreateDirectoryTree(AnsiToWide(root + "/x"), root.size() + 2));
  std::system(("rm -rf '" + root + "'").c_str());
}

TEST(Modules, ProgramAndLibraryFiles) {
  const std::u16string program = ModuleFileName(nullptr, kModulePath);
  EXPECT_EQ(ModuleFileName(nullptr, kModuleFileNameOnly), u"framework_tests");
  EXPECT_EQ(ModuleFileName(nullptr, kModuleFolderSlash) + u"framework_tests", program);
  EXPECT_EQ(ModuleFileName(nullptr, kModuleFolder) + u"/framework_tests", program);
  EXPECT_EQ(ModuleFileNameA(GetModuleOfAddress(reinterpret_cast<const void*>(&ModuleFileNameA)), kModulePath),
            WideToAnsi(program));
  // A function of the C library that no sanitizer intercepts.
  const ModuleHandle libc = GetModuleOfAddress(reinterpret_cast<const void*>(&gnu_get_libc_version));
  ASSERT_NE(libc, nullptr);
  EXPECT_NE(WideToAnsi(ModuleFileName(libc, kModuleFileNameOnly)).find("libc.so"), std::string::npos);
  EXPECT_EQ(GetModuleOfAddress(nullptr), nullptr);
  // The framework is linked into the test program: its code is the program's.
  EXPECT_EQ(ModuleFileName(GetCurrentModuleHandle(), kModulePath), program);
  EXPECT_NE(GetCurrentModuleHandle(), libc);
  int on_stack = 0;
  EXPECT_EQ(GetModuleOfAddress(&on_stack), nullptr);
  EXPECT_THROW(ModuleFileName(reinterpret_cast<ModuleHandle>(0x10), kModulePath), SystemException);
  EXPECT_EQ(BuildExeRelativeFilePath(u"PlxVCA.so"), ModuleFileName(nullptr, kModuleFolderSlash) + u"PlxVCA.so");

  DynamicLibrary library(u"libz.so.1");
  ASSERT_NE(library.Handle(), nullptr) << library.Error();
  EXPECT_NE(library.Symbol("zlibVersion"), nullptr);
  EXPECT_FALSE(library.SetFileName(u"libdoes-not-exist.so"));
  EXPECT_EQ(library.Handle(), nullptr);
  EXPECT_FALSE(library.Error().empty());

  // The test program carries no version record.
  const TFileVersionInfo info(nullptr);
  EXPECT_EQ(info.Size(), 0u);
  EXPECT_EQ(FileVersionToString(info.Fixed()), "");
  const void* stamp = &info;
  EXPECT_EQ(GetBuildStampResource(nullptr, &stamp), 0u);
  EXPECT_EQ(stamp, nullptr);
  FixedFileInfo fixed{};
  fixed.file_version_ms = 0x00010002;
  fixed.file_version_ls = 0x00030004;
  EXPECT_EQ(FileVersionToString(&fixed), "1.2.3.4");
}

TEST(FileSystems, LargestFileByName) {
  struct Case {
    const char16_t* name;
    uint64_t size;
  };
  const Case cases[] = {{u"ntfs", 0x0000FFFFFFFF0000ull}, {u"exFAT", 0x0002000000000000ull},
                        {u"ReFS", ~uint64_t{0}},          {u"FAT32", 0xFFFFFFFFull},
                        {u"FAT", 0xFFFFFFFFull},          {u"FAT16", 7},
                        {u"NTFS ", 7},                    {u"ext4", 0x0000100000000000ull},
                        {u"XFS", 0x7FFFFFFFFFFFFFFFull},  {u"btrfs", 0x7FFFFFFFFFFFFFFFull}};
  for (const Case& c : cases) EXPECT_EQ(GetFileSystemMaxFileSize(c.name, 7), c.size) << WideToAnsi(c.name);
  std::u16string volume;
  EXPECT_TRUE(GetVolumePath(u"/proc/self/status", volume));
  EXPECT_EQ(volume, u"/proc/");
  EXPECT_TRUE(GetVolumePath(u"/no/such/path", volume));
  EXPECT_EQ(volume, u"/");
}

TEST(SystemInfo, RandomBytesAndUpperCase) {
  std::vector<uint8_t> a(64), b(64);
  GenerateRandomBytes(a.data(), a.size());
  GenerateRandomBytes(b.data(), b.size());
  EXPECT_NE(a, b);
  GenerateRandomBytes(nullptr, 0);
  std::string text = "abz AZ 09 \xE4\xFF{";
  Text::UpperCaseAscii(text);
  EXPECT_EQ(text, "ABZ AZ 09 \xE4\xFF{");
}

class ProtectionFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/halcyra-dpapi-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    saved_registry_ = Get("HALCYRA_REGISTRY");
    saved_data_ = Get("XDG_DATA_HOME");
    setenv("HALCYRA_REGISTRY", (root_ + "/registry").c_str(), 1);
    setenv("XDG_DATA_HOME", (root_ + "/data").c_str(), 1);
  }
  void TearDown() override {
    Restore("HALCYRA_REGISTRY", saved_registry_);
    Restore("XDG_DATA_HOME", saved_data_);
    std::system(("rm -rf '" + root_ + "'").c_str());
  }
  static std::string Get(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(1, '=') + value : std::string();
  }
  static void Restore(const char* name, const std::string& saved) {
    if (saved.empty()) {
      unsetenv(name);
    } else {
      setenv(name, saved.c_str() + 1, 1);
    }
  }
  static std::vector<uint8_t> ToVector(const DataBlob& blob) { return {blob.data, blob.data + blob.size}; }

  std::string root_;
  std::string saved_registry_, saved_data_;
};

TEST_F(ProtectionFixture, RoundTripsAndRefusesChanges) {
  const std::string secret = "password";
  const std::string entropy = "salt";
  for (bool user : {false, true}) {
    DataBlob blob;
    ASSERT_TRUE(ProtectData(secret.data(), 8, entropy.data(), 4, user, &blob));
    ASSERT_EQ(blob.size, 6u + 12u + 8u + 16u);
    EXPECT_EQ(std::memcmp(blob.data, "HZDP\x01", 5), 0);
    EXPECT_EQ(blob.data[5], user ? 1 : 0);
    std::vector<uint8_t> protected_bytes = ToVector(blob);
    SecureFreeBlob(&blob);
    EXPECT_EQ(blob.data, nullptr);

    DataBlob plain;
    ASSERT_TRUE(UnprotectData(protected_bytes.data(), static_cast<uint32_t>(protected_bytes.size()), entropy.data(),
                              4, user, &plain));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(plain.data), plain.size), secret);
    SecureFreeBlob(&plain);
    EXPECT_FALSE(UnprotectData(protected_bytes.data(), static_cast<uint32_t>(protected_bytes.size()), "sal", 3, user,
                               &plain));
    EXPECT_FALSE(UnprotectData(protected_bytes.data(), static_cast<uint32_t>(protected_bytes.size()), nullptr, 0,
                               user, &plain));
    for (size_t i = 0; i < protected_bytes.size(); ++i) {
      std::vector<uint8_t> changed = protected_bytes;
      changed[i] ^= 0x01;
      EXPECT_FALSE(UnprotectData(changed.data(), static_cast<uint32_t>(changed.size()), entropy.data(), 4, user, &plain))
          << i;
      EXPECT_EQ(plain.data, nullptr);
    }
    EXPECT_FALSE(UnprotectData(protected_bytes.data(), 20, entropy.data(), 4, user, &plain));
  }
  struct stat machine{}, user_key{};
  ASSERT_EQ(stat((root_ + "/registry/dpapi-machine.key").c_str(), &machine), 0);
  ASSERT_EQ(stat((root_ + "/data/halcyra/dpapi-user.key").c_str(), &user_key), 0);
  EXPECT_EQ(machine.st_mode & 0777, 0644u);
  EXPECT_EQ(user_key.st_mode & 0777, 0600u);
  EXPECT_EQ(machine.st_size, 32);
}

TEST_F(ProtectionFixture, AnotherUserKeyCannotOpen) {
  DataBlob blob;
  ASSERT_TRUE(ProtectData("x", 1, nullptr, 0, true, &blob));
  std::vector<uint8_t> bytes = ToVector(blob);
  SecureFreeBlob(&blob);
  setenv("XDG_DATA_HOME", (root_ + "/other").c_str(), 1);
  DataBlob plain;
  EXPECT_FALSE(UnprotectData(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr, 0, true, &plain));
}

TEST_F(ProtectionFixture, ConcurrentFirstUseAgreesOnOneKey) {
  std::vector<std::vector<uint8_t>> blobs(8);
  std::vector<std::thread> threads;
  for (auto& bytes : blobs) {
    threads.emplace_back([&bytes] {
      DataBlob blob;
      if (ProtectData("k", 1, nullptr, 0, false, &blob)) bytes.assign(blob.data, blob.data + blob.size);
      SecureFreeBlob(&blob);
    });
  }
  for (auto& thread : threads) thread.join();
  for (auto& bytes : blobs) {
    DataBlob plain;
    ASSERT_FALSE(bytes.empty());
    EXPECT_TRUE(UnprotectData(bytes.data(), static_cast<uint32_t>(bytes.size()), nullptr, 0, false, &plain));
    SecureFreeBlob(&plain);
  }
}

TEST_F(ProtectionFixture, SpecialFolders) {
  std::string path;
  ASSERT_TRUE(GetSpecialFolderPath(path, 0x801C, "Sub"));
  EXPECT_EQ(path, root_ + "/data/Sub");
  struct stat st{};
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  ASSERT_TRUE(GetSpecialFolderPath(path, 0x401C, "Other"));
  EXPECT_EQ(path, root_ + "/data/Other");
  EXPECT_NE(stat(path.c_str(), &st), 0);
  ASSERT_TRUE(GetSpecialFolderPath(path, 0x1C, "Made"));
  EXPECT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_FALSE(GetSpecialFolderPath(path, 0x05, nullptr));
  EXPECT_EQ(path, "");
  EXPECT_EQ(GetLastError(), 3u);
  EXPECT_FALSE(GetSpecialFolderPath(path, 0x1C, "../escape"));
}

TEST(SystemInfo, AccountsAndHost) {
  bool administrator = true;
  EXPECT_EQ(IsUserAdministrator(administrator, "root"), 0u);
  EXPECT_TRUE(administrator);
  EXPECT_EQ(IsUserAdministrator(administrator, "no-such-account-here"), 1332u);
  EXPECT_FALSE(administrator);
  EXPECT_EQ(IsUserAdministrator(administrator), 0u);
  EXPECT_EQ(administrator, geteuid() == 0 || administrator);
  std::u16string user;
  GetUserNameText(user);
  EXPECT_NE(user.find(u'\\'), std::u16string::npos);
  std::u16string computer;
  GetComputerNameText(computer);
  EXPECT_FALSE(computer.empty());
}

TEST(Addresses, TextFunctions) {
  struct Case {
    const char* text;
    bool split;
    const char* host;
    const char* port;
    int32_t port_part;
  };
  const Case cases[] = {{"10.1.2.3:554", true, "10.1.2.3", "554", 554},
                        {"10.1.2.3", false, "10.1.2.3", "0", -1},
                        {"host:", false, "host:", "0", -1},
                        {":554", false, ":554", "0", -1},
                        {"a:b:80", true, "a:b", "80", 80},
                        {"cam:x1", true, "cam", "x1", -1}};
  for (const Case& c : cases) {
    std::string host, port;
    EXPECT_EQ(SplitHostPort(std::string_view(c.text), host, port), c.split) << c.text;
    EXPECT_EQ(host, c.host);
    EXPECT_EQ(port, c.port);
    EXPECT_EQ(PortPart(c.text), c.port_part) << c.text;
    EXPECT_EQ(HostPart(c.text), c.host);
  }
  EXPECT_TRUE(IsDottedIPv4("10.1.2.3"));
  EXPECT_FALSE(IsDottedIPv4("255.255.255.255"));
  EXPECT_FALSE(IsDottedIPv4("10.1.2"));
  EXPECT_TRUE(IsIPv4Literal("10.1.2.3:80"));
  EXPECT_FALSE(IsIPv4Literal("camera:80"));
  const EndpointText e = IPAddress::MakeEndpointText(u"camera", 80);
  EXPECT_EQ(e.full, u"camera:80");
  EXPECT_EQ(e.host, u"camera");
  EXPECT_EQ(e.port, 80);
  EXPECT_EQ(IPAddress::MakeEndpointText(u"camera:554", 80).port, 554);
}

TEST(Addresses, ResolvesAndKeepsWholeAddresses) {
  IPAddress address(u"10.1.2.3:554");
  EXPECT_EQ(address.IPv4Text(), "10.1.2.3");
  EXPECT_EQ(address.Port(), 554);
  EXPECT_EQ(address.GetResolvedName(), u"10.1.2.3:554");
  EXPECT_EQ(address.AddressLength(), 16);
  // An IPv6 result keeps its whole socket address.
  IPAddress v6(u"[::1]:554");
  EXPECT_EQ(v6.FamilyKind(), IPAddress::kAnyFamily);
  EXPECT_EQ(v6.AddressLength(), static_cast<int32_t>(sizeof(sockaddr_in6)));
  EXPECT_EQ(v6.Address()->sa_family, AF_INET6);
  const IPAddress from_v6(v6.Address(), static_cast<socklen_t>(v6.AddressLength()));
  EXPECT_EQ(from_v6.GetText(), u"[::1]:554");
  EXPECT_EQ(from_v6.Port(), 554);
  EXPECT_EQ(IPAddress(nullptr, 0).GetText(), u"invalid_ip_address");
  IPAddress empty(u"");
  EXPECT_EQ(empty.GetResolvedName(), u"#resolve failed#");
  EXPECT_TRUE(IPAddress(u"127.0.0.1").IsLocal());
  EXPECT_FALSE(IPAddress(u"192.0.2.1").IsLocal());
  LocalAddressList list;
  ASSERT_TRUE(list.Refresh());
  ASSERT_TRUE(list.Refresh());
  bool loopback = false;
  for (const EndpointText& entry : list.Entries()) {
    loopback = loopback || entry.full == u"127.0.0.1";
    EXPECT_TRUE(IPAddress(entry.full).IsLocal()) << WideToAnsi(entry.full);
  }
  EXPECT_TRUE(loopback);
}

struct Recorder : IThreadLocalDeletor {
  Recorder(std::vector<int>* log, int id) : log_(log), id_(id) {}
  ~Recorder() override { log_->push_back(id_); }
  std::vector<int>* log_;
  int id_;
};

TEST(ThreadLocalDeletors, RunNewestFirstWhenTheThreadEnds) {
  std::vector<int> log;
  std::thread([&] {
    for (int id : {1, 2, 3}) ThreadLocalDeletorRegistry::Register(new Recorder(&log, id));
  }).join();
  EXPECT_EQ(log, (std::vector<int>{3, 2, 1}));
  std::thread([] { ThreadLocalDeletorRegistry::RunCurrentThread(); }).join();
  EXPECT_EQ(log.size(), 3u);
}

struct Counter {
  int value;
  static inline std::atomic<int> destroyed{0};
  ~Counter() { ++destroyed; }
};

TEST(ThreadLocalDeletors, ThreadLocalValuesArePerThreadAndFreed) {
  static ThreadLocal<Counter> counter;
  Counter::destroyed = 0;
  counter.Get().value = 5;
  int other_start = -1;
  std::thread([&] {
    other_start = counter.Get().value;
    counter.Get().value = 9;
  }).join();
  EXPECT_EQ(other_start, 0);
  EXPECT_EQ(Counter::destroyed, 1);
  EXPECT_EQ(counter.Get().value, 5);
  ThreadLocalDeletorRegistry::RunCurrentThread();
  EXPECT_EQ(Counter::destroyed, 2);
  EXPECT_EQ(counter.Get().value, 0);
}

// The id is kept per thread; another thread and a forked child get their own.
TEST(ThreadIds, KernelIdPerThreadAndInForkedChild) {
  const uint32_t mine = GetCurrentThreadId();
  EXPECT_EQ(mine, static_cast<uint32_t>(gettid()));
  EXPECT_EQ(GetCurrentThreadId(), mine);
  uint32_t other = 0;
  uint32_t other_kernel = 0;
  std::thread([&] {
    other = GetCurrentThreadId();
    other_kernel = static_cast<uint32_t>(gettid());
  }).join();
  EXPECT_EQ(other, other_kernel);
  EXPECT_NE(other, mine);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(GetCurrentThreadId() == static_cast<uint32_t>(gettid()) && GetCurrentThreadId() != mine ? 0 : 1);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
}  // namespace Zantor
