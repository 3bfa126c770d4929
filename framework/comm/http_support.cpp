#include "framework/comm/http_support.h"

#include <string.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "framework/base/text_convert.h"

namespace Zantor {

namespace {

std::atomic<PasswordBlobDecoder> g_password_decoder{nullptr};

// The media line prefixes, set when the library loads.
const std::string kVideoPrefix = "m=video";
const std::string kAudioPrefix = "m=audio";

}  // namespace

std::u16string HttpMethodText(int32_t code) {
  static const char16_t* const kMethods[] = {u"GET",  u"POST",    u"PUT",     u"DELETE", u"PATCH",
                                             u"HEAD", u"OPTIONS", u"CONNECT", u"TRACE"};
  return code >= 0 && code <= 8 ? kMethods[code] : u"UNKNOWN";
}

std::string HttpStatusTraceText(uint32_t status) {
  switch (status) {
    case kHttpStatusRequestSent:
      return "Request sent.\n";
    case kHttpStatusResponseReceived:
      return "Response received.\n";
    case kHttpStatusHandleCreated:
      return "Handle created.\n";
    case kHttpStatusHeadersAvailable:
      return "Header Available.\n";
    case kHttpStatusSendRequestComplete:
      return "SendRequest complete";
    default:
      return std::to_string(status) + "\n";
  }
}

void TraceWinHttpStatus(void* /*handle*/, uintptr_t /*context*/, uint32_t status, void* /*information*/,
                        uint32_t /*length*/) {
  const std::string text = HttpStatusTraceText(status);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void CloseWinHttpHandle(HttpHandleHolder& holder) {
  if (holder.handle == nullptr) return;
  if (holder.close != nullptr) holder.close(holder.handle);
  holder.handle = nullptr;
}

void SetPasswordBlobDecoder(PasswordBlobDecoder decoder) {
  g_password_decoder.store(decoder);
}

std::u16string CredentialPasswordText(const std::vector<uint8_t>& stored_password) {
  const PasswordBlobDecoder decoder = g_password_decoder.load();
  if (!decoder) return {};
  std::string opened = decoder(stored_password);
  std::u16string text = Utf8ToWide(opened);
  explicit_bzero(opened.data(), opened.size());
  return text;
}

std::u16string RedirectTargetText(const HttpRequestResult& result) {
  return result.redirect_target;
}

RtspMediaDescription::RtspMediaDescription() : kind(1), video_prefix(kVideoPrefix), audio_prefix(kAudioPrefix) {}

RtspSessionParameters::RtspSessionParameters()
    : value0(0),
      transport_mode(1),
      value1(1),
      buffer_size(0x10000),
      switches{1, 1, 0, 0, 0, 0, 1, 1},
      values{0, 0, 0, 0},
      value2(0),
      value3(0),
      value4(0) {}

}  // namespace Zantor
