#include <deque>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/base/buffer_pool.h"
#include "framework/base/command_id.h"
#include "framework/base/login_exchange.h"
#include "framework/comm/command_result.h"

namespace Zantor {
namespace {

using Bytes = std::vector<uint8_t>;

Buffer::PtrType NewBuffer(const Bytes& bytes = {}) {
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(0);
  buffer->Append(bytes.data(), bytes.size());
  return buffer;
}

Bytes BytesOf(const Buffer& buffer) { return Bytes(buffer.Data(), buffer.Data() + buffer.DataSize()); }

// Bitwise CRC-16 (0x1021, register 0) of the 4 bytes followed by two zero
// bytes' worth of shifting removed: the plain polynomial remainder.
uint16_t Remainder(uint32_t id) {
  uint32_t r = 0;
  for (int i = 0; i < 4; ++i) {
    for (int bit = 7; bit >= 0; --bit) {
      r = (r << 1) | ((id >> (8 * i + bit)) & 1);
      if (r & 0x10000) r ^= 0x11021;
    }
  }
  return uint16_t(r);
}

TEST(CommandId, BytesAndCheckValues) {
  struct Case {
    uint8_t group;
    uint32_t command;
    Bytes bytes;
  } cases[] = {
      {0, 0, {0x66, 0, 0, 0, 0, 0, 0}},
      {0, 2, {0x66, 2, 0, 0, 0, 0x62, 0x66}},
      {1, 5, {0x66, 5, 0, 0, 1, 0xF4, 0xFF}},
  };
  for (const Case& c : cases) {
    Buffer::PtrType buffer = NewBuffer();
    Client::WriteCommandId(*buffer, c.group, c.command);
    EXPECT_EQ(BytesOf(*buffer), c.bytes) << int(c.group) << ":" << c.command;
  }
  std::mt19937 rng(47);
  for (int i = 0; i < 2000; ++i) {
    const uint32_t id = rng();
    ASSERT_EQ(CommandIdCheckValue(id), Remainder(id)) << id;
  }
  EXPECT_THROW(MakeCommandId(0, 0x1000000), ZantorException);
}

TEST(CommandId, ReaderRefusesWithoutConsuming) {
  Buffer::PtrType buffer = NewBuffer();
  Client::WriteCommandId(*buffer, 0xAB, 0x123456);
  buffer->AppendUInt8(9);
  uint8_t group = 0;
  uint32_t command = 0;
  for (uint32_t index : {0u, 1u, 4u, 5u, 6u}) {
    Buffer::PtrType bad = NewBuffer(BytesOf(*buffer));
    bad->Data()[index] ^= 0x40;
    EXPECT_FALSE(Client::ReadCommandHeader(*bad, group, command)) << index;
    EXPECT_EQ(bad->ReadOffset(), 0u);
  }
  Buffer::PtrType short_one = NewBuffer(Bytes(buffer->Data(), buffer->Data() + 6));
  EXPECT_FALSE(Client::ReadCommandHeader(*short_one, group, command));
  ASSERT_TRUE(Client::ReadCommandHeader(*buffer, group, command));
  EXPECT_EQ(group, 0xAB);
  EXPECT_EQ(command, 0x123456u);
  EXPECT_EQ(buffer->Remaining(), 1u);
}

TEST(CommandId, IdReaderSkipsTheCheckValueAndRaisesWhenCut) {
  // bytes, read, group, command, bytes left (-1: raises)
  const struct {
    const char* what;
    Bytes bytes;
    bool read;
    uint8_t group;
    uint32_t command;
    int left;
  } cases[] = {
      {"group 6 command 10", {0x66, 0x0A, 0, 0, 0x06, 0xCD, 0xEF, 5}, true, 6, 10, 1},
      {"check value not compared", {0x66, 0x0D, 0, 0, 0x06, 0, 0}, true, 6, 13, 0},
      {"24-bit command", {0x66, 0x56, 0x34, 0x12, 0xAB, 1, 2, 3, 4}, true, 0xAB, 0x123456, 2},
      {"another marker", {0x65, 0x0A, 0, 0, 0x06, 0xCD, 0xEF}, false, 0, 0, 6},
      {"marker only", {0x66}, false, 0, 0, -1},
      {"cut in the id", {0x66, 0x0A, 0}, false, 0, 0, -1},
      {"cut in the check value", {0x66, 0x0A, 0, 0, 0x06, 0xCD}, false, 0, 0, -1},
      {"empty", {}, false, 0, 0, -1},
  };
  for (const auto& c : cases) {
    Buffer::PtrType buffer = NewBuffer(c.bytes);
    uint8_t group = 0;
    uint32_t command = 0;
    if (c.left < 0) {
      try {
        Client::ReadCommandId(*buffer, group, command);
        ADD_FAILURE() << c.what;
      } catch (const BufferException& e) {
        EXPECT_EQ(e.Message(), "read failed - not enough bytes in buffer") << c.what;
      }
      continue;
    }
    EXPECT_EQ(Client::ReadCommandId(*buffer, group, command), c.read) << c.what;
    EXPECT_EQ(group, c.group) << c.what;
    EXPECT_EQ(command, c.command) << c.what;
    EXPECT_EQ(buffer->Remaining(), static_cast<uint32_t>(c.left)) << c.what;
  }
}

// Answers each request with the next prepared buffer (null: no answer).
class ScriptedConnection : public LoginConnection {
 public:
  std::deque<Buffer::PtrType> answers;
  std::vector<Bytes> requests;
  bool compression = false;
  std::optional<std::u16string> address;

  Buffer::PtrType SendRequest(const Buffer::PtrType& request) override {
    requests.push_back(BytesOf(*request));
    if (answers.empty()) return {};
    Buffer::PtrType answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void EnableCompression() override { compression = true; }
  std::optional<std::u16string> LocalAddressText() const override { return address; }
};

Buffer::PtrType FailureAnswer() {
  ServerExceptionInfo info;
  info.errorclass = 8;
  info.errorcode = 3;
  info.originalclass = "Zantor::EZantorCryptography";
  info.description = u"Invalid AuthenticationKeySet!";
  Buffer::PtrType answer = NewBuffer();
  info.WriteToBuffer(*answer);
  return answer;
}

TEST(LoginExchange, ChallengeFailuresReachTheCaller) {
  ScriptedConnection connection;
  connection.answers.push_back(FailureAnswer());
  try {
    RequestLoginChallenge(connection);
    FAIL() << "no exception";
  } catch (const ServerException& e) {
    EXPECT_EQ(e.ErrorCode(), 3);
    EXPECT_EQ(e.ClassValue(), 8);
    EXPECT_EQ(e.Message(), "Invalid AuthenticationKeySet!");
    EXPECT_EQ(e.ClassText(), "Zantor::EZantorCryptography");
  }
  EXPECT_EQ(connection.requests[0], (Bytes{0x66, 0, 0, 0, 0, 0, 0, 0x0C, 4, 0, 0, 0, 0x2A, 0, 0, 0}));

  connection.answers.push_back(NewBuffer());  // no status byte
  EXPECT_THROW(RequestLoginChallenge(connection), BufferException);
  try {
    RequestLoginChallenge(connection);  // no answer
    FAIL() << "no exception";
  } catch (const CommandResultException& e) {
    const CommandResultException copy = e;
    EXPECT_EQ(copy.ErrorCode(), 3);
    EXPECT_EQ(copy.ClassValue(), 3);
    EXPECT_EQ(copy.Description(), "");
    EXPECT_EQ(std::string(copy.what()).rfind("timeout in receiving command: ", 0), 0u);
  }
}

// The value list of a login request (group 0, command 2).
ValueList SentLogin(const Bytes& request) {
  Buffer::PtrType sent = NewBuffer(request);
  uint8_t group = 9;
  uint32_t command = 0;
  EXPECT_TRUE(Client::ReadCommandHeader(*sent, group, command));
  EXPECT_EQ(command, 2u);
  ValueList login;
  login.ReadFromBuffer(*sent);
  return login;
}

TEST(LoginExchange, SendLoginParsesTheAnswerAndNeverRaises) {
  ScriptedConnection connection;
  Buffer::PtrType answer = NewBuffer({1});
  answer->WriteString("welcome");
  Variant(int32_t(0)).WriteToBuffer(*answer);
  Variant(int32_t(4)).WriteToBuffer(*answer);
  ValueList result_list("loginResult");
  result_list.Add("zip", uint32_t(2));
  result_list.Add("cmdver", int32_t(3));
  result_list.WriteToBuffer(*answer);
  connection.answers.push_back(answer);
  connection.address = u"127.0.0.1";

  LoginResult result = SendLogin(connection, ValueList("login"));
  EXPECT_EQ(result.result_code, 0);
  EXPECT_EQ(result.second_code, 4);
  EXPECT_EQ(result.answer_text, "welcome");
  EXPECT_EQ(result.command_version, 3);
  EXPECT_EQ(result.user_id, Guid());  // no "userid"
  EXPECT_TRUE(connection.compression);

  const ValueList login = SentLogin(connection.requests[0]);
  EXPECT_EQ(login.Name(), "login");
  EXPECT_EQ(login.Get("adt_lip").ConvertToString(), "127.0.0.1");

  for (Buffer::PtrType failing : {FailureAnswer(), Buffer::PtrType()}) {
    connection.answers.clear();
    if (failing) connection.answers.push_back(failing);
    result = SendLogin(connection, ValueList("login"));
    EXPECT_EQ(result.result_code, 5);
    EXPECT_EQ(result.second_code, -1);
    EXPECT_EQ(result.answer_text, "");
  }
}

TEST(LoginExchange, GivenDigestsGoWithoutAChallenge) {
  const auto scramble = [](const std::u16string& text) { return u"<" + text + u">"; };
  LoginSettings settings;
  const LoginUser first{u"Erster", u"d1"};
  const LoginUser second{u"Zweiter", u"d2"};
  const LoginUser automatic{kAutoLoginUser, u"ignored"};
  const std::vector<std::string> settings_names = {"tp", "bw", "kpalv", "timeo"};
  const std::vector<std::string> appended = {"zip", "appfn", "adt_usr", "adt_cmp"};
  // first, second, the credential names, the "pw" values
  const struct {
    const LoginUser* first;
    const LoginUser* second;
    std::vector<std::string> credentials;
    std::vector<std::string> passwords;
  } cases[] = {
      {&first, nullptr, {"un", "pw"}, {"d1"}},
      {&first, &second, {"un", "pw", "un", "pw"}, {"d1", "d2"}},
      {&automatic, nullptr, {}, {}},
      {&automatic, &second, {"un", "pw", "un", "pw"}, {"ignored", "d2"}},
  };
  for (const auto& c : cases) {
    ScriptedConnection connection;
    LoginWithDigests(connection, *c.first, c.second, settings, scramble);
    ASSERT_EQ(connection.requests.size(), 1u);
    std::vector<std::string> names = settings_names;
    names.insert(names.end(), c.credentials.begin(), c.credentials.end());
    names.insert(names.end(), appended.begin(), appended.end());
    std::vector<std::string> sent_names, sent_passwords;
    for (const ValueList::Entry& entry : SentLogin(connection.requests[0])) {
      sent_names.push_back(entry.name);
      if (entry.name == "pw") sent_passwords.push_back(entry.value.ConvertToString());
    }
    EXPECT_EQ(sent_names, names);
    EXPECT_EQ(sent_passwords, c.passwords);
  }
}

}  // namespace
}  // namespace Zantor
