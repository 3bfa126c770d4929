#include "framework/comm/http_response.h"

#include <string>

namespace Zantor {

const char kDefaultHandlerPage[] =
    "<P align=\"center\"><STRONG><FONT color=\"#ff3333\">ZANTOR DEFAULT HANDLER - HTTP PROTOCOL NOT "
    "SUPPORTED</FONT></STRONG></P>";

const char kAccessDeniedPage[] =
    "<P align=\"center\"><STRONG><FONT color=\"#ff3333\">HTTP ACCESS DENIED DUE TO USER "
    "PRIVILEGES</FONT></STRONG></P>";

const char kAccessDeniedHtmlPage[] =
    "<html><head/><body><P align=\"center\"><STRONG><FONT color=\"#ff3333\">HTTP ACCESS DENIED DUE TO USER "
    "PRIVILEGES</FONT></STRONG></P></body></html>";

void WriteHttpResponse(Buffer& buffer, const void* body, size_t body_length, const void* extra, size_t extra_length,
                       const char* content_type, int32_t status, const char* reason, const char* extra_header) {
  if (body == nullptr) body_length = 0;
  if (extra == nullptr) extra_length = 0;
  std::string head;
  if (status == 200) {
    head = "HTTP/1.1 200 OK\r\n";
  } else {
    head = "HTTP/1.1 " + std::to_string(status) + " ";
    head += reason ? std::string(reason) + "\r\n" : std::string("Not supported\r\n");
  }
  head += "Cache-Control: private, max-age=0, no-cache\r\n";
  head += "Content-Length: " + std::to_string(body_length + extra_length) + "\r\n";
  head += "Content-Type: ";
  if (content_type) head += content_type;
  if (extra_header) {
    head += "\r\n";
    head += extra_header;
  }
  head += "\r\n\r\n";
  buffer.Append(head.data(), head.size());
  if (body_length > 0) buffer.Append(body, body_length);
  if (extra_length > 0) buffer.Append(extra, extra_length);
}

}  // namespace Zantor
