// The remote server's records, settings and states without a peer; the
// connect and login against a platform server are in
// tests/acceptance/test_plxdbi_remote_server.py.
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compat/registry.h"
#include "framework/base/exception.h"
#include "platform/dbi/data/dbi_errors.h"
#include "platform/dbi/include/PlxDBI.h"
#include "platform/dbi/server/connect_params.h"
#include "platform/dbi/server/remote_server.h"
#include "platform/dbi/server/tests/password_test_support.h"

namespace {

using Zantor::ReferencePointer;

std::string Text(const WipedBytes& bytes) { return std::string(bytes.Bytes().begin(), bytes.Bytes().end()); }

// Two pages, the second unreadable.
class GuardedPage {
 public:
  GuardedPage() {
    size_ = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    memory_ = static_cast<uint8_t*>(mmap(nullptr, 2 * size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                                         -1, 0));
    EXPECT_NE(memory_, MAP_FAILED);
    EXPECT_EQ(mprotect(memory_ + size_, size_, PROT_NONE), 0);
  }
  ~GuardedPage() { munmap(memory_, 2 * size_); }
  uint8_t* Page() { return memory_; }
  size_t Size() const { return size_; }

 private:
  uint8_t* memory_;
  size_t size_;
};

TEST(ConnectParams, EntropyIsTheGivenBytesOrATextOfAtMostOneMebibyte) {
  const uint8_t bytes[] = {0x01, 0x00, 0x02};
  EXPECT_EQ(EntropyBytes(bytes, 3).Bytes(), std::vector<uint8_t>(bytes, bytes + 3));
  EXPECT_TRUE(EntropyBytes(nullptr, 3).Empty());
  EXPECT_EQ(Text(EntropyBytes("Salz\0Rest", 0)), "Salz");

  std::vector<char> text(kEntropyTextLimit + 1, 'e');
  text.back() = '\0';
  EXPECT_EQ(EntropyBytes(text.data(), 0).Bytes().size(), kEntropyTextLimit);
  text.back() = 'e';
  text.push_back('\0');
  EXPECT_TRUE(EntropyBytes(text.data(), 0).Empty());

  GuardedPage guarded;
  std::memset(guarded.Page(), 'g', guarded.Size());
  EXPECT_TRUE(EntropyBytes(guarded.Page() + 10, 0).Empty()) << "runs into unreadable memory";
  guarded.Page()[guarded.Size() - 1] = '\0';
  EXPECT_EQ(EntropyBytes(guarded.Page() + 10, 0).Bytes().size(), guarded.Size() - 11);
  EXPECT_TRUE(EntropyBytes(guarded.Page() + guarded.Size(), 0).Empty());
}

TEST(ConnectParams, LoginPasswordsAreLimitedTo4096Characters) {
  std::string password(4096, 'N');
  EXPECT_EQ(EncodedPasswordBytes(password.c_str(), 4096).Bytes().size(), 4096u);
  password += 'x';
  EXPECT_TRUE(EncodedPasswordBytes(password.c_str(), 4096).Empty());
  EXPECT_EQ(EncodedPasswordBytes(password.c_str()).Bytes().size(), 4097u);
  EXPECT_TRUE(EncodedPasswordBytes(nullptr).Empty());
}

class RemoteServerTest : public PasswordTest {
 protected:
  void SetAlgorithm(uint32_t value) {
    compat::RegistryKey key;
    ASSERT_EQ(compat::RegistryKey::Create(compat::RegistryHive::kLocalMachine, kPlxDbiRegistryPath, &key),
              compat::RegistryStatus::kOk);
    ASSERT_EQ(key.WriteDword("TcpCryptAlgorithm", value), compat::RegistryStatus::kOk);
  }

  ReferencePointer<TPlxRemoteServer> server_{new TPlxRemoteServer(u"Zentrale")};
};

TEST_F(RemoteServerTest, AlgorithmFromTheRecordOrTheSetting) {
  // given, setting (0: none), resolved
  const struct {
    int32_t given;
    uint32_t setting;
    int32_t resolved;
  } cases[] = {{0, 0, 2}, {1, 3, 1}, {3, 0, 3}, {0, 1, 1}, {0, 3, 3}, {0, 7, 2}, {7, 3, 2}, {-1, 0, 2}};
  for (const auto& c : cases) {
    if (c.setting != 0) SetAlgorithm(c.setting);
    EXPECT_EQ(ResolveConnectAlgorithm(c.given), c.resolved) << c.given << " " << c.setting;
  }
  SetAlgorithm(0);
  EXPECT_EQ(ResolveConnectAlgorithm(0), 2);
}

TEST_F(RemoteServerTest, LoginResultsMapToConnectResults) {
  const std::pair<int32_t, int32_t> cases[] = {{2, 306}, {3, 302},  {4, 302},  {5, 302},  {6, 302},
                                               {7, 303}, {8, 307},  {9, 308},  {10, 309}, {11, 310},
                                               {12, 311}, {1, 300}, {13, 300}, {-1, 300}};
  for (const auto& [code, connect] : cases) {
    Zantor::LoginResult result;
    result.result_code = code;
    result.command_version = 304;
    EXPECT_EQ(server_->ApplyLoginResult({}, result), connect) << code;
    EXPECT_EQ(server_->GetServerCommandVersion(), 0) << code;
  }
  Zantor::LoginResult accepted;
  accepted.result_code = 0;
  accepted.command_version = 304;
  accepted.internal_switch = 1;
  accepted.async = true;
  accepted.user_id.data1 = 7;
  EXPECT_EQ(server_->ApplyLoginResult({}, accepted), 0);
  Zantor::Guid user_id{};
  EXPECT_TRUE(server_->GetMainUserID(user_id));
  EXPECT_EQ(user_id, accepted.user_id);
  EXPECT_EQ(server_->GetServerCommandVersion(), 304);
  EXPECT_TRUE(server_->SupportsInternalSwitch());
  EXPECT_TRUE(server_->AsyncRequests());
  EXPECT_EQ(server_->GetRemoteServer(304), server_.Get());

  server_->ResetConnection();
  EXPECT_FALSE(server_->GetMainUserID(user_id));
  EXPECT_EQ(user_id, Zantor::Guid{});
  EXPECT_EQ(server_->GetServerCommandVersion(), 0);
  EXPECT_FALSE(server_->SupportsInternalSwitch());
  EXPECT_FALSE(server_->AsyncRequests());
}

TEST_F(RemoteServerTest, FreshServerIsNotConnected) {
  int32_t reason = 0;
  EXPECT_FALSE(server_->Connected(&reason));
  EXPECT_EQ(reason, -1);
  EXPECT_EQ(server_->GetLoginRandomString(), u"");
  EXPECT_FALSE(server_->IsLocalServer());
  TPlxServerLoginParams login{};
  login.Size = sizeof login;
  EXPECT_EQ(server_->Login(&login), 0x7FFFFFFF);
  EXPECT_EQ(server_->GetConnectResult(0, nullptr), 0x7FFFFFFF);
  server_->Disconnect(2000);
  EXPECT_FALSE(server_->Connected(&reason));
  EXPECT_EQ(reason, -1);

  TPlxServerConnectParams record{};
  record.Size = sizeof record;
  record.Address = u"10.1.2.3:13003";
  server_->SetConnectParams(&record, 2, 0);
  try {
    server_->IsLocalConnection();
    ADD_FAILURE() << "no error";
  } catch (const EDBINotConnected& e) {
    EXPECT_EQ(e.ClassValue(), kDBIClassNotConnected);
    EXPECT_EQ(e.Message(), "Connection Zentrale [10.1.2.3:13003] not connected.");
  }
  EXPECT_THROW(server_->Login(nullptr), Zantor::ZantorException);
  EXPECT_THROW(server_->SetConnectParams(nullptr, 2, 0), Zantor::ZantorException);
}

TEST_F(RemoteServerTest, RefusedDialRecordKeepsTheParameters) {
  TPlxServerConnectParams record{};
  record.Size = sizeof record;
  record.Address = u"first";
  server_->SetConnectParams(&record, 2, 0);
  std::vector<uint8_t> dial(2000);
  const uint32_t size = static_cast<uint32_t>(dial.size());
  std::memcpy(dial.data(), &size, sizeof size);
  record.DialParams = dial.data();
  record.Address = u"second";
  try {
    server_->SetConnectParams(&record, 2, 0);
    ADD_FAILURE() << "no error";
  } catch (const Zantor::ZantorException& e) {
    EXPECT_EQ(e.Message(), "Invalid struct sizemust be in range between: 2112 and 16384");
  }
  EXPECT_EQ(server_->Host(), u"first");
  EXPECT_EQ(server_->DialLink().DialParams().Used(), 0u);
}

TEST_F(RemoteServerTest, ConnectThreadIsNamedAndStartsDisconnected) {
  TRemoteConnectThread& thread = server_->RemoteConnectThread();
  EXPECT_EQ(thread.Name(), "TRemoteConnectThread");
  EXPECT_EQ(thread.DialState(), TRemoteConnectThread::kDialDisconnected);
  EXPECT_EQ(thread.DialError(), 0u);
}

}  // namespace
