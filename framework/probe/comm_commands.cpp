// Commands for XML escaping, the HTTP helpers, socket settings, TCP sockets and listeners.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "framework/base/text_convert.h"
#include "framework/comm/http_support.h"
#include "framework/comm/socket_settings.h"
#include "framework/comm/tcp_listener.h"
#include "framework/comm/tcp_socket.h"
#include "framework/comm/text_escape.h"
#include "framework/probe/probe.h"

namespace zantor_probe {

namespace {

using Zantor::AnsiToWide;

Zantor::IPAddress Local(const std::string& port) {
  return Zantor::IPAddress(Zantor::IPAddress::MakeEndpointText(u"127.0.0.1", static_cast<int32_t>(ToInt(port))));
}

void XmlEscape(const Args& args) {
  NeedArgs(args, 1);
  std::cout << Zantor::EscapeXmlText(Unescape(args[0])) << "\n";
}

// Prints the former length and the text, or "refused" and the offset of the
// reference that names no character (exit code 1).
void XmlUnescape(const Args& args) {
  NeedArgs(args, 1);
  std::string text = Unescape(args[0]);
  size_t refused = std::string::npos;
  const size_t length = Zantor::UnescapeXmlText(text, &refused);
  if (refused != std::string::npos) {
    std::cout << "refused\t" << refused << "\n";
    throw ExitCode(1);
  }
  std::cout << length << "\t" << text << "\n";
}

void UInt64Text(const Args& args) {
  NeedArgs(args, 1);
  std::cout << Zantor::UInt64ToString(ToUInt(args[0])) << "\n";
}

void HttpMethod(const Args& args) {
  NeedArgs(args, 1);
  std::cout << Zantor::WideToUtf8(Zantor::HttpMethodText(static_cast<int32_t>(ToInt(args[0])))) << "\n";
}

void HttpTrace(const Args& args) {
  NeedArgs(args, 1);
  std::cout.flush();
  Zantor::TraceWinHttpStatus(nullptr, 0, static_cast<uint32_t>(ToUInt(args[0])), nullptr, 0);
}

// A new framework socket's keep-alive options as the kernel holds them.
void SocketKeepAlive(const Args&) {
  const int fd = Zantor::CreateSocket();
  int on = -1, idle = -1, interval = -1;
  socklen_t length = sizeof on;
  getsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, &length);
  length = sizeof idle;
  getsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, &length);
  length = sizeof interval;
  getsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, &length);
  std::cout << "keepalive " << on << " idle " << idle << " interval " << interval << "\n";
  close(fd);
}

// send-buffers <port> <size>...: one send operation over buffers of these sizes;
// byte i of the whole stream is i % 251.
void SendBuffers(const Args& args) {
  NeedArgs(args, 2);
  Zantor::TCPAsyncSocket socket;
  if (!socket.Connect(Local(args[0]))) throw UsageError("cannot connect");
  std::vector<std::vector<char>> storage;
  std::vector<Zantor::SocketBuffer> buffers;
  uint32_t offset = 0;
  for (size_t i = 1; i < args.size(); ++i) {
    std::vector<char> bytes(ToUInt(args[i]));
    for (char& b : bytes) b = static_cast<char>(offset++ % 251);
    storage.push_back(std::move(bytes));
  }
  for (auto& bytes : storage) buffers.push_back({static_cast<uint32_t>(bytes.size()), bytes.data()});
  auto operation = socket.BeginSend(buffers.data(), buffers.size());
  while (!operation->Continue()) compat::WaitAny({operation->GetEvent()}, compat::kInfinite);
  std::cout << "sent " << operation->Done() << " calls";
  for (uint32_t size : operation->CallSizes()) std::cout << " " << size;
  std::cout << "\n";
}

// connect <port> [set]: the abortable connect, the abort event set first with "set".
void ConnectAbortable(const Args& args) {
  NeedArgs(args, 1);
  compat::Event abort(compat::EventReset::kManual);
  if (args.size() > 1 && args[1] == "set") abort.Set();
  Zantor::TCPAsyncSocket socket;
  std::cout << socket.Connect(Local(args[0]), &abort) << "\n";
}

void PrintResult(const Zantor::TCPListenerResult& result) {
  std::cout << "kind " << result.kind << " port " << result.port;
  if (result.request) {
    std::cout << " status " << result.request->Status() << " request-port " << result.request->Port();
    if (result.request->Status() == 0) {
      Zantor::TCPAsyncSocket* socket = result.request->GetSocket();
      socket->SendAll("hello", 5);
      std::cout << " peer " << socket->GetRemoteAddress().IPv4Text();
    }
  }
  std::cout << "\n";
}

// listener <port>...: then lines on stdin: "wait [ms]", "stop", "add <port>", "ports".
// Each accepted connection gets "hello".
void Listener(const Args& args) {
  Zantor::TCPListener listener;
  for (const std::string& port : args) listener.AddPort(static_cast<int32_t>(ToInt(port)));
  std::string line;
  auto print_ports = [&] {
    std::cout << "ports";
    for (int32_t port : listener.Ports()) std::cout << " " << port;
    std::cout << std::endl;
  };
  print_ports();
  while (std::getline(std::cin, line)) {
    if (line.rfind("wait", 0) == 0) {
      const int timeout = line.size() > 5 ? static_cast<int>(ToInt(line.substr(5))) : compat::kInfinite;
      try {
        PrintResult(listener.WaitForConnection(timeout));
      } catch (const Zantor::TCPListener::TCPListenerAbandonedException&) {
        std::cout << "abandoned\n";
      }
    } else if (line == "stop") {
      listener.Stop();
    } else if (line.rfind("add ", 0) == 0) {
      listener.AddPort(static_cast<int32_t>(ToInt(line.substr(4))));
    } else if (line == "ports") {
      print_ports();
      continue;
    }
    std::cout << "ok" << std::endl;
  }
}

void OnRawConnection(void*, Zantor::ReferencePointer<Zantor::TCPReceivedConnectionRequest> request, int32_t port) {
  std::cout << "connection port " << port << " status " << request->Status() << std::endl;
  if (request->Status() == 0) request->GetSocket()->SendAll("raw", 3);
}

// raw-listener <port>: prints each connection; ends (and destroys the listener) at end of input.
void RawListener(const Args& args) {
  NeedArgs(args, 1);
  {
    Zantor::ReferencePointer<Zantor::RawTCPListener> listener(
        new Zantor::RawTCPListener(static_cast<int32_t>(ToInt(args[0])), nullptr, &OnRawConnection));
    std::cout << "listening" << std::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
    }
  }
  std::cout << "stopped" << std::endl;
}

const Command kCommands[] = {
    {"xml-escape", "<text>", XmlEscape},
    {"xml-unescape", "<text>", XmlUnescape},
    {"uint64", "<number>", UInt64Text},
    {"http-method", "<code>", HttpMethod},
    {"http-trace", "<status>", HttpTrace},
    {"socket-keepalive", "", SocketKeepAlive},
    {"send-buffers", "<port> <size>...", SendBuffers},
    {"connect-abortable", "<port> [set]", ConnectAbortable},
    {"listener", "<port>... (then wait [ms] | stop | add <port> | ports on stdin)", Listener},
    {"raw-listener", "<port> (until end of input)", RawListener},
};

const ProbeCommands registration(kCommands);

}  // namespace

}  // namespace zantor_probe
