#include "framework/http/win_http_request.h"

#include <string.h>

#include <cstring>

#include <algorithm>

#include "compat/socket_errors.h"
#include "framework/base/buffer_pool.h"
#include "framework/base/text_convert.h"
#include "framework/comm/http_support.h"
#include "framework/http/http_transfer.h"

namespace Zantor {

namespace {

constexpr int32_t kErrorInvalidHandle = 6;

long CurlAuthOf(int32_t scheme) {
  switch (scheme) {
    case kHttpAuthBasic:
      return static_cast<long>(CURLAUTH_BASIC);
    case kHttpAuthNtlm:
      return static_cast<long>(CURLAUTH_NTLM);
    case kHttpAuthDigest:
      return static_cast<long>(CURLAUTH_DIGEST);
    case kHttpAuthNegotiate:
      return static_cast<long>(CURLAUTH_NEGOTIATE);
    default:
      return static_cast<long>(CURLAUTH_NONE);  // Passport does not exist here
  }
}

const char* HeaderName(HttpHeaderQuery which) {
  switch (which) {
    case HttpHeaderQuery::kConnection:
      return "Connection";
    case HttpHeaderQuery::kLocation:
      return "Location";
    case HttpHeaderQuery::kContentType:
      return "Content-Type";
    case HttpHeaderQuery::kRawHeadersCrLf:
      break;
  }
  return nullptr;
}

Buffer::PtrType Take(Buffer::PtrType& buffer) {
  Buffer::PtrType taken;
  taken.MoveAssign(buffer);
  return taken;
}

}  // namespace

WinHttpRequest::WinHttpRequest(const WinHttpConnection::PtrType& connection, int32_t auth_scheme)
    : auth_scheme_(auth_scheme), connection_(connection) {}

WinHttpRequest::~WinHttpRequest() {
  Close();
}

bool WinHttpRequest::NoRequest() {
  last_error_ = kErrorInvalidHandle;
  return false;
}

int WinHttpRequest::Timeout(int32_t milliseconds) const {
  return milliseconds <= 0 ? HttpTransfer::kNoLimit : milliseconds;
}

void WinHttpRequest::SetCancelEvent(compat::Event* event) {
  cancel_ = event;
  if (transfer_) transfer_->SetCancelEvent(event);
}

bool WinHttpRequest::Open(int32_t verb, bool http11, const std::u16string& object_path, bool refresh) {
  if (transfer_) return true;
  got_200_ = false;
  sent_ = false;
  if (!connection_ || !connection_->IsOpen()) return NoRequest();
  const WinHttpUrlParts& parts = connection_->UrlParts();
  std::string host = WideToUtf8(parts.HostName());
  if (host.find(':') != std::string::npos && host.front() != '[') host = "[" + host + "]";
  std::string path = WideToUtf8(object_path);
  if (path.empty() || path.front() != '/') path.insert(path.begin(), '/');
  const bool secure = parts.Scheme() == WinHttpUrlParts::kSchemeHttps;
  transfer_ = std::make_unique<HttpTransfer>((secure ? "https://" : "http://") + host + ":" +
                                             std::to_string(parts.Port()) + path);
  CURL* easy = transfer_->Easy();
  const std::string verb_text = WideToUtf8(HttpMethodText(verb));
  if (verb == 0) {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (verb == 5) {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, verb_text.c_str());
  }
  curl_easy_setopt(easy, CURLOPT_HTTP_VERSION,
                   static_cast<long>(http11 ? CURL_HTTP_VERSION_1_1 : CURL_HTTP_VERSION_1_0));
  const ReferencePointer<WinHttpSession>& session = connection_->Session();
  const std::u16string agent = session ? session->UserAgent() : std::u16string(kHttpAgentName);
  curl_easy_setopt(easy, CURLOPT_USERAGENT, WideToUtf8(agent).c_str());
  if (session && session->ConnectTimeout() > 0)
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                     static_cast<long>(session->ConnectTimeout()) + std::max(session->ResolveTimeout(), 0));
  if (refresh) {
    transfer_->AddHeaderLine("Cache-Control: no-cache");
    transfer_->AddHeaderLine("Pragma: no-cache");
  }
  transfer_->SetCancelEvent(cancel_);
  last_error_ = 0;
  return true;
}

void WinHttpRequest::Close() {
  transfer_.reset();
  read_buffer_.Release();
}

bool WinHttpRequest::AddHeader(const char* name, const std::u16string& value) {
  if (!transfer_) return NoRequest();
  if (sent_) return true;  // the head is on its way already
  transfer_->AddHeaderLine(std::string(name) + ": " + WideToUtf8(value));
  return true;
}

bool WinHttpRequest::AddUserAgentHeader(const std::u16string& value) {
  return AddHeader("User-Agent", value);
}

bool WinHttpRequest::AddSessionCookieHeader(const std::u16string& value) {
  return AddHeader("x-sessioncookie", value);
}

bool WinHttpRequest::AddAcceptHeader(const std::u16string& value) {
  return AddHeader("Accept", value);
}

bool WinHttpRequest::AddContentTypeHeader(const std::u16string& value) {
  return AddHeader("Content-Type", value);
}

bool WinHttpRequest::ApplyOptions(bool keep_alive, bool accept_any_certificate) {
  if (!transfer_) return NoRequest();
  CURL* easy = transfer_->Easy();
  if (!keep_alive) {
    curl_easy_setopt(easy, CURLOPT_FORBID_REUSE, 1L);
    transfer_->AddHeaderLine("Connection: close");
  }
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, accept_any_certificate ? 0L : 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, accept_any_certificate ? 0L : 2L);
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  const WinHttpUrlParts& parts = connection_->UrlParts();
  if (!parts.UserName().empty() || !parts.Password().empty()) {
    std::u16string wide = CredentialPasswordText(parts.Password());
    std::string password = WideToUtf8(wide);
    explicit_bzero(wide.data(), wide.size() * sizeof(char16_t));
    curl_easy_setopt(easy, CURLOPT_USERNAME, WideToUtf8(parts.UserName()).c_str());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, password.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPAUTH, CurlAuthOf(auth_scheme_));
    explicit_bzero(password.data(), password.size());
    transfer_->NoteCredentials();
  }
  return true;
}

bool WinHttpRequest::Send(int32_t verb, const std::vector<uint8_t>& body, bool keep_alive,
                          bool accept_any_certificate) {
  if (sent_) return true;
  if (!transfer_) return NoRequest();
  ApplyOptions(keep_alive, accept_any_certificate);
  CURL* easy = transfer_->Easy();
  const bool with_body = verb != 0 && verb != 5;
  if (with_body) {
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.empty() ? "" : reinterpret_cast<const char*>(body.data()));
  }
  return Begin(with_body);
}

bool WinHttpRequest::Resend(int32_t verb, const std::vector<uint8_t>& body, bool keep_alive,
                            bool accept_any_certificate) {
  sent_ = false;
  got_200_ = false;
  return Send(verb, body, keep_alive, accept_any_certificate);
}

bool WinHttpRequest::SendStreamed(uint32_t total_length) {
  if (sent_) return true;
  if (!transfer_) return NoRequest();
  // A body written piece by piece cannot go out twice: the transport must not
  // hold it back for a challenge round (it would declare an empty body and
  // wait for the server). Basic credentials go with it, the challenge schemes'
  // not at all.
  if (auth_scheme_ != kHttpAuthBasic) {
    CURL* easy = transfer_->Easy();
    curl_easy_setopt(easy, CURLOPT_USERNAME, nullptr);
    curl_easy_setopt(easy, CURLOPT_PASSWORD, nullptr);
  }
  transfer_->SetStreamedBody(total_length);
  return Begin(true);
}

// Only the headers the caller added go out: the transport's own Accept,
// Expect and form Content-Type are taken off.
bool WinHttpRequest::Begin(bool with_body) {
  if (!transfer_->HasHeader("Accept")) transfer_->AddHeaderLine("Accept:");
  if (with_body && !transfer_->HasHeader("Content-Type")) transfer_->AddHeaderLine("Content-Type:");
  transfer_->AddHeaderLine("Expect:");
  const ReferencePointer<WinHttpSession>& session = connection_->Session();
  int timeout = HttpTransfer::kNoLimit;
  if (session && session->ConnectTimeout() > 0 && session->SendTimeout() > 0)
    timeout = std::max(session->ResolveTimeout(), 0) + session->ConnectTimeout() + session->SendTimeout();
  sent_ = transfer_->Begin(timeout);
  last_error_ = transfer_->LastError();
  return sent_;
}

bool WinHttpRequest::WriteData(const uint8_t* bytes, size_t count) {
  if (!transfer_) return NoRequest();
  const ReferencePointer<WinHttpSession>& session = connection_->Session();
  const bool written = transfer_->WriteBody(bytes, count, Timeout(session ? session->SendTimeout() : 0));
  last_error_ = transfer_->LastError();
  return written;
}

bool WinHttpRequest::ReceiveResponse() {
  if (got_200_) return true;
  if (!transfer_) return NoRequest();
  read_buffer_.Release();
  if (!sent_) {
    last_error_ = compat::kWsaENotConn;
    return false;
  }
  const ReferencePointer<WinHttpSession>& session = connection_->Session();
  const bool received = transfer_->WaitHead(Timeout(session ? session->ReceiveTimeout() : 0));
  last_error_ = transfer_->LastError();
  return received;
}

int32_t WinHttpRequest::GetStatus(bool* scheme_changed) {
  if (scheme_changed) *scheme_changed = false;
  if (got_200_) return 200;
  if (!transfer_) {
    NoRequest();
    return 0;
  }
  const HttpResponseHead& head = transfer_->Head();
  if (!head.Complete()) return 0;
  const int32_t status = head.Status();
  switch (status) {
    case 200:
      got_200_ = true;
      break;
    case 301:
    case 302:
    case 307:
      location_ = AnsiToWide(head.Value("Location").value_or(std::string()));
      break;
    case 401: {
      const int32_t choice = ChooseAuthScheme(OfferedAuthSchemes(head.Values("WWW-Authenticate")));
      if (scheme_changed) *scheme_changed = choice != auth_scheme_;
      auth_scheme_ = choice;
      break;
    }
    default:
      break;
  }
  return status;
}

Buffer::PtrType WinHttpRequest::QueryHeader(HttpHeaderQuery which) {
  if (!transfer_) {
    NoRequest();
    return {};
  }
  const HttpResponseHead& head = transfer_->Head();
  std::string text;
  if (const char* name = HeaderName(which)) {
    std::optional<std::string> value = head.Value(name);
    if (!value) return {};
    text = std::move(*value);
  } else {
    if (!head.Started()) return {};
    text = head.RawText();
  }
  const std::u16string wide = AnsiToWide(text);
  Buffer::PtrType buffer = BufferPool::Instance()->Allocate(static_cast<uint32_t>(wide.size() * 2));
  buffer->Append(wide.data(), wide.size() * sizeof(char16_t));
  return buffer;
}

std::u16string WinHttpRequest::QueryHeaderText(HttpHeaderQuery which) {
  const Buffer::PtrType buffer = QueryHeader(which);
  if (!buffer) return {};
  std::u16string text(buffer->DataSize() / sizeof(char16_t), u'\0');
  std::memcpy(text.data(), buffer->Data(), text.size() * sizeof(char16_t));
  return text;
}

Buffer::PtrType WinHttpRequest::TakeDelimited(const uint8_t* delimiter, uint32_t delimiter_length) {
  while (read_buffer_) {
    const uint8_t* data = read_buffer_->Data();
    const uint32_t size = read_buffer_->DataSize();
    const uint8_t* found = std::search(data, data + size, delimiter, delimiter + delimiter_length);
    if (found == data + size) return {};
    const auto at = static_cast<uint32_t>(found - data);
    if (at == 0) {
      read_buffer_->DiscardFront(delimiter_length);
      continue;
    }
    Buffer::PtrType piece = BufferPool::Instance()->Allocate(at);
    piece->Append(data, at);
    read_buffer_->DiscardFront(at + delimiter_length);
    return piece;
  }
  return {};
}

Buffer::PtrType WinHttpRequest::ReadData(const uint8_t* delimiter, uint32_t delimiter_length, bool raw) {
  const bool delimited = !raw && delimiter != nullptr && delimiter_length > 0;
  if (delimited) {
    if (Buffer::PtrType piece = TakeDelimited(delimiter, delimiter_length)) return piece;
  }
  bool query_ok = true;
  for (;;) {
    int64_t available = -1;
    if (transfer_) {
      const ReferencePointer<WinHttpSession>& session = connection_->Session();
      available = transfer_->WaitAvailable(Timeout(session ? session->ReceiveTimeout() : 0));
      last_error_ = transfer_->LastError();
    } else {
      NoRequest();
    }
    if (available <= 0) {
      query_ok = available == 0;
      break;
    }
    const auto count = static_cast<uint32_t>(std::min<int64_t>(available, UINT32_MAX / 2));
    if (raw || !read_buffer_) read_buffer_ = BufferPool::Instance()->Allocate(count);
    const uint32_t at = read_buffer_->Reserve(count);
    const size_t got = transfer_->Read(read_buffer_->Data() + at, count);
    if (got < count) read_buffer_->SetWriteOffset(at + static_cast<uint32_t>(got));
    if (raw) return Take(read_buffer_);
    if (delimited) {
      if (Buffer::PtrType piece = TakeDelimited(delimiter, delimiter_length)) return piece;
    }
    // Without a delimiter for this long the data go out as they are.
    if (read_buffer_->DataSize() > kMaxUndelimited) return Take(read_buffer_);
  }
  if (!read_buffer_) return {};
  if (!query_ok && raw) {
    read_buffer_.Release();
    return {};
  }
  Buffer::PtrType rest = Take(read_buffer_);
  const uint32_t size = rest->DataSize();
  if (size == 0) return {};
  // Four zero bytes after the data, so that they read as text.
  static const uint8_t kZeros[4] = {};
  rest->Append(kZeros, sizeof kZeros);
  rest->SetWriteOffset(size);
  return rest;
}

}  // namespace Zantor
