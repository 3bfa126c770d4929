// Requests on the local administration pipe as a client sends them: a server
// with its setup handler only (no database object) runs the pipe thread once;
// every input is the bytes of one connection, whose write side is then shut,
// and the answer is read to the end before the next input. The thread reads
// the header, the command's block and answers as it does for any client; the
// administrator digest of the default setup is in the dictionary.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "compat/run_dir.h"
#include "server/pipe/server_pipe_thread.h"
#include "server/routing/video_routing.h"
#include "server/setup_handler_object.h"
#include "server/tavi_server.h"

namespace {

CTaviServer* server = nullptr;
CServerPipeThread* thread = nullptr;
std::string pipe_path;
std::string folder;

// The pipe thread and the setup update thread end before the process's
// static objects go, as in the server's own shutdown.
void Stop() {
  if (thread != nullptr && thread->TerminateAndWaitForEnd(5000)) thread->Release();
  thread = nullptr;
  server->Stop();
}

void Start() {
  char pattern[] = "/tmp/halcyra-pipe-fuzz-XXXXXX";
  if (mkdtemp(pattern) == nullptr) std::abort();
  folder = pattern;
  std::atexit([] {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  });
  // Pipes and the registry hives the setup changes write stay in the folder.
  setenv("HALCYRA_RUN_DIR", pattern, 1);
  setenv("HALCYRA_REGISTRY", (folder + "/registry").c_str(), 1);
  TServerObjectFactory factory;
  factory.SetupHandler = [](TaviServerGlobalVarsRef& globals) { return new CServerSetupHandlerObject(globals); };
  server = new CTaviServer(factory);
  if (!server->Start()) std::abort();
  // An input never waits for the read limit: its write side is shut.
  thread = new CServerPipeThread(*server, 2000);
  if (!thread->StartThread()) std::abort();
  pipe_path = compat::PipePath(CServerPipeThread::kPipeName);
  // A setup update rebuilds the video routing, a static made at its first
  // use: made here, it is destroyed only after Stop has run.
  ServerVideoRouting();
  std::atexit(Stop);
}

int Connect() {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, pipe_path.c_str(), sizeof address.sun_path - 1);
  // The thread makes the socket when it starts, and again for each client.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    if (std::chrono::steady_clock::now() > deadline) std::abort();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (server == nullptr) Start();
  const int fd = Connect();
  size_t sent = 0;
  while (sent < size) {
    const ssize_t n = send(fd, data + sent, size - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<size_t>(n);
  }
  shutdown(fd, SHUT_WR);
  char answer[4096];
  while (recv(fd, answer, sizeof answer, 0) > 0) {
  }
  close(fd);
  return 0;
}
