#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Small helpers shared by the framework's HTTP and RTSP clients.

namespace Zantor {

// "GET", "POST", ... for the codes 0-8, else "UNKNOWN".
std::u16string HttpMethodText(int32_t code);

// HTTP status notifications.
inline constexpr uint32_t kHttpStatusRequestSent = 0x20;
inline constexpr uint32_t kHttpStatusResponseReceived = 0x80;
inline constexpr uint32_t kHttpStatusHandleCreated = 0x400;
inline constexpr uint32_t kHttpStatusHeadersAvailable = 0x20000;
inline constexpr uint32_t kHttpStatusSendRequestComplete = 0x400000;

// The status callback the clients install: one text per notification on standard output.
void TraceWinHttpStatus(void* handle, uintptr_t context, uint32_t status, void* information, uint32_t length);
// The text TraceWinHttpStatus writes for a status.
std::string HttpStatusTraceText(uint32_t status);

// A client handle with the function that closes it.
struct HttpHandleHolder {
  void* handle = nullptr;
  void (*close)(void* handle) = nullptr;
};
// Closes the held handle once and clears the holder.
void CloseWinHttpHandle(HttpHandleHolder& holder);

// The decoder of stored plug-in passwords, registered by the platform database
// interface (none until then: passwords decode to an empty text).
using PasswordBlobDecoder = std::string (*)(const std::vector<uint8_t>& blob);
void SetPasswordBlobDecoder(PasswordBlobDecoder decoder);
std::u16string CredentialPasswordText(const std::vector<uint8_t>& stored_password);

struct HttpRequestResult {
  int32_t status = 0;
  std::u16string redirect_target;
};
std::u16string RedirectTargetText(const HttpRequestResult& result);

struct RtspMediaDescription {
  RtspMediaDescription();
  int32_t kind;
  std::string video_prefix;
  std::string audio_prefix;
};

struct RtspSessionParameters {
  RtspSessionParameters();
  int32_t value0;
  int32_t transport_mode;
  RtspMediaDescription media;
  int32_t value1;
  int32_t buffer_size;
  uint8_t switches[8];
  int32_t values[4];
  std::string text0;
  std::string text1;
  int32_t value2;
  std::string text2;
  int32_t value3;
  int32_t value4;
};

}  // namespace Zantor
