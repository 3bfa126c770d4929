// Answer heads as the HTTP client's transport hands them over, line by line:
// the head keeps its status, headers and raw text, and the offered
// authentication schemes are read from its WWW-Authenticate values. The raw
// text of a complete head, read again, gives the same head.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "framework/http/http_head.h"

namespace {

void Feed(Zantor::HttpResponseHead& head, std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string_view::npos ? text.size() : end + 1;
    head.AddLine(text.substr(start, end - start));
    start = end;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Zantor::HttpResponseHead head;
  Feed(head, text);
  const int32_t offered = Zantor::OfferedAuthSchemes(head.Values("WWW-Authenticate"));
  const int32_t chosen = Zantor::ChooseAuthScheme(offered);
  if (chosen == 0 || (offered & ~0x1F) != 0) std::abort();
  (void)head.Value("Location");
  if (!head.Complete()) return 0;
  const std::string raw = head.RawText();
  Zantor::HttpResponseHead again;
  Feed(again, raw);
  if (!again.Complete() || again.RawText() != raw || again.Status() != head.Status()) std::abort();
  return 0;
}
