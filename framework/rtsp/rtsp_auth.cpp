// Basic and Digest authorization of the RTSP client (Digest without qop).
#include <cstring>

#include "framework/base/base64.h"
#include "framework/base/digests.h"
#include "framework/base/text_convert.h"
#include "framework/comm/http_support.h"
#include "framework/rtsp/rtsp_client.h"

namespace Zantor {

namespace {

// The text after the first `opening` up to the next quotation mark (or the
// end of the answer, or a line end); empty without `opening`.
std::string QuotedValue(const std::string& answer, const char* opening) {
  const size_t at = answer.find(opening);
  if (at == std::string::npos) return {};
  const size_t from = at + std::strlen(opening);
  const size_t to = answer.find_first_of("\"\r\n", from);
  return answer.substr(from, to == std::string::npos ? std::string::npos : to - from);
}

// Overwrites a text's bytes before it is released.
template <class Text>
void Wipe(Text& text) {
  volatile auto* at = text.data();
  for (size_t i = 0; i < text.size(); ++i) at[i] = 0;
  text.clear();
}

}  // namespace

std::string RtspClient::OpenPassword() const {
  std::u16string wide = CredentialPasswordText(password);
  std::string clear = WideToUtf8(wide);
  Wipe(wide);
  return clear;
}

void RtspClient::ParseAuthenticateChallenge(const Buffer& answer) {
  const std::string text(reinterpret_cast<const char*>(answer.Data()), answer.DataSize());
  basicRealm = QuotedValue(text, "WWW-Authenticate: Basic realm=\"");
  digestRealm = QuotedValue(text, "WWW-Authenticate: Digest realm=\"");
  nonce = QuotedValue(text, "nonce=\"");
  basicCredentials = basicRealm.empty() ? std::string() : BuildBasicCredentials();
}

std::string RtspClient::BuildBasicCredentials() const {
  std::string password_text = OpenPassword();
  std::string clear = userName + ":" + password_text;
  const std::string encoded = Base64Encode(clear);
  Wipe(password_text);
  Wipe(clear);
  return encoded;
}

std::string RtspClient::BuildDigestAuthorization(const std::string& method, const std::string& uri) const {
  std::string clear = OpenPassword();
  const std::string response = ComputeDigestResponse(userName, digestRealm, clear, nonce, method, uri);
  Wipe(clear);
  return "Authorization: Digest username=\"" + userName + "\", realm=\"" + digestRealm + "\", nonce=\"" + nonce +
         "\", uri=\"" + uri + "\", response=\"" + response + "\"\r\n";
}

std::string RtspClient::ComputeDigestResponse(const std::string& user, const std::string& realm,
                                              const std::string& password, const std::string& nonce,
                                              const std::string& method, const std::string& uri) {
  std::string first = user + ":" + realm + ":" + password;
  const std::string ha1 = Md5Hex(first.data(), first.size());
  Wipe(first);
  const std::string second = method + ":" + uri;
  const std::string ha2 = Md5Hex(second.data(), second.size());
  const std::string last = ha1 + ":" + nonce + ":" + ha2;
  return Md5Hex(last.data(), last.size());
}

std::string RtspClient::Md5Hex(const void* bytes, size_t length) {
  uint8_t digest[16];
  Md5Digest(bytes, length, digest);
  char text[33];
  return Md5HexText(text, digest) ? std::string(text, 32) : std::string();
}

}  // namespace Zantor
