#include <gssapi/gssapi.h>
#include <gssapi/gssapi_ext.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "compat/registry.h"
#include "compat/tests/temp_dir.h"
#include "framework/base/base64.h"
#include "framework/base/buffer_pool.h"
#include "framework/comm/http_response.h"
#include "framework/comm/ntlm.h"
#include "framework/comm/tests/channel_support.h"

namespace Zantor {
namespace {

using channel_test::NewBuffer;

std::string TextOf(const Buffer& buffer) {
  return std::string(reinterpret_cast<const char*>(buffer.Data()), buffer.DataSize());
}

const char kChallenge[] =
    "HTTP/1.1 401 Unauthorized\r\n"
    "Cache-Control: private, max-age=0, no-cache\r\n"
    "Content-Length: 0\r\n"
    "Content-Type: text/html\r\n"
    "Connection: Keep-Alive\r\n"
    "WWW-Authenticate: NTLM\r\n"
    "\r\n";

TEST(HttpResponseTest, WritesExactBytes) {
  const struct {
    const char* name;
    const char* body;
    const char* extra;
    const char* content_type;
    int32_t status;
    const char* reason;
    const char* extra_header;
    const char* expected;
  } cases[] = {
      {"200 ignores the reason", "abc", nullptr, "text/plain", 200, "Whatever", nullptr,
       "HTTP/1.1 200 OK\r\nCache-Control: private, max-age=0, no-cache\r\nContent-Length: 3\r\n"
       "Content-Type: text/plain\r\n\r\nabc"},
      {"challenge", nullptr, nullptr, "text/html", 401, "Unauthorized",
       "Connection: Keep-Alive\r\nWWW-Authenticate: NTLM", kChallenge},
      {"no reason, negative status", "", nullptr, "text/html", -5, nullptr, nullptr,
       "HTTP/1.1 -5 Not supported\r\nCache-Control: private, max-age=0, no-cache\r\nContent-Length: 0\r\n"
       "Content-Type: text/html\r\n\r\n"},
      {"extra bytes follow the body and count", "body", "-extra", "x/y", 404, "Not Found", "X-A: 1",
       "HTTP/1.1 404 Not Found\r\nCache-Control: private, max-age=0, no-cache\r\nContent-Length: 10\r\n"
       "Content-Type: x/y\r\nX-A: 1\r\n\r\nbody-extra"},
  };
  for (const auto& c : cases) {
    Buffer::PtrType buffer = NewBuffer({'<'});
    WriteHttpResponse(*buffer, c.body, c.body ? std::strlen(c.body) : 0, c.extra, c.extra ? std::strlen(c.extra) : 0,
                      c.content_type, c.status, c.reason, c.extra_header);
    EXPECT_EQ(TextOf(*buffer), std::string("<") + c.expected) << c.name;
  }
}

TEST(HttpResponseTest, DefaultPageIsA200WithItsOwnLength) {
  Buffer::PtrType buffer = NewBuffer();
  WriteHttpResponse(*buffer, kDefaultHandlerPage, std::strlen(kDefaultHandlerPage), nullptr, 0, "text/html", 200,
                    nullptr, nullptr);
  const std::string body =
      "<P align=\"center\"><STRONG><FONT color=\"#ff3333\">ZANTOR DEFAULT HANDLER - HTTP PROTOCOL NOT "
      "SUPPORTED</FONT></STRONG></P>";
  EXPECT_EQ(TextOf(*buffer), "HTTP/1.1 200 OK\r\nCache-Control: private, max-age=0, no-cache\r\nContent-Length: " +
                                 std::to_string(body.size()) + "\r\nContent-Type: text/html\r\n\r\n" + body);
  EXPECT_EQ(body.size(), 120u);
}

TEST(NtlmTokenTest, FindsTheWordAfterTheScheme) {
  const struct {
    const char* request;
    bool found;
    const char* token;
  } cases[] = {
      {"GET / HTTP/1.1\r\nAuthorization: NTLM TlRMTVNTUAAB\r\n\r\n", true, "TlRMTVNTUAAB"},
      {"GET / HTTP/1.1\r\nauthorization:   ntlm    abc=\r\n\r\n", true, "abc="},
      {"GET / HTTP/1.1\nHost: x\n\nAUTHORIZATION: Ntlm tok\n", true, "tok"},
      {"Authorization: NTLM tok", true, "tok"},  // the token ends with the request
      {"GET / HTTP/1.1\r\nAuthorization: Basic cm9vdDpzZWNyZXQ=\r\n\r\n", false, ""},
      {"GET / HTTP/1.1\r\nAuthorization: NTLM\r\n\r\n", false, ""},
      {"GET / HTTP/1.1\r\nAuthorization: NTLM   \r\n\r\n", false, ""},
      {"GET / HTTP/1.1\r\nX-Authorization: NTLM tok\r\n\r\n", false, ""},
      // Only the first Authorization line counts.
      {"GET / HTTP/1.1\r\nAuthorization: Basic x\r\nAuthorization: NTLM tok\r\n\r\n", false, ""},
      {"GET / HTTP/1.1\r\n\r\n", false, ""},
  };
  for (const auto& c : cases) {
    std::string token = "stale";
    EXPECT_EQ(NTLM::FindToken(c.request, std::strlen(c.request), token), c.found) << c.request;
    EXPECT_EQ(token, c.token) << c.request;
  }
  // The search stays inside the given length.
  const char request[] = "Authorization: NTLM tok";
  std::string token;
  EXPECT_FALSE(NTLM::FindToken(request, std::strlen("Authorization: NTLM"), token));
}

// --- the handshake against a real GSSAPI NTLM initiator ---------------------

gss_OID_desc g_ntlm_oid = {10, const_cast<char*>("\x2b\x06\x01\x04\x01\x82\x37\x02\x02\x0a")};
gss_OID_set_desc g_ntlm_set = {1, &g_ntlm_oid};

bool MechanismInstalled() {
  OM_uint32 minor = 0;
  gss_OID_set mechs = GSS_C_NO_OID_SET;
  if (GSS_ERROR(gss_indicate_mechs(&minor, &mechs))) return false;
  int present = 0;
  gss_test_oid_set_member(&minor, &g_ntlm_oid, mechs, &present);
  gss_release_oid_set(&minor, &mechs);
  return present != 0;
}

// Rewrites a client message into the layout without version field: a
// negotiate message of 32 bytes, an authenticate message whose data follow
// its 64 fixed bytes.
void DropVersion(std::vector<uint8_t>& token) {
  ASSERT_GE(token.size(), 40u);
  if (token[8] == 1) {
    token.resize(32);
    token[15] &= 0xFD;  // no version announced
    return;
  }
  ASSERT_EQ(token[8], 3);
  uint32_t first = UINT32_MAX;
  for (size_t field = 12; field < 60; field += 8) {
    uint32_t offset = 0;
    std::memcpy(&offset, &token[field + 4], 4);
    if (token[field] != 0 || token[field + 1] != 0) first = std::min(first, offset);
  }
  ASSERT_GE(first, 72u);
  token.erase(token.begin() + 64, token.begin() + first);
  for (size_t field = 12; field < 60; field += 8) {
    uint32_t offset = 0;
    std::memcpy(&offset, &token[field + 4], 4);
    if (offset >= first) offset -= first - 64;
    std::memcpy(&token[field + 4], &offset, 4);
  }
}

// The client side of NTLM, with its account from its own user file.
class Initiator {
 public:
  Initiator(const std::string& user_file, const std::string& user) {
    OM_uint32 minor = 0;
    gss_buffer_desc text = {user.size(), const_cast<char*>(user.data())};
    EXPECT_FALSE(GSS_ERROR(gss_import_name(&minor, &text, GSS_C_NT_USER_NAME, &name_)));
    gss_key_value_element_desc element = {"ntlmssp_keyfile", user_file.c_str()};
    gss_key_value_set_desc store = {1, &element};
    EXPECT_FALSE(GSS_ERROR(gss_acquire_cred_from(&minor, name_, GSS_C_INDEFINITE, &g_ntlm_set, GSS_C_INITIATE,
                                                 &store, &credentials_, nullptr, nullptr)));
    gss_buffer_desc target_text = {4, const_cast<char*>("HTTP")};
    EXPECT_FALSE(
        GSS_ERROR(gss_import_name(&minor, &target_text, GSS_C_NT_HOSTBASED_SERVICE, &target_)));
  }
  ~Initiator() {
    OM_uint32 minor = 0;
    if (context_ != GSS_C_NO_CONTEXT) gss_delete_sec_context(&minor, &context_, GSS_C_NO_BUFFER);
    gss_release_cred(&minor, &credentials_);
    gss_release_name(&minor, &name_);
    gss_release_name(&minor, &target_);
  }

  // The next token in Base64, given the server's token (Base64, empty at
  // first); `shorten` drops the version fields as some clients do.
  std::string Step(const std::string& server_token, bool shorten = false) {
    std::vector<uint8_t> bytes;
    if (!server_token.empty()) {
      EXPECT_TRUE(Base64Decode(server_token, bytes));
    }
    gss_buffer_desc input = {bytes.size(), bytes.data()};
    gss_buffer_desc output = GSS_C_EMPTY_BUFFER;
    OM_uint32 minor = 0;
    const OM_uint32 major =
        gss_init_sec_context(&minor, credentials_, &context_, target_, &g_ntlm_oid, 0, GSS_C_INDEFINITE,
                             GSS_C_NO_CHANNEL_BINDINGS, bytes.empty() ? GSS_C_NO_BUFFER : &input, nullptr, &output,
                             nullptr, nullptr);
    EXPECT_FALSE(GSS_ERROR(major)) << "initiator " << std::hex << major << " " << minor;
    std::vector<uint8_t> token(static_cast<uint8_t*>(output.value),
                               static_cast<uint8_t*>(output.value) + output.length);
    gss_release_buffer(&minor, &output);
    if (shorten) DropVersion(token);
    return Base64Encode(token.data(), token.size(), 0);
  }

 private:
  gss_name_t name_ = GSS_C_NO_NAME;
  gss_name_t target_ = GSS_C_NO_NAME;
  gss_cred_id_t credentials_ = GSS_C_NO_CREDENTIAL;
  gss_ctx_id_t context_ = GSS_C_NO_CONTEXT;
};

std::string Request(const char* header, const std::string& token) {
  return std::string("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n") + header + token + "\r\n\r\n";
}

// The server token of a 401 answer, or "" without one.
std::string ServerToken(const Buffer& reply) {
  const std::string text = TextOf(reply);
  const std::string marker = "WWW-Authenticate: NTLM ";
  const size_t at = text.find(marker);
  if (at == std::string::npos) return std::string();
  const size_t end = text.find("\r\n", at);
  return text.substr(at + marker.size(), end - at - marker.size());
}

class NtlmTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!MechanismInstalled()) GTEST_SKIP() << "the GSSAPI NTLM mechanism (Debian package gss-ntlmssp) is not installed";
    WriteFile("server-users", "HALCYRA:root:secret\nHALCYRA:nobody:secret\nHALCYRA:nosuchaccount:secret\n");
    compat::RegistryKey key;
    compat::RegistryKey::Create(compat::RegistryHive::kLocalMachine, "Software\\Quandrel\\Zantor\\Socket", &key);
    key.WriteString("NtlmUserFile", temp_ / "server-users");
  }

  std::string WriteFile(const char* name, const std::string& text) {
    std::ofstream(temp_ / name) << text;
    return temp_ / name;
  }

  // Runs the whole exchange for the client account; returns Authenticate's last result.
  bool Handshake(NTLM& ntlm, const std::string& domain_user, const std::string& password, bool shorten = false) {
    const size_t slash = domain_user.find('\\');
    Initiator client(WriteFile("client-users", domain_user.substr(0, slash) + ":" + domain_user.substr(slash + 1) +
                                                    ":" + password + "\n"),
                     domain_user);
    Buffer::PtrType reply = NewBuffer();
    std::string request = Request("authorization: ntlm ", client.Step(std::string(), shorten));
    EXPECT_FALSE(ntlm.Authenticate(*reply, request.data(), request.size()));
    EXPECT_EQ(ntlm.State(), NTLM::kHandshake);
    const std::string server_token = ServerToken(*reply);
    EXPECT_EQ(TextOf(*reply).substr(0, 27), "HTTP/1.1 401 Unauthorized\r\n");
    EXPECT_NE(TextOf(*reply).find("\r\nConnection: Keep-Alive\r\nWWW-Authenticate: NTLM " + server_token + "\r\n\r\n"),
              std::string::npos);
    request = Request("Authorization: NTLM ", client.Step(server_token, shorten));
    return ntlm.Authenticate(*reply, request.data(), request.size());
  }

  compat::testing::TempDir temp_;
  compat::testing::ScopedEnv registry_env_{"HALCYRA_REGISTRY", temp_.path()};
};

TEST_F(NtlmTest, RequestsWithoutTokenGetTheChallenge) {
  ReferencePointer<NTLM> ntlm(new NTLM);
  const char* requests[] = {
      "GET / HTTP/1.1\r\n\r\n",
      "GET / HTTP/1.1\r\nAuthorization: Basic cm9vdDpzZWNyZXQ=\r\n\r\n",
      "GET / HTTP/1.1\r\nauthorization: ntlm\r\n\r\n",
  };
  for (const char* request : requests) {
    Buffer::PtrType reply = NewBuffer({'o', 'l', 'd'});
    EXPECT_FALSE(ntlm->Authenticate(*reply, request, std::strlen(request))) << request;
    EXPECT_EQ(TextOf(*reply), kChallenge) << request;
    EXPECT_EQ(ntlm->State(), NTLM::kNoToken);
  }
  EXPECT_FALSE(ntlm->IsAdministrator());
}

TEST_F(NtlmTest, HandshakeAuthenticatesAndChecksTheAccount) {
  const struct {
    const char* user;
    bool administrator;
  } cases[] = {
      {"HALCYRA\\root", true},
      {"HALCYRA\\nobody", false},         // a local account outside the administrators
      {"HALCYRA\\nosuchaccount", false},  // no local account
  };
  for (const auto& c : cases) {
    ReferencePointer<NTLM> ntlm(new NTLM);
    EXPECT_TRUE(Handshake(*ntlm, c.user, "secret")) << c.user;
    EXPECT_EQ(ntlm->State(), NTLM::kAuthenticated);
    EXPECT_EQ(ntlm->IsAdministrator(), c.administrator) << c.user << " as " << ntlm->UserName();
  }
}

TEST_F(NtlmTest, ClientMessagesWithoutVersionFieldsAreAccepted) {
  ReferencePointer<NTLM> ntlm(new NTLM);
  EXPECT_TRUE(Handshake(*ntlm, "HALCYRA\\root", "secret", true));
  EXPECT_TRUE(ntlm->IsAdministrator());
}

TEST_F(NtlmTest, WrongPasswordFailsThenEveryCallIsRefused) {
  ReferencePointer<NTLM> ntlm(new NTLM);
  try {
    Handshake(*ntlm, "HALCYRA\\root", "wrong");
    ADD_FAILURE() << "no exception";
  } catch (const CommunicationException& e) {
    EXPECT_STREQ(e.what(), "Authentication failed");
    EXPECT_EQ(e.ErrorCode(), 2);
    EXPECT_EQ(e.ClassValue(), 7);
  }
  EXPECT_EQ(ntlm->State(), NTLM::kFailed);
  EXPECT_FALSE(ntlm->IsAdministrator());
  Buffer::PtrType reply = NewBuffer();
  const char request[] = "GET / HTTP/1.1\r\n\r\n";
  try {
    ntlm->Authenticate(*reply, request, std::strlen(request));
    ADD_FAILURE() << "no exception";
  } catch (const CommunicationException& e) {
    EXPECT_STREQ(e.what(), "Authorization failed");
    EXPECT_EQ(e.ErrorCode(), 2);
  }
}

TEST_F(NtlmTest, HandshakeWithoutSecondTokenOrWithGarbageFails) {
  const std::string second_requests[] = {
      Request("Authorization: Basic ", "cm9vdDpzZWNyZXQ="),
      Request("Authorization: NTLM ", "!!!"),
      Request("Authorization: NTLM ", "AAAA"),
  };
  for (const std::string& second : second_requests) {
    ReferencePointer<NTLM> ntlm(new NTLM);
    Initiator client(WriteFile("client-users", "HALCYRA:root:secret\n"), "HALCYRA\\root");
    Buffer::PtrType reply = NewBuffer();
    const std::string first = Request("Authorization: NTLM ", client.Step(std::string()));
    EXPECT_FALSE(ntlm->Authenticate(*reply, first.data(), first.size()));
    EXPECT_THROW(ntlm->Authenticate(*reply, second.data(), second.size()), CommunicationException) << second;
    EXPECT_EQ(ntlm->State(), NTLM::kFailed) << second;
  }
}

}  // namespace
}  // namespace Zantor
