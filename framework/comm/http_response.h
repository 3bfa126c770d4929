#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/base/buffer.h"

// HTTP answers written on a framework port.

namespace Zantor {

// Appends one response without terminator: the status line ("HTTP/1.1 200 OK"
// for 200; else the status and the reason, "Not supported" without one), the
// cache line, the content length (body plus extra bytes), the content type and
// the extra header lines when given, the empty line, the body, the extra bytes.
// A null body or extra part counts as empty.
void WriteHttpResponse(Buffer& buffer, const void* body, size_t body_length, const void* extra, size_t extra_length,
                       const char* content_type, int32_t status, const char* reason, const char* extra_header);

// The page a connection whose owner serves no HTTP answers with.
extern const char kDefaultHandlerPage[];
// The body of the refusal after a failed authentication.
extern const char kAccessDeniedPage[];
// The body of the refusal of an authenticated user who is no administrator.
extern const char kAccessDeniedHtmlPage[];

}  // namespace Zantor
