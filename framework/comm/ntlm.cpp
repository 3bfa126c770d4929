#include "framework/comm/ntlm.h"

#include <gssapi/gssapi.h>
#include <gssapi/gssapi_ext.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "framework/base/base64.h"
#include "framework/base/debug_out_settings.h"
#include "framework/base/registry.h"
#include "framework/base/system_info.h"
#include "framework/comm/http_response.h"
#include "framework/comm/socket_settings.h"

namespace Zantor {

namespace {

gss_OID_desc g_ntlmssp_oid = {10, const_cast<char*>("\x2b\x06\x01\x04\x01\x82\x37\x02\x02\x0a")};
gss_OID_set_desc g_ntlmssp_set = {1, &g_ntlmssp_oid};

bool StartsWithNoCase(const std::string& text, const char* prefix) {
  size_t i = 0;
  for (; prefix[i] != 0; ++i) {
    if (i >= text.size()) return false;
    char a = text[i];
    char b = prefix[i];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 'a' + 'A');
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 'a' + 'A');
    if (a != b) return false;
  }
  return true;
}

std::vector<std::string> Split(const char* text, size_t length, const char* separators) {
  std::vector<std::string> parts;
  std::string current;
  for (size_t i = 0; i < length; ++i) {
    bool cut = false;
    for (const char* s = separators; *s != 0; ++s) cut = cut || text[i] == *s;
    if (!cut) {
      current += text[i];
    } else if (!current.empty()) {
      parts.push_back(std::move(current));
      current.clear();
    }
  }
  if (!current.empty()) parts.push_back(std::move(current));
  return parts;
}

uint32_t Read32(const std::vector<uint8_t>& bytes, size_t at) {
  return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

void Write32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Clients such as curl leave the 8-byte version field out of their messages;
// the mechanism wants it. A negotiate message (type 1) shorter than 40 bytes
// is completed with zeros; an authenticate message (type 3) whose data start
// right after its 64 fixed bytes gets an empty version field there, and its
// six field offsets move by 8. Neither field is covered by the responses.
void CompleteClientMessage(std::vector<uint8_t>& token) {
  static const uint8_t kSignature[8] = {'N', 'T', 'L', 'M', 'S', 'S', 'P', 0};
  if (token.size() < 32 || std::memcmp(token.data(), kSignature, 8) != 0) return;
  const uint32_t type = Read32(token, 8);
  if (type == 1) {
    if (token.size() < 40) token.resize(40, 0);
    return;
  }
  if (type != 3 || token.size() < 64) return;
  constexpr size_t kFields = 12;
  constexpr size_t kFieldCount = 6;
  uint32_t first = UINT32_MAX;
  for (size_t i = 0; i < kFieldCount; ++i) {
    const size_t field = kFields + 8 * i;
    if (token[field] != 0 || token[field + 1] != 0) first = std::min(first, Read32(token, field + 4));
  }
  if (first != 64) return;
  token.insert(token.begin() + 64, 8, 0);
  for (size_t i = 0; i < kFieldCount; ++i) {
    const size_t field = kFields + 8 * i;
    const uint32_t offset = Read32(token, field + 4);
    if (offset >= 64) Write32(token, field + 4, offset + 8);
  }
}

[[noreturn]] void Fail(const char* message) { throw CommunicationAuthenticationException(message); }

}  // namespace

struct NTLM::Gss {
  gss_cred_id_t credentials = GSS_C_NO_CREDENTIAL;
  gss_ctx_id_t context = GSS_C_NO_CONTEXT;
  std::string user;

  void DropContext() {
    OM_uint32 minor = 0;
    if (context != GSS_C_NO_CONTEXT) gss_delete_sec_context(&minor, &context, GSS_C_NO_BUFFER);
    context = GSS_C_NO_CONTEXT;
  }
  ~Gss() {
    DropContext();
    OM_uint32 minor = 0;
    if (credentials != GSS_C_NO_CREDENTIAL) gss_release_cred(&minor, &credentials);
  }
};

std::string NTLM::UserFile() {
  const TWindowsRegistry registry(kLocalMachine, std::string_view(ReadSocketConfigFromWindowsRegistry::kKeyPath),
                                  kKeyRead | kKeyWow64_64Key);
  std::string path;
  if (registry.IsOpen()) registry.ReadString(std::string_view(), "NtlmUserFile", path);
  return path.empty() ? std::string(kDefaultUserFile) : path;
}

NTLM::NTLM() : gss_(std::make_unique<Gss>()) {
  // The mechanism reads the accounts from the file itself; it takes the file
  // per credential through the credential store, so no process-wide setting.
  const std::string file = UserFile();
  gss_key_value_element_desc element = {"ntlmssp_keyfile", file.c_str()};
  gss_key_value_set_desc store = {1, &element};
  // The mechanism takes the store only with a server name: this host's.
  OM_uint32 minor = 0;
  gss_buffer_desc host = {4, const_cast<char*>("HTTP")};
  gss_name_t server = GSS_C_NO_NAME;
  if (GSS_ERROR(gss_import_name(&minor, &host, GSS_C_NT_HOSTBASED_SERVICE, &server))) {
    throw std::runtime_error("Unable to get SecurityStatus");
  }
  const OM_uint32 major = gss_acquire_cred_from(&minor, server, GSS_C_INDEFINITE, &g_ntlmssp_set, GSS_C_ACCEPT,
                                                &store, &gss_->credentials, nullptr, nullptr);
  gss_release_name(&minor, &server);
  if (GSS_ERROR(major)) throw std::runtime_error("Unable to get SecurityStatus");
}

NTLM::~NTLM() = default;

int32_t NTLM::State() {
  ScopedLock lock(lock_);
  return state_;
}

std::string NTLM::UserName() {
  ScopedLock lock(lock_);
  return state_ == kAuthenticated ? gss_->user : std::string();
}

bool NTLM::FindToken(const char* request, size_t length, std::string& token) {
  token.clear();
  if (request == nullptr) return false;
  for (const std::string& line : Split(request, length, "\r\n")) {
    if (!StartsWithNoCase(line, "Authorization")) continue;
    const std::vector<std::string> words = Split(line.data(), line.size(), " ");
    for (size_t i = 0; i < words.size(); ++i) {
      if (!StartsWithNoCase(words[i], "NTLM")) continue;
      if (i + 1 >= words.size()) return false;
      token = words[i + 1];
      return true;
    }
    return false;
  }
  return false;
}

void NTLM::WriteChallenge(Buffer& reply, const std::string& token) {
  std::string header = "Connection: Keep-Alive\r\nWWW-Authenticate: NTLM";
  if (!token.empty()) header += " " + token;
  reply.Clear();
  WriteHttpResponse(reply, nullptr, 0, nullptr, 0, "text/html", 401, "Unauthorized", header.c_str());
}

bool NTLM::Authenticate(Buffer& reply, const char* request, size_t length) {
  ScopedLock lock(lock_);
  if (state_ == kFailed) Fail("Authorization failed");
  if (state_ == kAuthenticated) return true;
  std::string text;
  const bool found = FindToken(request, length, text);
  if (state_ == kNoToken) {
    if (!found) {
      WriteChallenge(reply, std::string());
      return false;
    }
    state_ = kFirstToken;
  }
  std::vector<uint8_t> token;
  if (!found || !Base64Decode(text, token) || token.empty()) {
    state_ = kFailed;
    Fail("Authentication failed");
  }
  if (state_ == kFirstToken) gss_->DropContext();
  CompleteClientMessage(token);
  gss_buffer_desc input = {token.size(), token.data()};
  gss_buffer_desc output = GSS_C_EMPTY_BUFFER;
  gss_name_t source = GSS_C_NO_NAME;
  OM_uint32 minor = 0;
  const OM_uint32 major = gss_accept_sec_context(&minor, &gss_->context, gss_->credentials, &input,
                                                 GSS_C_NO_CHANNEL_BINDINGS, &source, nullptr, &output, nullptr,
                                                 nullptr, nullptr);
  const std::string answer =
      output.length > 0 ? Base64Encode(output.value, output.length, 0) : std::string();
  gss_release_buffer(&minor, &output);
  if (GSS_ERROR(major)) {
    if (source != GSS_C_NO_NAME) gss_release_name(&minor, &source);
    OutputDebugText("NTLM: Unable to get AcceptSecurityContext.\r\n");
    gss_->DropContext();
    state_ = kFailed;
    Fail("Authentication failed");
  }
  if (major != GSS_S_CONTINUE_NEEDED) {
    gss_buffer_desc name = GSS_C_EMPTY_BUFFER;
    gss_->user.clear();
    if (source != GSS_C_NO_NAME && !GSS_ERROR(gss_display_name(&minor, source, &name, nullptr))) {
      gss_->user.assign(static_cast<const char*>(name.value), name.length);
      gss_release_buffer(&minor, &name);
    }
    if (source != GSS_C_NO_NAME) gss_release_name(&minor, &source);
    state_ = kAuthenticated;
    return true;
  }
  if (source != GSS_C_NO_NAME) gss_release_name(&minor, &source);
  // A handshake that asks for more after its second token stays under way:
  // only a complete one authenticates.
  if (state_ == kFirstToken) state_ = kHandshake;
  WriteChallenge(reply, answer);
  return false;
}

bool NTLM::IsAdministrator() {
  ScopedLock lock(lock_);
  if (state_ != kAuthenticated) return false;
  const std::string& user = gss_->user;
  const size_t slash = user.rfind('\\');
  const std::string account = slash == std::string::npos ? user : user.substr(slash + 1);
  if (account.empty()) {
    OutputDebugText("NTLM: Failed to check security context - QuerySecurityContextToken.\r\n");
    return false;
  }
  bool administrator = false;
  if (IsUserAdministrator(administrator, account.c_str()) != 0) {
    OutputDebugText("NTLM: Failed to check security context - Zantor::IsUserInAdminGroup.\r\n");
    return false;
  }
  return administrator;
}

}  // namespace Zantor
