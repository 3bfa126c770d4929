// From load to unload the framework's RTSP and HTTP clients open their stored
// camera and server passwords with the library's plug-in password records.
#include "framework/comm/http_support.h"
#include "platform/dbi/server/passwords.h"

namespace {

struct PasswordDecoderRegistration {
  PasswordDecoderRegistration() { Zantor::SetPasswordBlobDecoder(&DecodePluginPasswordBlob); }
  ~PasswordDecoderRegistration() { Zantor::SetPasswordBlobDecoder(nullptr); }
};

const PasswordDecoderRegistration g_registration;

}  // namespace
