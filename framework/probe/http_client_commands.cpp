// Commands for the HTTP client: a streaming GET that prints its events and a
// streamed POST written piece by piece.

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <mutex>
#include <string>
#include <vector>

#include "compat/wait.h"
#include "framework/base/text_convert.h"
#include "framework/comm/http_support.h"
#include "framework/http/win_http_client.h"
#include "framework/http/win_http_streaming_client.h"
#include "framework/probe/probe.h"

namespace zantor_probe {

namespace {

// Printable ASCII as it is; "\\", "\r", "\n", "\t" and "\xHH" for the rest.
std::string Escape(const uint8_t* bytes, size_t count) {
  static const char kHex[] = "0123456789abcdef";
  std::string text;
  for (size_t i = 0; i < count; ++i) {
    const uint8_t c = bytes[i];
    if (c == '\\') {
      text += "\\\\";
    } else if (c == '\r') {
      text += "\\r";
    } else if (c == '\n') {
      text += "\\n";
    } else if (c == '\t') {
      text += "\\t";
    } else if (c >= 0x20 && c < 0x7F) {
      text += static_cast<char>(c);
    } else {
      text += "\\x";
      text += kHex[c >> 4];
      text += kHex[c & 15];
    }
  }
  return text;
}

// The probe keeps passwords as their plain UTF-8 bytes.
std::string PlainPassword(const std::vector<uint8_t>& blob) {
  return std::string(blob.begin(), blob.end());
}

std::vector<uint8_t> Bytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

// Prints one line per event: the code, the data size and, for the raw headers
// of 1, 5 and 9 and the chunk of 6, the data escaped.
class PrintingStream : public Zantor::WinHttpStreamingClient {
 public:
  PrintingStream(int stop_after, std::vector<uint8_t> delimiter)
      : WinHttpStreamingClient("http-stream"), stop_after_(stop_after), delimiter_(std::move(delimiter)) {}

 protected:
  void OnEvent(const Zantor::Buffer::PtrType& data, int32_t event, std::atomic<bool>* stop_reading) override {
    if (event == kEventStarted && !delimiter_.empty()) {
      SetDelimiter(delimiter_);
      SetRawMode(false);
    }
    std::string line = "event\t" + std::to_string(event) + "\t" + std::to_string(data ? data->DataSize() : 0);
    if (data && event == kEventData) {
      line += "\t" + Escape(data->Data(), data->DataSize());
    } else if (data && (event == kEventUnauthorized || event == kEventOk || event == kEventNotFound)) {
      std::u16string text(data->DataSize() / 2, u'\0');
      std::copy_n(data->Data(), text.size() * 2, reinterpret_cast<uint8_t*>(text.data()));
      const std::string narrow = Zantor::WideToUtf8(text);
      line += "\t" + Escape(reinterpret_cast<const uint8_t*>(narrow.data()), narrow.size());
    }
    std::cout << line << std::endl;
    if (event == kEventData && stop_after_ > 0 && ++chunks_ >= stop_after_) stop_reading->store(true);
  }

 private:
  int stop_after_;
  int chunks_ = 0;
  std::vector<uint8_t> delimiter_;
};

// http-stream <host> <port> <path> [options]: runs until the thread ends, or
// with reconnect on until standard input ends.
void HttpStream(const Args& args) {
  NeedArgs(args, 3);
  std::string user, password, cookie, accept;
  std::vector<uint8_t> delimiter;
  bool https = false, basic_first = false, follow = false, reconnect = true, check_certificate = false;
  int stop_after = 0;
  for (size_t i = 3; i < args.size(); ++i) {
    const std::string& option = args[i];
    auto value = [&]() -> const std::string& {
      if (i + 1 >= args.size()) throw UsageError(option + " needs a value");
      return args[++i];
    };
    if (option == "--https") {
      https = true;
    } else if (option == "--user") {
      user = value();
    } else if (option == "--password") {
      password = value();
    } else if (option == "--basic-first") {
      basic_first = true;
    } else if (option == "--follow") {
      follow = true;
    } else if (option == "--no-reconnect") {
      reconnect = false;
    } else if (option == "--check-certificate") {
      check_certificate = true;
    } else if (option == "--delimiter") {
      delimiter = FromHex(value());
    } else if (option == "--stop-after") {
      stop_after = static_cast<int>(ToInt(value()));
    } else if (option == "--cookie") {
      cookie = value();
    } else if (option == "--accept") {
      accept = value();
    } else {
      throw UsageError("unknown option " + option);
    }
  }
  Zantor::SetPasswordBlobDecoder(&PlainPassword);
  Zantor::ReferencePointer<PrintingStream> stream(new PrintingStream(stop_after, delimiter));
  stream->basic_first = basic_first;
  stream->follow_redirects = follow;
  stream->reconnect = reconnect;
  stream->accept_any_certificate = !check_certificate;
  stream->session_cookie = cookie;
  stream->accept = accept;
  if (!stream->Start(args[0], args[2], user, Bytes(password), https, static_cast<int32_t>(ToInt(args[1])), 0, {})) {
    std::cout << "start failed" << std::endl;
    throw ExitCode(1);
  }
  std::shared_ptr<compat::Event> ended = stream->EndEvent();
  if (reconnect && compat::WaitAny({*ended, compat::Waitable::Readable(STDIN_FILENO)}, compat::kInfinite) != 0) {
    stream->SetStopReading(true);
    stream->Stop();
  }
  ended->Wait(compat::kInfinite);
}

// http-post <host> <port> <path> <piece>...: one Post per piece, printing its
// result; a piece "-" posts nothing and waits for a line on standard input.
void HttpPost(const Args& args) {
  NeedArgs(args, 4);
  Zantor::WinHttpClient::PtrType client(new Zantor::WinHttpClient);
  client->ConnectA(args[0], "", {}, false, static_cast<int32_t>(ToInt(args[1])));
  for (size_t i = 3; i < args.size(); ++i) {
    if (args[i] == "-") {
      std::string line;
      std::getline(std::cin, line);
      continue;
    }
    const int32_t result = client->Post(args[2], Bytes(args[i]));
    std::cout << "post\t" << args[i] << "\t" << result << std::endl;
  }
  client->Close();
}

const Command kCommands[] = {
    {"http-stream",
     "<host> <port> <path> [--https] [--user u --password p] [--basic-first] [--follow] [--no-reconnect] "
     "[--check-certificate] [--delimiter hex] [--stop-after n] [--cookie v] [--accept v]",
     HttpStream},
    {"http-post", "<host> <port> <path> <piece>... (\"-\" waits for a line on standard input)", HttpPost},
};
const ProbeCommands registration(kCommands);

}  // namespace

}  // namespace zantor_probe
