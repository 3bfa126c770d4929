#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "framework/base/buffer.h"

// Answer buffers of the RTSP exchanges and the refusal texts that replace an
// answer for the owner (Windows-1252 bytes, parts joined by LF CR).

namespace Zantor {

// Capacity of a fresh answer buffer.
inline constexpr uint32_t kAnswerCapacity = 0x10000;

// The length of a complete answer: the header up to CR LF CR LF and the body
// its "Content-Length: " announces, once `received` (the bytes of this
// receive) reaches that sum; -1 while incomplete. Bytes after the answer are
// not part of it. A length that is no number or negative counts as 0.
int32_t CompleteAnswerLength(std::string_view answer, uint32_t received);

// A decimal number at `text` (blanks and "+" before it allowed), at most
// INT32_MAX; 0 for no number or a negative one.
int32_t DecimalCount(std::string_view text);

std::string JoinRefusalParts(const char* const* parts, size_t count);
// The text of a refused 401.
std::string UnauthorizedText();
// The text of an unsupported medium with its encoding name and payload type.
std::string UnsupportedMediumText(const std::string& name, uint32_t payload_type);
// A fresh answer buffer holding the text replaces `answer`.
void ReplaceAnswer(Buffer::PtrType& answer, const std::string& text);
// The answer holds "401 Unauthorized" or "RTSP/1.0 401".
bool IsUnauthorizedAnswer(const Buffer& answer);
// Appends "<QR-RTSP-Info>Audio-lsb=" and 1 or 0 to an audio SETUP answer.
void AppendAudioLsbMarker(Buffer& answer, bool lsb_first);
// The start of that marker.
inline constexpr const char* kAudioLsbMarker = "<QR-RTSP-Info>Audio-lsb=";

}  // namespace Zantor
