// The sessions of the transport modes 4 and 11: RTSP tunnelled in HTTP or
// HTTPS through a GET and a POST channel bound by one session cookie, and the
// URL functions that take a tunnel URL apart.
#include <charconv>
#include <memory>
#include <string>
#include <string_view>

#include "compat/event.h"
#include "compat/wait.h"
#include "framework/base/exception.h"
#include "framework/base/guid.h"
#include "framework/base/ip_address.h"
#include "framework/base/text_convert.h"
#include "framework/rtsp/rtsp_http_get.h"

namespace Zantor {

namespace {

// A new session cookie: a GUID in 36 lower-case characters, 8-4-4-4-12, without braces.
std::string NewSessionCookie() {
  try {
    return GuidToString(CreateNewGuid());
  } catch (const SystemException& error) {
    ThrowSystemError(static_cast<uint32_t>(error.ErrorCode()), "Zantor::GuidTools::CreateGuid");
  }
}

bool IsTunnelErrorStep(uint32_t step) {
  return step == 5 || step == 7 || step == 9 || step == 11 || step == 21;
}

}  // namespace

std::string RtspClient::TunnelContentType() {
  return "application/x-rtsp-tunnelled";
}

bool RtspClient::ParseUrl(const std::string& text, std::string& host, uint32_t& port, int32_t& scheme,
                          RtspTransport transport) {
  scheme = UrlScheme(text);
  if (scheme == 3) return false;
  const size_t authority = scheme == 2 ? 8 : 7;
  const std::string_view rest = std::string_view(text).substr(authority);
  host = UrlHost(rest);
  if (host.empty()) return false;
  // The host ends where UrlHost ended it, after the user information.
  const size_t at = rest.find('@');
  const size_t host_start = at != std::string_view::npos && at < rest.find('/') ? at + 1 : 0;
  const size_t after = host_start + host.size();
  if (after < rest.size() && rest[after] == ':') {
    const std::string_view digits = rest.substr(after + 1);
    uint32_t value = 0;
    const auto [next, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (error != std::errc() || value < 1 || value > 65535) return false;
    port = value;
  } else if (port == 0) {
    if (transport == RtspTransport::HttpTunnel) port = 80;
    if (transport == RtspTransport::HttpsTunnel) port = 443;
  }
  return true;
}

bool RtspClient::SplitUrl(const std::string& text, std::string& host, uint32_t& port, int32_t& scheme,
                          RtspTransport transport, std::string& path) {
  ParseUrl(text, host, port, scheme, transport);
  // The path starts at the first "/" after the authority ("//" user
  // information, host and port), whatever the host's length.
  const size_t slashes = text.find("//");
  const size_t authority = slashes == std::string::npos ? 0 : slashes + 2;
  const size_t slash = text.find('/', authority);
  path = slash == std::string::npos ? std::string() : text.substr(slash);
  return true;
}

void RtspClient::StreamOverHttp(int32_t& errors) {
  lastStep = RtspStep::Unkown;
  std::string url_host;
  int32_t scheme = 3;
  std::string path;
  SplitUrl(url, url_host, settings.port, scheme, settings.transport, path);
  const std::string cookie = NewSessionCookie();

  // Thread names reach debug output and thread lists: a URL's user information is masked.
  OverHTTPGET::PtrType channel(new OverHTTPGET("overHTTPGet" + MaskUrlUserInfo(url), this));
  tunnelGetChannel = channel.Get();
  channel->keep_alive = true;
  channel->http11 = true;
  channel->accept_any_certificate = true;
  channel->follow_redirects = false;
  channel->refresh = true;
  channel->basic_first = settings.preemptiveBasicAuth;
  channel->session_cookie = cookie;
  channel->accept = TunnelContentType();
  channel->resolve_timeout = 0;
  channel->connect_timeout = 60000;
  channel->send_timeout = 30000;
  channel->receive_timeout = tcpKeepAliveTimeMs + 4 * tcpKeepAliveIntervalMs;
  channel->reconnect = false;

  const uint32_t host_port = static_cast<uint32_t>(PortPart(WideToAnsi(hostAddress.GetText())));
  if (channel->Open(hostText, path, userName, password, settings.transport == RtspTransport::HttpsTunnel,
                    host_port)) {
    const std::shared_ptr<compat::Event> end = channel->EndEvent();
    const compat::Waitable waits[] = {StopEvent(), *end};
    for (;;) {
      const int index = compat::WaitAny(waits, compat::kInfinite);
      if (StopRequested()) {
        // The GET channel posts TEARDOWN with its next chunk, if one comes within the pause.
        channel->stopEvent.Set();
        end->Wait(tunnelStopPauseMs);
        break;
      }
      if (index != 0) break;
    }
  }

  // A session that reached the media phase counts as one that delivered pictures.
  if (IsTunnelErrorStep(channel->tunnelStep)) {
    ++errors;
  } else if (channel->reachedMediaFlow) {
    errors = 0;
  }
  if (!channel->EndEvent()->IsSet()) {
    channel->SetStopReading(true);
    channel->WaitFor(compat::kInfinite);
  }
}

}  // namespace Zantor
