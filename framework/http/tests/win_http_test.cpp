#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "framework/base/text_convert.h"
#include "framework/comm/http_support.h"
#include "framework/http/http_head.h"
#include "framework/http/tests/canned_http_server.h"
#include "framework/http/tests/raw_tcp_peer.h"
#include "framework/http/win_http_client.h"
#include "framework/http/win_http_streaming_client.h"

namespace Zantor {
namespace {

using testing::CannedHttpServer;
constexpr int kDeadlineMs = 20000;

std::string Text(const Buffer::PtrType& buffer) {
  return buffer ? std::string(reinterpret_cast<const char*>(buffer->Data()), buffer->DataSize()) : "<null>";
}

std::string Answer(const std::string& status, const std::string& headers, const std::string& body) {
  return "HTTP/1.1 " + status + "\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

// A client connected to the canned server with a request opened on "/p".
struct OpenRequest {
  explicit OpenRequest(int port, int32_t verb = 0, bool http11 = true, bool refresh = false) {
    client->Connect(u"127.0.0.1", u"", {}, false, port);
    client->ResetRequest();
    request = client->Request();
    EXPECT_TRUE(request->Open(verb, http11, u"/p", refresh));
  }
  bool SendAndReceive(int32_t verb = 0, const std::string& body = "", bool keep_alive = true) {
    return request->Send(verb, std::vector<uint8_t>(body.begin(), body.end()), keep_alive, true) &&
           request->ReceiveResponse();
  }
  WinHttpClient::PtrType client{new WinHttpClient};
  WinHttpRequest::PtrType request;
};

TEST(WinHttpUrlParts, ConnectBuildsTheUrlAndCracksIt) {
  const struct {
    bool https;
    int32_t port;
    const char16_t* url;
    int32_t scheme;
    int32_t cracked_port;
  } cases[] = {
      {true, 0, u"https://camera.example:443", WinHttpUrlParts::kSchemeHttps, 443},
      {false, 0, u"http://camera.example:80", WinHttpUrlParts::kSchemeHttp, 80},
      {false, 8081, u"http://camera.example:8081", WinHttpUrlParts::kSchemeHttp, 8081},
  };
  for (const auto& c : cases) {
    WinHttpClient::PtrType client(new WinHttpClient);
    EXPECT_TRUE(client->Connect(u"camera.example", u"user", {'p'}, c.https, c.port));
    EXPECT_EQ(client->Url(), c.url);
    const WinHttpUrlParts& parts = client->Connection()->UrlParts();
    EXPECT_EQ(parts.Valid(), 1);
    EXPECT_EQ(parts.Scheme(), c.scheme);
    EXPECT_EQ(parts.Port(), c.cracked_port);
    EXPECT_EQ(parts.HostName(), u"camera.example");
    EXPECT_EQ(parts.UserName(), u"user");
  }
}

TEST(WinHttpUrlParts, UrlsThatDoNotCrack) {
  const std::u16string host259(259, u'h');
  const std::u16string path1299 = u"/" + std::u16string(1298, u'p');
  EXPECT_EQ(WinHttpUrlParts(u"http://" + host259 + u"/", u"", {}).Valid(), 1);
  EXPECT_EQ(WinHttpUrlParts(u"http://x" + path1299, u"", {}).Valid(), 1);
  EXPECT_EQ(WinHttpUrlParts(u"http://x" + path1299 + u"p", u"", {}).Valid(), 0);
  EXPECT_EQ(WinHttpUrlParts(u"http://" + host259 + u"h/", u"", {}).Valid(), 0);
  for (const char16_t* url : {u"", u"ftp://host/file", u"not a url", u"http://"})
    EXPECT_EQ(WinHttpUrlParts(url, u"", {}).Valid(), 0) << WideToUtf8(url);

  // A connection to such a URL has no handle, and a request on it does not open.
  WinHttpConnection::PtrType connection(new WinHttpConnection);
  EXPECT_FALSE(connection->Connect(WinHttpUrlParts(u"ftp://host/", u"", {})));
  WinHttpRequest::PtrType request(new WinHttpRequest(connection, kHttpAuthDigest));
  EXPECT_FALSE(request->Open(0, true, u"/", false));
  EXPECT_NE(request->LastError(), 0);
}

TEST(HttpResponseHead, OfferedSchemesAndChoice) {
  const struct {
    std::vector<std::string> values;
    int32_t offered;
    int32_t chosen;
  } cases[] = {
      {{"Basic realm=\"a\"", "Digest realm=\"a\", nonce=\"n\", qop=\"auth\""},
       kHttpAuthBasic | kHttpAuthDigest, kHttpAuthDigest},
      {{"Basic realm=\"a, Digest\", Digest realm=\"b\""}, kHttpAuthBasic | kHttpAuthDigest, kHttpAuthDigest},
      {{"NTLM", "Negotiate"}, kHttpAuthNtlm | kHttpAuthNegotiate, kHttpAuthNegotiate},
      {{"NTLM TlRMTVNTUAACAAAA=="}, kHttpAuthNtlm, kHttpAuthNtlm},
      {{"basic realm=x"}, kHttpAuthBasic, kHttpAuthBasic},
      {{"Bogus realm=\"x\"", "Passport1.4 x"}, 0, kHttpAuthBasic},
      {{"Digest=1, realm=Basic"}, 0, kHttpAuthBasic},
      {{}, 0, kHttpAuthBasic},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OfferedAuthSchemes(c.values), c.offered) << (c.values.empty() ? "" : c.values[0]);
    EXPECT_EQ(ChooseAuthScheme(c.offered), c.chosen);
  }
}

TEST(HttpResponseHead, LinesAndRawText) {
  HttpResponseHead head;
  head.AddLine("HTTP/1.1 100 Continue\r\n");
  head.AddLine("\r\n");
  EXPECT_EQ(head.Status(), 100);
  head.AddLine("HTTP/1.1 404 Not Found\r\n");
  head.AddLine("Connection: keep-alive\r\n");
  head.AddLine("X-Long: one\r\n");
  head.AddLine("  two\r\n");
  head.AddLine("x-long: three\r\n");
  EXPECT_FALSE(head.Complete());
  head.AddLine("\r\n");
  head.AddLine("Trailer: ignored\r\n");
  EXPECT_TRUE(head.Complete());
  EXPECT_EQ(head.Status(), 404);
  EXPECT_EQ(head.Value("connection"), "keep-alive");
  EXPECT_EQ(head.Values("X-LONG"), (std::vector<std::string>{"one two", "three"}));
  EXPECT_FALSE(head.Value("Trailer"));
  EXPECT_EQ(head.RawText(),
            "HTTP/1.1 404 Not Found\r\nConnection: keep-alive\r\nX-Long: one two\r\nx-long: three\r\n\r\n");
  head.Clear();
  head.AddLine("HTTP/1.1 2x0 odd\r\n");
  EXPECT_EQ(head.Status(), 0);
}

TEST(WinHttpRequest, StatusChoosesTheSchemeOfA401) {
  const struct {
    std::string challenge;
    int32_t scheme;
    bool changed;
  } cases[] = {
      {"WWW-Authenticate: Basic realm=\"r\"\r\nWWW-Authenticate: Digest realm=\"r\", nonce=\"n\"\r\n",
       kHttpAuthDigest, false},
      {"WWW-Authenticate: NTLM\r\nWWW-Authenticate: Negotiate\r\n", kHttpAuthNegotiate, true},
      {"WWW-Authenticate: Bogus\r\n", kHttpAuthBasic, true},
      {"", kHttpAuthBasic, true},
  };
  for (const auto& c : cases) {
    CannedHttpServer server({{{Answer("401 Unauthorized", c.challenge, "")}}});
    OpenRequest open(server.Port());
    ASSERT_TRUE(open.SendAndReceive());
    bool changed = !c.changed;
    EXPECT_EQ(open.request->GetStatus(&changed), 401);
    EXPECT_EQ(changed, c.changed) << c.challenge;
    EXPECT_EQ(open.request->AuthScheme(), c.scheme) << c.challenge;
    EXPECT_EQ(open.request->QueryHeaderText(HttpHeaderQuery::kRawHeadersCrLf).substr(0, 13), u"HTTP/1.1 401 ");
  }
}

TEST(WinHttpRequest, StatusAfter200StaysAndRedirectsKeepTheLocation) {
  CannedHttpServer server({{{Answer("200 OK", "Content-Type: text/plain\r\n", "body")}},
                           {{Answer("302 Found", "Location: http://127.0.0.1:1/next\r\n", "")}}});
  OpenRequest ok(server.Port());
  ASSERT_TRUE(ok.SendAndReceive());
  bool changed = true;
  EXPECT_EQ(ok.request->GetStatus(&changed), 200);
  EXPECT_FALSE(changed);
  EXPECT_TRUE(ok.request->Got200());
  EXPECT_EQ(ok.request->QueryHeaderText(HttpHeaderQuery::kContentType), u"text/plain");
  EXPECT_EQ(ok.client->GetConnectionHeader(), u"close");
  // The 200 sticks: the body read to its end leaves no answer to ask, and the status stays.
  EXPECT_EQ(Text(ok.request->ReadData(nullptr, 0, true)), "body");
  EXPECT_EQ(ok.request->ReadData(nullptr, 0, true), nullptr);
  EXPECT_TRUE(ok.request->ReceiveResponse());
  EXPECT_EQ(ok.request->GetStatus(nullptr), 200);

  OpenRequest redirect(server.Port());
  ASSERT_TRUE(redirect.SendAndReceive());
  EXPECT_EQ(redirect.request->GetStatus(nullptr), 302);
  EXPECT_EQ(redirect.request->Location(), u"http://127.0.0.1:1/next");
  EXPECT_FALSE(redirect.request->Got200());
}

TEST(WinHttpRequest, RequestLineHeadersAndBody) {
  const struct {
    int32_t verb;
    bool http11;
    bool refresh;
    bool keep_alive;
    std::string body;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  } cases[] = {
      {0, true, false, true, "xyz", {"GET /p HTTP/1.1\r\n", "User-Agent: QuandrelGmbH_HTTPAgent\r\n"},
       {"Content-Length", "xyz", "Accept:", "Content-Type", "Cache-Control", "Connection: close"}},
      {2, true, false, true, "xyz", {"PUT /p HTTP/1.1\r\n", "Content-Length: 3\r\n", "\r\n\r\nxyz"},
       {"Content-Type", "Expect"}},
      {0, false, true, false, "", {"GET /p HTTP/1.0\r\n", "Cache-Control: no-cache\r\n", "Pragma: no-cache\r\n",
                                   "Connection: close\r\n"}, {}},
  };
  for (const auto& c : cases) {
    CannedHttpServer server({{{Answer("200 OK", "", "")}}});
    OpenRequest open(server.Port(), c.verb, c.http11, c.refresh);
    ASSERT_TRUE(open.SendAndReceive(c.verb, c.body, c.keep_alive));
    const std::string request = server.Requests().at(0);
    for (const std::string& text : c.present) EXPECT_NE(request.find(text), std::string::npos) << text << request;
    for (const std::string& text : c.absent) EXPECT_EQ(request.find(text), std::string::npos) << text << request;
  }
}

TEST(WinHttpRequest, ReadDataCutsAtTheDelimiter) {
  CannedHttpServer server({{{Answer("200 OK", "", "a\r\n\r\nb")}}});
  OpenRequest open(server.Port());
  ASSERT_TRUE(open.SendAndReceive());
  const uint8_t delimiter[] = {'\r', '\n', '\r', '\n'};
  EXPECT_EQ(Text(open.request->ReadData(delimiter, 4, false)), "a");
  const Buffer::PtrType rest = open.request->ReadData(delimiter, 4, false);
  ASSERT_EQ(Text(rest), "b");
  ASSERT_GE(rest->Capacity(), 5u);
  EXPECT_EQ(std::memcmp(rest->Data() + 1, "\0\0\0\0", 4), 0);
  EXPECT_EQ(open.request->ReadData(delimiter, 4, false), nullptr);
}

TEST(WinHttpRequest, ReadDataInRawModeGivesEachReadAsItCame) {
  CannedHttpServer server({{{"HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\none", "two"}}});
  OpenRequest open(server.Port());
  ASSERT_TRUE(open.SendAndReceive());
  EXPECT_EQ(Text(open.request->ReadData(nullptr, 0, true)), "one");
  server.Release();
  EXPECT_EQ(Text(open.request->ReadData(nullptr, 0, true)), "two");
  EXPECT_EQ(open.request->ReadData(nullptr, 0, true), nullptr);
}

TEST(WinHttpRequest, UndelimitedDataIsHandedOutBeyondTheLimit) {
  const std::string body(WinHttpRequest::kMaxUndelimited + 1000, 'x');
  CannedHttpServer server({{{Answer("200 OK", "", body + "\r\n\r\ntail")}}});
  OpenRequest open(server.Port());
  ASSERT_TRUE(open.SendAndReceive());
  const uint8_t delimiter[] = {'\r', '\n', '\r', '\n'};
  std::string joined;
  Buffer::PtrType piece;
  while ((piece = open.request->ReadData(delimiter, 4, false))) {
    EXPECT_LE(piece->DataSize(), WinHttpRequest::kMaxUndelimited + (1u << 20));
    joined += Text(piece) + "|";
  }
  EXPECT_GT(joined.find('|'), WinHttpRequest::kMaxUndelimited);
  std::string without_marks;
  for (char c : joined)
    if (c != '|') without_marks += c;
  EXPECT_EQ(without_marks, body + "tail");
  EXPECT_EQ(joined.substr(joined.size() - 6), "|tail|");
}

TEST(WinHttpClient, PostThatSendsNothingIsNoSuccess) {
  WinHttpClient::PtrType unconnected(new WinHttpClient);
  EXPECT_NE(unconnected->Post("/tunnel", {'a'}), 0);

  int closed_port;
  {
    CannedHttpServer gone({{{""}}});
    closed_port = gone.Port();
  }
  WinHttpClient::PtrType refused(new WinHttpClient);
  refused->Connect(u"127.0.0.1", u"", {}, false, closed_port);
  EXPECT_EQ(refused->Post("/tunnel", {'a'}), 10061);  // WSAECONNREFUSED
  EXPECT_FALSE(refused->Request()->Sent());
}

// The body of a streamed POST cannot be sent again after a challenge, so only
// Basic credentials may go with it; with Digest first it goes without any
// (and declares its whole length, not an empty body for an authentication round).
TEST(WinHttpClient, StreamedPostCarriesOnlyBasicCredentials) {
  SetPasswordBlobDecoder([](const std::vector<uint8_t>& blob) { return std::string(blob.begin(), blob.end()); });
  for (const bool basic_first : {false, true}) {
    testing::RawTcpPeer peer;
    WinHttpClient::PtrType client(new WinHttpClient);
    client->basic_first = basic_first;
    client->Connect(u"127.0.0.1", u"user", {'s', 'e', 'c', 'r', 'e', 't'}, false, peer.Port());
    EXPECT_EQ(client->Post("/tunnel", {'a', 'b'}), 0) << basic_first;
    ASSERT_TRUE(peer.WaitReceived(0, [](const std::string& bytes) { return bytes.find("\r\n\r\nab") != std::string::npos; },
                                  kDeadlineMs))
        << peer.Received(0);
    const std::string request = peer.Received(0);
    EXPECT_NE(request.find("Content-Length: 32767\r\n"), std::string::npos) << request;
    EXPECT_EQ(request.find("Authorization: Basic dXNlcjpzZWNyZXQ=\r\n") != std::string::npos, basic_first) << request;
    if (!basic_first) {
      EXPECT_EQ(request.find("Authorization"), std::string::npos) << request;
    }
  }
  SetPasswordBlobDecoder(nullptr);
}

// Collects the events of a streaming client; can stop reading after the first chunk.
class RecordingStream : public WinHttpStreamingClient {
 public:
  explicit RecordingStream(bool stop_at_first_chunk)
      : WinHttpStreamingClient("http-test"), stop_at_first_chunk_(stop_at_first_chunk) {}

  std::vector<int32_t> Codes() {
    std::lock_guard<std::mutex> guard(lock_);
    return codes_;
  }
  bool WaitForEvent(int32_t code, size_t count = 1) {
    std::unique_lock<std::mutex> guard(lock_);
    return changed_.wait_for(guard, std::chrono::milliseconds(kDeadlineMs),
                             [&] { return std::count(codes_.begin(), codes_.end(), code) >= static_cast<long>(count); });
  }
  bool StopAndWait() {
    SetStopReading(true);
    Stop();
    return EndEvent()->Wait(kDeadlineMs);
  }

 protected:
  void OnEvent(const Buffer::PtrType& data, int32_t event, std::atomic<bool>* stop_reading) override {
    if (event == kEventData && stop_at_first_chunk_) stop_reading->store(true);
    std::lock_guard<std::mutex> guard(lock_);
    codes_.push_back(event);
    if (event == kEventData) chunks_.push_back(Text(data));
    changed_.notify_all();
  }

 private:
  bool stop_at_first_chunk_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::vector<int32_t> codes_;
  std::vector<std::string> chunks_;
};

const char kOpenChunkedAnswer[] = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nfirst\r\n";

TEST(WinHttpStreamingClient, StopReadingInTheHandlerEndsTheBodyLoop) {
  CannedHttpServer server({{{kOpenChunkedAnswer}, true}});
  ReferencePointer<RecordingStream> stream(new RecordingStream(true));
  stream->reconnect = false;
  ASSERT_TRUE(stream->Start("127.0.0.1", "/live", "", {}, false, server.Port(), 0, {}));
  ASSERT_TRUE(stream->EndEvent()->Wait(kDeadlineMs));
  EXPECT_EQ(stream->Codes(), (std::vector<int32_t>{0, 3, 5, 6, 7, 8}));
}

TEST(WinHttpStreamingClient, SecondStartWhileRunningWaitsAndRefuses) {
  CannedHttpServer server({{{kOpenChunkedAnswer}, true}});
  ReferencePointer<RecordingStream> stream(new RecordingStream(false));
  stream->reconnect = false;
  ASSERT_TRUE(stream->Start("127.0.0.1", "/live", "", {}, false, server.Port(), 0, {}));
  ASSERT_TRUE(stream->WaitForEvent(WinHttpStreamingClient::kEventData));
  const auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(stream->Start("127.0.0.1", "/live", "", {}, false, server.Port(), 0, {}));
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(990));
  // The body loop waits for data: the stop event ends that wait.
  EXPECT_TRUE(stream->StopAndWait());
  const std::vector<int32_t> codes = stream->Codes();
  EXPECT_EQ(std::vector<int32_t>(codes.end() - 2, codes.end()), (std::vector<int32_t>{7, 8}));
}

TEST(WinHttpStreamingClient, FailedHttpsSendAfterARedirectFallsBackToHttp) {
  CannedHttpServer tls_less({{{"never read"}}});
  const std::string location = "Location: https://127.0.0.1:" + std::to_string(tls_less.Port()) + "/\r\n";
  CannedHttpServer start({{{Answer("302 Found", location, "")}}});
  ReferencePointer<RecordingStream> stream(new RecordingStream(false));
  stream->follow_redirects = true;
  stream->SetReconnectInterval(10);
  ASSERT_TRUE(stream->Start("127.0.0.1", "/live", "", {}, false, start.Port(), 0, {}));
  // First attempt: the redirect to HTTPS fails without an event. Second: the
  // HTTPS send fails (2) and the client goes back to HTTP on the start port.
  // Third: plain HTTP to the start port again.
  ASSERT_TRUE(start.WaitRequests(2, kDeadlineMs));
  EXPECT_TRUE(stream->StopAndWait());
  const std::vector<int32_t> codes = stream->Codes();
  ASSERT_GE(codes.size(), 4u);
  EXPECT_EQ(std::vector<int32_t>(codes.begin(), codes.begin() + 4), (std::vector<int32_t>{0, 3, 2, 3}));
  EXPECT_EQ(start.Requests().at(1).substr(0, 22), "GET /live HTTP/1.1\r\nHo");
}

}  // namespace
}  // namespace Zantor
