#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The head of an HTTP answer as it came off the wire, and the authentication
// schemes a 401 answer offers.

namespace Zantor {

// Authentication scheme bits of the HTTP client.
enum HttpAuthScheme : int32_t {
  kHttpAuthBasic = 1,
  kHttpAuthNtlm = 2,
  kHttpAuthPassport = 4,
  kHttpAuthDigest = 8,
  kHttpAuthNegotiate = 16,
};

class HttpResponseHead {
 public:
  // One line as received, with or without its line end. A status line
  // ("HTTP/...") starts a new head; an empty line completes it. Lines after
  // the completing one (trailers) are ignored.
  void AddLine(std::string_view line);
  void Clear();

  bool Started() const { return !status_line_.empty(); }
  bool Complete() const { return complete_; }
  // The status code of the status line, 0 when there is none or it does not parse.
  int32_t Status() const { return status_; }
  // The value of the first header of that name (case-insensitive), without
  // the blanks around it.
  std::optional<std::string> Value(std::string_view name) const;
  std::vector<std::string> Values(std::string_view name) const;
  // The status line and every header line, each ended by CR LF, then an empty
  // line (CR LF); empty without a status line.
  std::string RawText() const;

 private:
  std::string status_line_;
  std::vector<std::string> lines_;
  int32_t status_ = 0;
  bool complete_ = false;
};

// The scheme bits offered by the values of WWW-Authenticate headers: Basic,
// Digest, NTLM and Negotiate are known; others are ignored.
int32_t OfferedAuthSchemes(const std::vector<std::string>& values);

// The scheme a client picks from the offered bits: Digest, else the first of
// Basic, Negotiate, NTLM and Passport, Basic when none is offered.
int32_t ChooseAuthScheme(int32_t offered);

}  // namespace Zantor
