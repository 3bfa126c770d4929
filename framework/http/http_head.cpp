#include "framework/http/http_head.h"

#include <strings.h>

namespace Zantor {

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// The three-digit code after the version of "HTTP/x.y CODE reason".
int32_t ParseStatus(std::string_view line) {
  const size_t blank = line.find(' ');
  if (blank == std::string_view::npos) return 0;
  std::string_view rest = Trim(line.substr(blank + 1));
  if (rest.size() < 3) return 0;
  int32_t code = 0;
  for (size_t i = 0; i < 3; ++i) {
    if (rest[i] < '0' || rest[i] > '9') return 0;
    code = code * 10 + (rest[i] - '0');
  }
  if (rest.size() > 3 && !IsBlank(rest[3])) return 0;
  return code;
}

}  // namespace

void HttpResponseHead::AddLine(std::string_view line) {
  // One line end: LF or CR LF.
  if (!line.empty() && line.back() == '\n') line.remove_suffix(1);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  if (line.size() >= 5 && line.substr(0, 5) == "HTTP/") {
    Clear();
    status_line_ = line;
    status_ = ParseStatus(line);
    return;
  }
  if (status_line_.empty() || complete_) return;
  if (line.empty()) {
    complete_ = true;
    return;
  }
  if (IsBlank(line.front()) && !lines_.empty()) {  // a folded continuation
    lines_.back() += ' ';
    lines_.back() += Trim(line);
    return;
  }
  lines_.emplace_back(line);
}

void HttpResponseHead::Clear() {
  status_line_.clear();
  lines_.clear();
  status_ = 0;
  complete_ = false;
}

std::vector<std::string> HttpResponseHead::Values(std::string_view name) const {
  std::vector<std::string> values;
  for (const std::string& line : lines_) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    if (SameName(Trim(std::string_view(line).substr(0, colon)), name))
      values.emplace_back(Trim(std::string_view(line).substr(colon + 1)));
  }
  return values;
}

std::optional<std::string> HttpResponseHead::Value(std::string_view name) const {
  std::vector<std::string> values = Values(name);
  if (values.empty()) return std::nullopt;
  return std::move(values.front());
}

std::string HttpResponseHead::RawText() const {
  if (status_line_.empty()) return {};
  std::string text = status_line_ + "\r\n";
  for (const std::string& line : lines_) text += line + "\r\n";
  text += "\r\n";
  return text;
}

int32_t OfferedAuthSchemes(const std::vector<std::string>& values) {
  static const struct {
    const char* name;
    int32_t bit;
  } kKnown[] = {{"Basic", kHttpAuthBasic},
                {"Digest", kHttpAuthDigest},
                {"NTLM", kHttpAuthNtlm},
                {"Negotiate", kHttpAuthNegotiate}};
  int32_t offered = 0;
  // Challenges and their parameters are items separated by commas outside
  // quoted strings; an item that starts with a token not followed by '='
  // starts a challenge.
  auto item = [&](std::string_view text) {
    text = Trim(text);
    size_t end = 0;
    while (end < text.size() && !IsBlank(text[end]) && text[end] != '=') ++end;
    const std::string_view token = text.substr(0, end);
    const std::string_view rest = Trim(text.substr(end));
    if (token.empty() || (!rest.empty() && rest.front() == '=')) return;
    for (const auto& known : kKnown)
      if (SameName(token, known.name)) offered |= known.bit;
  };
  for (const std::string& value : values) {
    size_t start = 0;
    bool quoted = false;
    for (size_t at = 0; at <= value.size(); ++at) {
      if (at == value.size() || (value[at] == ',' && !quoted)) {
        item(std::string_view(value).substr(start, at - start));
        start = at + 1;
      } else if (value[at] == '"') {
        quoted = !quoted;
      } else if (value[at] == '\\' && quoted && at + 1 < value.size()) {
        ++at;
      }
    }
  }
  return offered;
}

int32_t ChooseAuthScheme(int32_t offered) {
  if (offered & kHttpAuthDigest) return kHttpAuthDigest;
  for (int32_t scheme : {kHttpAuthBasic, kHttpAuthNegotiate, kHttpAuthNtlm, kHttpAuthPassport})
    if (offered & scheme) return scheme;
  return kHttpAuthBasic;
}

}  // namespace Zantor
