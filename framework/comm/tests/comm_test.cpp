#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "compat/event.h"
#include "compat/socket_errors.h"
#include "framework/base/line_writer.h"
#include "framework/base/text_convert.h"
#include "framework/comm/http_support.h"
#include "framework/comm/socket_settings.h"
#include "framework/comm/socket_utils.h"
#include "framework/comm/tcp_listener.h"
#include "framework/comm/tcp_socket.h"
#include "framework/comm/tests/channel_support.h"
#include "framework/comm/tests/socket_pair.h"
#include "framework/comm/text_escape.h"
#include "framework/comm/thread.h"

namespace Zantor {
namespace {

using channel_test::Eventually;

class TestThread : public Thread {
 public:
  explicit TestThread(bool throws = false) : Thread("TestThread"), throws_(throws) {}
  void ThreadMain() override {
    release_.Wait(compat::kInfinite);
    inside_wait_ = WaitFor(compat::kInfinite);  // its own thread: true at once
    finish_.Wait(compat::kInfinite);
    if (throws_) throw std::runtime_error("body failed");
  }
  void OnThreadEvent(int32_t code) override { events_.push_back(code); }
  // A stop runs on the thread that asks for it: the body's own WaitFor and the
  // test's can ask at once.
  void OnControlEvent(int32_t code) override {
    {
      std::lock_guard<std::mutex> guard(controls_lock_);
      controls_.push_back(code);
    }
    if (code == 1) release_.Set();
  }
  std::vector<int32_t> Controls() {
    std::lock_guard<std::mutex> guard(controls_lock_);
    return controls_;
  }

  compat::Event release_{compat::EventReset::kManual};
  compat::Event finish_{compat::EventReset::kManual, true};  // reset: the body holds until it is set
  std::vector<int32_t> events_;
  std::mutex controls_lock_;
  std::vector<int32_t> controls_;
  std::atomic<bool> inside_wait_{false};
  bool throws_;
};

TEST(ThreadTest, RunStopRestart) {
  ReferencePointer<TestThread> thread(new TestThread);
  EXPECT_TRUE(thread->WaitFor(0));  // never started
  EXPECT_FALSE(thread->StopRequested());
  EXPECT_EQ(thread->State(), kThreadCreated);
  thread->finish_.Reset();
  ASSERT_TRUE(thread->Start());
  EXPECT_TRUE(thread->Start());  // already running: nothing new
  EXPECT_EQ(thread->StartCount(), 1);
  EXPECT_TRUE(ThreadObjectList::Instance()->Contains(thread.Get()));
  ASSERT_TRUE(Eventually([&] { return thread->State() == kThreadRunning; }));
  EXPECT_FALSE(thread->WaitFor(0));  // stop asked, the body has not ended
  EXPECT_TRUE(thread->StopRequested());
  thread->finish_.Set();
  ASSERT_TRUE(Eventually([&] { return thread->State() == kThreadFinished; }));
  EXPECT_TRUE(thread->WaitFor(0));
  EXPECT_TRUE(thread->inside_wait_);
  EXPECT_FALSE(ThreadObjectList::Instance()->Contains(thread.Get()));
  EXPECT_EQ(thread->events_, (std::vector<int32_t>{0, 3, 4}));

  thread->release_.Reset();
  ASSERT_TRUE(thread->Start());
  EXPECT_FALSE(thread->StopRequested());  // the stop event was reset
  EXPECT_EQ(thread->StartCount(), 2);
  thread->Stop();
  ASSERT_TRUE(thread->WaitFor(compat::kInfinite));
  EXPECT_EQ(thread->events_, (std::vector<int32_t>{0, 3, 4, 1, 3, 4}));
  // A stop asked before the routine ran is overwritten by Running; the body's own WaitFor then asks again.
  const std::vector<int32_t> controls = thread->Controls();
  ASSERT_GE(controls.size(), 6u);
  EXPECT_EQ(std::vector<int32_t>(controls.begin(), controls.begin() + 6),
            (std::vector<int32_t>{0, 2, 1, 0, 2, 1}));
  const ThreadStatus status = thread->GetStatusText();
  EXPECT_EQ(status.name, "TestThread");
  EXPECT_EQ(status.state, kThreadFinished);
  EXPECT_EQ(status.start_count, 2);
  EXPECT_NE(status.thread_id, 0u);
}

TEST(ThreadTest, AThrowingBodyEndsFinishedWithItsLogLine) {
  ReferencePointer<TestThread> thread(new TestThread(true));
  testing::internal::CaptureStderr();
  ASSERT_TRUE(thread->Start());
  thread->release_.Set();
  ASSERT_TRUE(thread->WaitFor(compat::kInfinite));
  Zantor::LineWriter::Shared().Flush();
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(thread->State(), kThreadFinished);
  EXPECT_EQ(thread->events_.back(), 4);
  EXPECT_NE(log.find("Thread \"TestThread\" ended by an exception: body failed"), std::string::npos) << log;
}

TEST(ThreadTest, SerialNumbersCountUpAndCurrentThread) {
  ReferencePointer<TestThread> a(new TestThread), b(new TestThread);
  EXPECT_EQ(b->SerialNumber(), a->SerialNumber() + 1);
  EXPECT_FALSE(Thread::GetCurrentThread());
}

TEST(TextEscapeTest, EscapeAndUnescape) {
  EXPECT_EQ(EscapeXmlText("a\"&'<>b"), "a&quot;&amp;&apos;&lt;&gt;b");
  EXPECT_EQ(EscapeXmlText("\x80\xff\xc3\xa9"), "\x80\xff\xc3\xa9");
  // Zero bytes are text like any other: nothing after them is lost. The
  // reference names no character, so the reader refuses it instead of cutting.
  EXPECT_EQ(EscapeXmlText(std::string("a\0b", 3)), "a&#0;b");
  EXPECT_EQ(EscapeXmlText(std::string("a\0<", 3)), "a&#0;&lt;");
  EXPECT_EQ(EscapeXmlText(std::string("<\0>", 3)), "&lt;&#0;&gt;");
  std::string appended = "x";
  AppendEscapedXmlText("<", appended);
  EXPECT_EQ(appended, "x&lt;");
  const struct {
    const char* text;
    size_t result;
    std::string unescaped;
  } cases[] = {
      {"a&quot;&amp;&apos;&lt;&gt;b", 27, "a\"&'<>b"},
      {"plain", 0, "plain"},
      {"&#65;", 5, "A"},
      {"&#x41;", 6, "A"},
      {"&#X4a;&#x4A;", 12, "JJ"},
      {"&#233;&#xE9;", 12, "\xC3\xA9\xC3\xA9"},
      {"&#x20AC;", 8, "\xE2\x82\xAC"},
      {"&#x1F600;", 9, "\xF0\x9F\x98\x80"},
      {"&#x10FFFF;", 10, "\xF4\x8F\xBF\xBF"},
      {"&#65x;b", 7, "Ab"},  // the number ends at the first other character
      {"&# +66;", 7, "B"},
      {"&#59;x", 6, ";x"},  // the ";" looked for is the reference's own
      {"a&#59;&#59;x", 12, "a;;x"},
      {"x&foo;y", 7, "x?y"},
      {"&amp", 4, "?"},  // amp needs its ";"
      {"&lt-x;z", 7, "<z"},
      {"a&ltb", 5, "a<"},       // no ";" after the first reference: the text ends after it
      {"&lt;b&gtc", 9, "<b"},  // no ";" after a later one: the text ends before it
      {"&#66", 4, "?"},
  };
  for (const auto& c : cases) {
    std::string text = c.text;
    size_t refused = 0;
    EXPECT_EQ(UnescapeXmlText(text, &refused), c.result) << c.text;
    EXPECT_EQ(text, c.unescaped) << c.text;
    EXPECT_EQ(refused, std::string::npos) << c.text;
  }
  // References that name no character leave the text as it was.
  const struct {
    const char* text;
    size_t at;
  } refused_cases[] = {
      {"&#0;", 0},        {"a&#x0;", 1},        {"&#;", 0},         {"&#x;", 0},
      {"&#abc;", 0},      {"&#-65;", 0},        {"&#xD800;", 0},    {"&#57343;", 0},
      {"&#x110000;", 0},  {"&#1114112;", 0},    {"&lt;&#x0;b", 4},  {"&#99999999999999999999999;", 0},
      {"&#xFFFFFFFF41;", 0},
  };
  for (const auto& c : refused_cases) {
    std::string text = c.text;
    size_t refused = 0;
    EXPECT_EQ(UnescapeXmlText(text, &refused), text.size()) << c.text;
    EXPECT_EQ(text, c.text);
    EXPECT_EQ(refused, c.at) << c.text;
  }
  EXPECT_EQ(UInt64ToString(0), "0");
  EXPECT_EQ(UInt64ToString(18446744073709551615ull), "18446744073709551615");
}

TEST(HttpSupportTest, MethodsTracesHandlesRecords) {
  EXPECT_EQ(HttpMethodText(0), u"GET");
  EXPECT_EQ(HttpMethodText(8), u"TRACE");
  EXPECT_EQ(HttpMethodText(9), u"UNKNOWN");
  EXPECT_EQ(HttpMethodText(-1), u"UNKNOWN");
  EXPECT_EQ(HttpStatusTraceText(0x100), "256\n");
  EXPECT_EQ(HttpStatusTraceText(0x400000), "SendRequest complete");
  EXPECT_EQ(HttpStatusTraceText(0x20000), "Header Available.\n");
  static int closes = 0;
  HttpHandleHolder holder{reinterpret_cast<void*>(1), [](void*) { ++closes; }};
  CloseWinHttpHandle(holder);
  CloseWinHttpHandle(holder);
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(CredentialPasswordText({1, 2}), u"");
  SetPasswordBlobDecoder([](const std::vector<uint8_t>& blob) { return std::string(blob.begin(), blob.end()); });
  EXPECT_EQ(CredentialPasswordText({'p', 0xC3, 0xA9}), u"p\u00e9");
  SetPasswordBlobDecoder(nullptr);
  const RtspSessionParameters parameters;
  EXPECT_EQ(std::vector<uint8_t>(parameters.switches, parameters.switches + 8),
            (std::vector<uint8_t>{1, 1, 0, 0, 0, 0, 1, 1}));
  EXPECT_EQ(parameters.media.video_prefix, "m=video");
  EXPECT_EQ(parameters.media.audio_prefix, "m=audio");
  EXPECT_EQ(parameters.buffer_size, 65536);
  EXPECT_EQ(parameters.transport_mode, 1);
}

TEST(SocketUtilsTest, TextsAndTests) {
  EXPECT_EQ(OperationText(4), u"Unknown operation");
  EXPECT_EQ(OperationText(-1), u"Unknown operation");
  EXPECT_EQ(OperationText(1), u"Receive");
  const int positions[] = {0, 1, 2, 3, 4, 8, 16, 32, 64};
  const struct {
    int32_t value;
    std::vector<int> true_at;
  } cases[] = {{5, {1, 4}}, {16, {16}}, {0, {0}}, {8, {8}}, {2, {2}}};
  for (const auto& c : cases) {
    for (int position : positions) {
      const bool expected = std::find(c.true_at.begin(), c.true_at.end(), position) != c.true_at.end();
      EXPECT_EQ(TestNetworkEvent(c.value, position), expected) << c.value << " " << position;
    }
  }
  EXPECT_EQ(ToUpperCopy("ab1-z\xe4\xc3\xa9Q"), "AB1-Z\xe4\xc3\xa9Q");
  EXPECT_EQ(BytesAvailable(-1), -1);
  EXPECT_EQ(LocalAddressText(kInvalidSocket), u"");
  SocketException e(kSocketSend, "x", 10054);
  EXPECT_EQ(e.ToXmlText(),
            u"<socketexception>\n<operation>Send</operation>\n<socketerror>WSAECONNRESET</socketerror>\n"
            u"<description>x</description>\n</socketexception>\n");
  EXPECT_THROW(EnumNetworkEvents(-1), SocketException);
}

TEST_F(SocketPairTest, GatheredSendInChunksOf11000) {
  std::vector<char> a(5000, 'a'), b(15000, 'b'), c(5000, 'c');
  SocketBuffer buffers[] = {{5000, a.data()}, {15000, b.data()}, {5000, c.data()}};
  auto operation = client_.BeginSend(buffers, 3);
  while (!operation->Continue()) compat::WaitAny({operation->GetEvent()}, compat::kInfinite);
  EXPECT_EQ(operation->CallSizes(), (std::vector<uint32_t>{11000, 11000, 3000}));
  EXPECT_TRUE(operation->Continue());  // complete: nothing changes
  std::vector<char> received(25000);
  server_->ReceiveAll(received.data(), 25000);
  std::vector<char> expected(a);
  expected.insert(expected.end(), b.begin(), b.end());
  expected.insert(expected.end(), c.begin(), c.end());
  EXPECT_EQ(received, expected);
  EXPECT_EQ(server_->GetRemoteAddress().IPv4Text(), "127.0.0.1");
  EXPECT_EQ(LocalAddress(client_.Handle()).IPv4Text(), "127.0.0.1");
}

TEST_F(SocketPairTest, EmptyListsEventsAndPeerClose) {
  auto empty = client_.BeginSend(nullptr, 0);
  EXPECT_FALSE(empty->Active());
  EXPECT_TRUE(empty->CallSizes().empty());
  client_.SendAll("xyz", 3);
  server_->SelectEvents(1 | 4);
  EXPECT_EQ(server_->WaitForEvents(5000, nullptr), 1);
  EXPECT_TRUE(client_.Close());
  ASSERT_TRUE(Eventually([&] { return EnumNetworkEvents(server_->Handle()) == 5; }));
  char bytes[3];
  EXPECT_EQ(server_->ReceiveSome(bytes, 3), 3);
  EXPECT_EQ(EnumNetworkEvents(server_->Handle()), 4);
  EXPECT_THROW(server_->ReceiveSome(bytes, 3), SocketException);
  compat::Event stop(compat::EventReset::kManual, true);
  EXPECT_EQ(server_->WaitForEvents(0, &stop), 8);
}

// A Close while a receive waits shuts the descriptor down, which ends the
// receive, but leaves it open until the receive lets go: no socket opened
// meanwhile can take its number.
TEST_F(SocketPairTest, ClosingLeavesTheDescriptorToAWaitingReceive) {
  char byte;
  SocketBuffer buffer{1, &byte};
  auto receive = client_.BeginReceive(&buffer, 1);
  ASSERT_FALSE(receive->Continue());
  const int held = client_.Handle();
  struct stat before{};
  ASSERT_EQ(fstat(held, &before), 0);
  EXPECT_TRUE(client_.Close());
  EXPECT_EQ(client_.Handle(), -1);
  struct stat during{};
  ASSERT_EQ(fstat(held, &during), 0);
  EXPECT_EQ(during.st_ino, before.st_ino);
  EXPECT_THROW(receive->Continue(), SocketException);
  receive.Release();
  // Closed by the receive's release: the number is free or another file's.
  struct stat after{};
  EXPECT_TRUE(fstat(held, &after) != 0 || after.st_ino != before.st_ino);
}

// A peer that sends too little or reads nothing: the transfer ends with the
// time-out once the limit has passed; bytes that are there need no wait.
TEST_F(SocketPairTest, TransfersEndAtTheirTimeLimit) {
  const auto timed_out = [](const std::function<void()>& transfer) {
    try {
      transfer();
    } catch (const SocketException& e) {
      return e.SocketError() == compat::kWsaETimedOut && e.Message() == "tcp transfer time-out";
    }
    return false;
  };
  char bytes[8];
  client_.SendAll("abc", 3);
  // The limit counts from its setting.
  const auto started = std::chrono::steady_clock::now();
  server_->SetTransferTimeLimit(100);
  EXPECT_TRUE(timed_out([&] { server_->ReceiveAll(bytes, 8); }));
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(100));
  EXPECT_TRUE(timed_out([&] { server_->ReceiveSome(bytes, 8); }));
  // Without a limit the bytes that come are read.
  server_->SetTransferTimeLimit(compat::kInfinite);
  client_.SendAll("defgh", 5);
  server_->ReceiveAll(bytes, 5);
  EXPECT_EQ(std::string(bytes, 5), "defgh");
  // The client's send buffer fills while the server reads nothing.
  std::vector<char> block(1 << 20, 'x');
  client_.SetTransferTimeLimit(100);
  EXPECT_TRUE(timed_out([&] {
    for (int i = 0; i < 64; ++i) client_.SendAll(block.data(), uint32_t(block.size()));
  }));
}

TEST(OperationPoolTest, SixtyFiveReturnedKeepSixtyFour) {
  ReferencePointer<TCPAsyncOperationPool> pool = TCPAsyncOperationPool::Acquire();
  std::vector<ReferencePointer<TCPAsyncOperation>> taken;
  for (int i = 0; i < 65 + static_cast<int>(pool->IdleCount()); ++i) taken.push_back(pool->Get());
  EXPECT_EQ(pool->IdleCount(), 0u);
  taken.clear();
  EXPECT_EQ(pool->IdleCount(), 64u);
}

TEST(ListenerTest, StopOrderTimeoutAndBusyPorts) {
  TCPListener listener;
  EXPECT_THROW(listener.WaitForConnection(0), TCPListener::TCPListenerAbandonedException);
  listener.AddPort(0);
  const int32_t port = *listener.Ports().begin();
  EXPECT_NE(port, 0);
  EXPECT_EQ(listener.WaitForConnection(100).kind, TCPListenerResult::kTimeout);
  TCPAsyncSocket client;
  ASSERT_TRUE(client.Connect(IPAddress(IPAddress::MakeEndpointText(u"127.0.0.1", port))));
  listener.Stop();
  const TCPListenerResult first = listener.WaitForConnection();
  EXPECT_EQ(first.kind, TCPListenerResult::kConnection);
  EXPECT_EQ(first.port, port);
  EXPECT_EQ(listener.WaitForConnection().kind, TCPListenerResult::kStop);

  // Another listener on the same port cannot bind: logged, and it keeps answering.
  TCPListener second;
  testing::internal::CaptureStderr();
  second.AddPort(port);
  EXPECT_EQ(second.WaitForConnection(50).kind, TCPListenerResult::kTimeout);
  Zantor::LineWriter::Shared().Flush();
  EXPECT_NE(testing::internal::GetCapturedStderr().find("TCPListener: port " + std::to_string(port)),
            std::string::npos);
}

TEST(RawListenerTest, CallbackGetsTheConfiguredPort) {
  struct Seen {
    std::atomic<int> count{0};
    std::atomic<int32_t> port{-2};
  } seen;
  auto callback = [](void* context, ReferencePointer<TCPReceivedConnectionRequest> request, int32_t port) {
    auto* s = static_cast<Seen*>(context);
    s->port = port;
    if (request->Status() == 0) ++s->count;
  };
  // Find a free port first, then listen on it by number.
  int32_t port;
  {
    TCPListener probe;
    probe.AddPort(0);
    port = *probe.Ports().begin();
  }
  ReferencePointer<RawTCPListener> listener(new RawTCPListener(port, &seen, callback));
  TCPAsyncSocket client;
  ASSERT_TRUE(Eventually([&] { return client.Connect(IPAddress(IPAddress::MakeEndpointText(u"127.0.0.1", port))); }));
  ASSERT_TRUE(Eventually([&] { return seen.count.load() == 1; }));
  EXPECT_EQ(seen.port.load(), port);
  listener.Release();  // stops and waits for the thread
}

TEST(RawListenerTest, DestroyedWithoutConnections) {
  ReferencePointer<RawTCPListener> listener(new RawTCPListener(0, nullptr, nullptr));
  listener.Release();
  SUCCEED();
}

}  // namespace
}  // namespace Zantor
