#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/base/buffer.h"
#include "framework/base/reference.h"
#include "framework/http/http_head.h"
#include "framework/http/win_http_session.h"

// One HTTP request of the framework's client: open, headers, options and
// credentials, send, the answer's status and headers, and the body read in
// raw pieces or cut at a delimiter.

namespace compat {
class Event;
}

namespace Zantor {

class HttpTransfer;

// Headers the client queries.
enum class HttpHeaderQuery { kConnection, kLocation, kContentType, kRawHeadersCrLf };

class WinHttpRequest : public ReferenceBaseClass<> {
 public:
  using PtrType = ReferencePointer<WinHttpRequest>;

  // The longest run of delimited data kept while no delimiter has come; more
  // is handed out as it is.
  static constexpr uint32_t kMaxUndelimited = 1024 * 1024;

  WinHttpRequest(const WinHttpConnection::PtrType& connection, int32_t auth_scheme);
  ~WinHttpRequest() override;

  // Opens the request with the verb text of the code; true at once when it is open.
  bool Open(int32_t verb, bool http11, const std::u16string& object_path, bool refresh);
  bool IsOpen() const { return transfer_ != nullptr; }
  // Closes the request; the next Open makes a new one.
  void Close();

  bool AddUserAgentHeader(const std::u16string& value);
  bool AddSessionCookieHeader(const std::u16string& value);
  bool AddAcceptHeader(const std::u16string& value);
  bool AddContentTypeHeader(const std::u16string& value);

  // Keep-alive, certificate check, no automatic redirects and the credentials
  // of the connection with the request's scheme.
  bool ApplyOptions(bool keep_alive, bool accept_any_certificate);
  // Applies the options and sends; a body only for verbs other than GET.
  bool Send(int32_t verb, const std::vector<uint8_t>& body, bool keep_alive, bool accept_any_certificate);
  // Sends the request once more (after the scheme changed), with the same body.
  bool Resend(int32_t verb, const std::vector<uint8_t>& body, bool keep_alive, bool accept_any_certificate);
  // Sends the head of a request whose body of at most total_length bytes follows through WriteData.
  bool SendStreamed(uint32_t total_length);
  bool WriteData(const uint8_t* bytes, size_t count);
  bool ReceiveResponse();
  // The status code (0 when there is none); see the client's authentication rules.
  int32_t GetStatus(bool* scheme_changed);

  Buffer::PtrType QueryHeader(HttpHeaderQuery which);
  std::u16string QueryHeaderText(HttpHeaderQuery which);
  Buffer::PtrType GetRawHeaders() { return QueryHeader(HttpHeaderQuery::kRawHeadersCrLf); }

  Buffer::PtrType ReadData(const uint8_t* delimiter, uint32_t delimiter_length, bool raw);

  void SetCancelEvent(compat::Event* event);

  int32_t AuthScheme() const { return auth_scheme_; }
  int32_t LastError() const { return last_error_; }
  const std::u16string& Location() const { return location_; }
  bool Got200() const { return got_200_; }
  bool Sent() const { return sent_; }
  const WinHttpConnection::PtrType& Connection() const { return connection_; }

 private:
  // Takes the transport's default headers off and sends the head.
  bool Begin(bool with_body);
  bool AddHeader(const char* name, const std::u16string& value);
  bool NoRequest();
  int Timeout(int32_t milliseconds) const;
  // Returns the first complete delimited piece of the read buffer, dropping
  // delimiters that stand at its start.
  Buffer::PtrType TakeDelimited(const uint8_t* delimiter, uint32_t delimiter_length);

  Buffer::PtrType read_buffer_;
  int32_t auth_scheme_;
  int32_t last_error_ = 0;
  std::u16string location_;
  bool got_200_ = false;
  bool sent_ = false;
  std::unique_ptr<HttpTransfer> transfer_;
  WinHttpConnection::PtrType connection_;
  compat::Event* cancel_ = nullptr;
};

}  // namespace Zantor
